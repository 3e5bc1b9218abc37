// SPDX-License-Identifier: GPL-3.0-or-later
// The attention-word dialog: the list as the file holds it, every change written at once, the
// prompt and sound choices, the colour handed back, and its command in the main view.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "attention/MyInfoDlg.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mainview/MessagePanes.h"
#include "messages/MessageFlow.h"
#include "support/TestSupport.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorLabel.h"
#include "widgets/EnterEdit.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using TestSupport::Hex;

class TestMyInfo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<MessageBox::Request> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;

    QString Path() { return m_dir->filePath("attentionword.dat"); }
    QByteArray Stored() {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }
    void Store(const QByteArray& plain) { QVERIFY(NegatedFile::Write(Path(), plain)); }

    template <typename T> static T* Find(QWidget& dialog, const QString& name) {
        T* widget = dialog.findChild<T*>(name);
        if (!widget)
            qFatal("no %s", qPrintable(name));
        return widget;
    }
    static void Click(QWidget& dialog, int id) {
        Find<QAbstractButton>(dialog, QStringLiteral("button%1").arg(id))->click();
    }
    static QLineEdit* Word(QWidget& dialog) { return Find<CEnterEdit>(dialog, "edit1030"); }
    static QTreeWidget* List(QWidget& dialog) { return Find<QTreeWidget>(dialog, "list1000"); }
    static int PromptPicture(QWidget& dialog) { return Find<CBitmapButton>(dialog, "button1035")->UpBitmap(); }
    static QList<QStringList> Rows(QWidget& dialog) {
        QList<QStringList> rows;
        QTreeWidget* list = List(dialog);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList row;
            for (int column = 0; column < list->columnCount(); ++column)
                row << list->topLevelItem(i)->text(column);
            rows << row;
        }
        return rows;
    }
    static void ShowActive(QWidget& dialog) {
        if (dialog.isActiveWindow())
            return;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }
    // As a user types a word: a click in the box, everything in it selected, then the keys, which
    // go wherever the focus is.
    static void Type(QWidget& dialog, const QString& text) {
        ShowActive(dialog);
        QTest::mouseClick(Word(dialog), Qt::LeftButton);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            PressKey(Qt::Key_Delete);
        TypeText(text);
    }
    static void SelectRow(QWidget& dialog, int row) {
        ShowActive(dialog);
        QTreeWidget* list = List(dialog);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return request.buttons & m_answer ? m_answer : QMessageBox::Ok;
        });
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        m_boxes.clear();
        m_answer = QMessageBox::Ok;
    }

    void cleanup() {
        ModalSeam::SetDriverForTesting({});
        Pickers::SetOpenFileAnswerForTesting({});
        Pickers::SetColorAnswerForTesting({});
    }

    void look() {
        CMyInfoDlg dialog(Path());
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog157"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.HasBackgroundDrag());
        QCOMPARE(dialog.TileBitmap().toImage(), Pictures::Bitmap(145, dialog.devicePixelRatioF()).toImage());
        QCOMPARE(dialog.TitleLabel()->text(), QStringLiteral("Pelorin软件3.1－[设置我的信息]"));
        QVERIFY(!dialog.CloseButton()->isHidden());
        QTreeWidget* list = List(dialog);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("序号"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("提示音"));
        QCOMPARE((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2), list->columnWidth(3)}),
                 (QList<int>{36, 150, 60, 150}));
        const QList<std::pair<int, QString>> buttons = {{1031, "添加新关注信息"},   {1032, "删除我的信息"},
                                                        {1036, "设置关注信息色彩"}, {1038, "选择默认声音"},
                                                        {1037, "设置我的声音"},     {1, "返回主界面"}};
        for (const auto& [id, tip] : buttons)
            QCOMPARE(Find<CHoverButton>(dialog, QStringLiteral("button%1").arg(id))->TipText(), tip);
    }

    void missingFileCreatedEmpty() {
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        QCOMPARE(Stored(), QByteArray());
        QVERIFY(Rows(dialog).isEmpty());
        QCOMPARE(PromptPicture(dialog), Pic::kPromptOffUp);
        QVERIFY(Word(dialog)->text().isEmpty());
        QVERIFY(QFile::remove(Path()));
        Click(dialog, 1032); // "删除" on the empty list writes the empty file again
        QCOMPARE(Stored(), QByteArray());
    }

    void unreadableFileEndsTheDialog() {
        QVERIFY(QDir(m_dir->path()).mkdir("attentionword.dat"));
        CMyInfoDlg dialog(Path());
        QVERIFY(!dialog.LoadList());
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("无法打开“我的信息”配置文件，请确认没有其它软件在使用它！"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void addTwiceThenDeleteBoth() {
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        Type(dialog, "ab"); // typing turns the prompt on
        QCOMPARE(PromptPicture(dialog), Pic::kPromptOnUp);
        Click(dialog, 1031);
        QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 F3"));
        Click(dialog, 1031);
        QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 F3 F6 9F 9E CF F3 F3"));
        QCOMPARE(Rows(dialog), (QList<QStringList>{{"1", "ab", "是", "标准声音"}, {"2", "ab", "是", "标准声音"}}));
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[0].text, QStringLiteral("确定要将“ab”添加到我的信息？"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Warning);

        QVERIFY(!Find<QPushButton>(dialog, "button1032")->isEnabled()); // typing disables "删除"
        SelectRow(dialog, 1);
        QVERIFY(Find<QPushButton>(dialog, "button1032")->isEnabled());
        m_answer = QMessageBox::Cancel;
        Click(dialog, 1032);
        QCOMPARE(Rows(dialog).size(), 2);
        m_answer = QMessageBox::Ok;
        Click(dialog, 1032);
        QCOMPARE(m_boxes.last().text, QStringLiteral("确定要删除我的信息“ab”？"));
        QCOMPARE(Stored(), QByteArray());
        QVERIFY(Rows(dialog).isEmpty());

        Type(dialog, "cd");
        m_answer = QMessageBox::Cancel;
        Click(dialog, 1031);
        QCOMPARE(Stored(), QByteArray());
        Word(dialog)->clear();
        m_boxes.clear();
        Click(dialog, 1031); // an empty word is not asked about
        QVERIFY(m_boxes.isEmpty());
    }

    void rowsRenumberedAfterDelete() {
        Store("\nab1\r\r\ncd0\r\r\nef1\rx.wav\r");
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        QCOMPARE(Word(dialog)->text(), QStringLiteral("ab")); // the first row is the current entry
        QVERIFY(dialog.CurrentPrompt());
        SelectRow(dialog, 1);
        QCOMPARE(Word(dialog)->text(), QStringLiteral("cd"));
        QCOMPARE(PromptPicture(dialog), Pic::kPromptOffUp);
        Click(dialog, 1032);
        QCOMPARE(Rows(dialog), (QList<QStringList>{{"1", "ab", "是", "标准声音"}, {"2", "ef", "是", "x.wav"}}));
        QCOMPARE(Stored(), NegatedFile::Negate("\nab1\r\r\nef1\rx.wav\r"));
    }

    void toggleChangesOnlyTheFirstEntry() {
        Store("\nab1\r\r\nab1\r\r");
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        SelectRow(dialog, 1);
        Click(dialog, 1035);
        QCOMPARE(PromptPicture(dialog), Pic::kPromptOffUp);
        QCOMPARE(Stored(), NegatedFile::Negate("\nab0\r\r\nab1\r\r"));
        // The row shows what its entry holds, whichever row is selected.
        QCOMPARE(Rows(dialog).value(0).value(2), QStringLiteral("否"));
        QCOMPARE(Rows(dialog).value(1).value(2), QStringLiteral("是"));
        QVERIFY(Find<QPushButton>(dialog, "button1032")->isEnabled());
    }

    void ownSound_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("example") << "C:\\a.wav" << true;
        QTest::newRow("mixed case") << "/sounds/ring.Wav" << true;
        QTest::newRow("no dot") << "/sounds/ringawav" << true;
        QTest::newRow("mp3") << "/sounds/ring.mp3" << false;
        QTest::newRow("short") << "av" << false;
    }

    void ownSound() {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        Store("\nab1\r\r");
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        Pickers::SetOpenFileAnswerForTesting([&] { return std::optional<QString>(chosen); });
        Click(dialog, 1037);
        if (!accepted) {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes[0].text, QStringLiteral("非法的声音文件，无法使用！"));
            QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
            QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Error);
            QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 F3"));
            QVERIFY(dialog.CurrentSound().isEmpty());
            return;
        }
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(Stored(), NegatedFile::Negate("\nab1\r" + chosen.toLatin1() + "\r"));
        QCOMPARE(Rows(dialog).value(0).value(3), chosen);
        if (chosen == "C:\\a.wav")
            QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 BD C6 A4 9F D2 89 9F 8A F3"));
        Click(dialog, 1038); // back to the standard sound
        QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 F3"));
        QCOMPARE(Rows(dialog).value(0).value(3), QStringLiteral("标准声音"));
    }

    void choicesWaitForTheNextAdd() {
        Store("\nab1\r\r");
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        Pickers::SetOpenFileAnswerForTesting([] { return std::optional<QString>(); });
        Click(dialog, 1037); // cancelled: nothing changes
        Type(dialog, "zz");
        Click(dialog, 1035); // the prompt off, for the next "添加"
        Pickers::SetOpenFileAnswerForTesting([] { return std::optional<QString>("/s/zz.wav"); });
        Click(dialog, 1037);
        QCOMPARE(Stored(), Hex("F6 9F 9E CF F3 F3"));
        QCOMPARE(Rows(dialog), (QList<QStringList>{{"1", "ab", "是", "标准声音"}}));
        Click(dialog, 1031);
        QCOMPARE(Stored(), NegatedFile::Negate("\nab1\r\r\nzz0\r/s/zz.wav\r"));
        QCOMPARE(Rows(dialog).value(1), (QStringList{"2", "zz", "否", "/s/zz.wav"}));
    }

    void lineBreaksLeftOutOfWords() {
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        Word(dialog)->setText("a\r\nb");
        Click(dialog, 1031);
        QCOMPARE(Stored(), NegatedFile::Negate("\nab0\r\r"));
        QCOMPARE(Rows(dialog).value(0).value(1), QStringLiteral("ab"));
    }

    void failedWriteIsToldOnceAndKept() {
        CMyInfoDlg dialog(Path());
        QVERIFY(dialog.LoadList());
        QVERIFY(QFile::remove(Path()));
        QVERIFY(QDir(m_dir->path()).mkdir("attentionword.dat"));
        Type(dialog, "ab");
        Click(dialog, 1031);
        Type(dialog, "cd");
        Click(dialog, 1031);
        const auto errors = std::count_if(m_boxes.begin(), m_boxes.end(),
                                          [](const MessageBox::Request& box) { return box.caption == "错误"; });
        QCOMPARE(errors, 1);
        QCOMPARE(Rows(dialog).size(), 2);
        QVERIFY(QDir(m_dir->path()).rmdir("attentionword.dat"));
        Type(dialog, "ef");
        Click(dialog, 1031);
        QCOMPARE(Stored(), NegatedFile::Negate("\nab1\r\r\ncd1\r\r\nef1\r\r"));
    }

    // Opened with its command: after a click on a row has put the row's word in the box, a new
    // word typed over it keeps every key, although the first one disables "删除".
    void typingAfterSelectingARowKeepsEveryKey() {
        Store("\nab1\r\r\ncd0\r\r");
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QString selectedWord, typedWord;
        bool deleteAfterSelecting = false, deleteAfterTyping = true, prompt = false;
        const std::shared_ptr<bool> shown = WhenDialogActive([&](QDialog& dialog) {
            SelectRow(dialog, 1);
            selectedWord = Word(dialog)->text();
            deleteAfterSelecting = Find<QPushButton>(dialog, "button1032")->isEnabled();
            Type(dialog, QStringLiteral("成都xyz"));
            typedWord = Word(dialog)->text();
            deleteAfterTyping = Find<QPushButton>(dialog, "button1032")->isEnabled();
            prompt = static_cast<CMyInfoDlg&>(dialog).CurrentPrompt();
        });
        frame.Router().Action(Cmd::kMyInfo)->trigger();
        QVERIFY(*shown);
        QCOMPARE(selectedWord, QStringLiteral("cd"));
        QVERIFY(deleteAfterSelecting);
        QCOMPARE(typedWord, QStringLiteral("成都xyz"));
        QVERIFY(!deleteAfterTyping);
        QVERIFY(prompt);
        frame.close();
    }

    // The command: the colour travels back however the dialog ends, and the words it wrote
    // take effect for the next message.
    void commandHandsBackColourAndReloadsWords() {
        Settings settings;
        settings.Mailbox(1) = {"Box1", true, 0};
        settings.attentionColour = 0x000000FF;
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        QAction* command = frame.Router().Action(Cmd::kMyInfo);
        QVERIFY(command->isEnabled());
        Pickers::SetColorAnswerForTesting([] { return std::optional<QColor>(QColor(10, 20, 30)); });
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            Type(dialog, "hot");
            Click(dialog, 1031);
            Click(dialog, 1036);
            static_cast<CTileBkDialog&>(dialog).CloseButton()->click();
            return dialog.result();
        });
        command->trigger();
        QCOMPARE(frame.View()->Config().attentionColour, ToColorRef(QColor(10, 20, 30)));
        frame.View()->Flow().ProcessRecord("\x01\nhot news");
        QVERIFY(frame.View()->Panes().Text(MessagePanes::kMine).contains("hot news"));
        frame.close();
    }
};

QTEST_MAIN(TestMyInfo)
#include "tst_myinfo.moc"
