// SPDX-License-Identifier: GPL-3.0-or-later
// The retention dialog and its command: old and new value, the clamp, the message, the value
// kept until the settings are saved at exit.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "settings/KeepTimeDlg.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pictures.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestKeepTime : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;

    CMyView* View() { return m_frame->View(); }
    // Runs the command; the dialog gets the text typed into "新时间" and ends with the button.
    void RunCommand(const QString& typed, int buttonId, QString* oldShown = nullptr, QString* newShown = nullptr) {
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            auto* oldEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1043"));
            auto* newEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1044"));
            if (oldShown)
                *oldShown = oldEdit->text() + QLatin1Char('|') + newEdit->text();
            newEdit->setText(typed);
            dialog.findChild<CHoverButton*>(QStringLiteral("button%1").arg(buttonId))->click();
            if (newShown)
                *newShown = newEdit->text();
            return dialog.result();
        });
        m_frame->Router().Action(Cmd::kRetention)->trigger();
        ModalSeam::SetDriverForTesting({});
    }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return QMessageBox::Ok;
        });
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.retentionDays = 9;
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
        m_boxes.clear();
    }

    void cleanup() {
        ModalSeam::SetDriverForTesting({});
        if (m_frame)
            m_frame->close();
        m_frame.reset();
    }

    void look() {
        CKeepTimeDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog176"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.HasBackgroundDrag());
        QCOMPARE(dialog.TileBitmap().toImage(), Pictures::Bitmap(148, dialog.devicePixelRatioF()).toImage());
        auto* oldEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1043"));
        auto* newEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1044"));
        QVERIFY(oldEdit->isReadOnly());
        QVERIFY(!newEdit->isReadOnly());
        QCOMPARE(LabelOf(oldEdit), QStringLiteral("原时间："));
        QCOMPARE(LabelOf(newEdit), QStringLiteral("新时间："));
        auto* ok = dialog.findChild<CHoverButton*>(QStringLiteral("button1"));
        auto* cancel = dialog.findChild<CHoverButton*>(QStringLiteral("button2"));
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QCOMPARE(cancel->TipText(), QStringLiteral("保留以前设定"));
    }

    void commandEnabled() { QVERIFY(m_frame->Router().Action(Cmd::kRetention)->isEnabled()); }

    void okSetsClampedValue_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("days");
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("in range") << "7"
                                  << "7" << 7;
        QTest::newRow("same as before") << "9"
                                        << "9" << 9;
        QTest::newRow("above") << "45"
                               << "30" << 30;
        QTest::newRow("below") << "-3"
                               << "0" << 0;
        QTest::newRow("digits then letters") << "12天"
                                             << "12天" << 12;
        QTest::newRow("leading blanks") << "  5"
                                        << "  5" << 5;
        QTest::newRow("no digits") << "abc"
                                   << "abc" << 0;
        QTest::newRow("beyond any int") << "99999999999999999999"
                                        << "30" << 30;
        QTest::newRow("far below") << "-99999999999999999999"
                                   << "0" << 0;
    }

    void okSetsClampedValue() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, days);
        QString before, after;
        RunCommand(typed, 1, &before, &after);
        QCOMPARE(before, QStringLiteral("9|"));
        QCOMPARE(after, shown);
        QCOMPARE(View()->Config().retentionDays, days);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("时间设置成功。"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("恭喜"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Information);
    }

    void cancelKeepsOldValue() {
        RunCommand("7", 2);
        QCOMPARE(View()->Config().retentionDays, 9);
        QVERIFY(m_boxes.isEmpty());
    }

    void savedAtExit() {
        RunCommand("21", 1);
        Settings saved;
        QVERIFY(ConfigFile::Load(m_dir->filePath("config.ini"), saved) == ConfigFile::LoadResult::Ok);
        QCOMPARE(saved.retentionDays, 9); // nothing written yet
        m_frame->close();
        QVERIFY(ConfigFile::Load(m_dir->filePath("config.ini"), saved) == ConfigFile::LoadResult::Ok);
        QCOMPARE(saved.retentionDays, 21);
    }
};

QTEST_MAIN(TestKeepTime)
#include "tst_keeptime.moc"
