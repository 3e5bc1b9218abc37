// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/Clock.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "messages/MessageFlow.h"
#include "search/QueryBarDlg.h"
#include "store/MessageStoreFormat.h"
#include "support/TestSupport.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/MessagePane.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pictures.h"
#include "widgets/SearchingDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}

QByteArray Record(int mailbox, qint64 number, const char* label, const char16_t* text, int day) {
    return MessageStoreFormat::EncodeRecord(mailbox, false, number, label, G(text),
                                            QDateTime(QDate(2004, 3, day), QTime(8, 30, 5)));
}

const QString kEntry2 = QStringLiteral("0002  Box3     联系0571-88886666 2004年03月05日08:30:05\n\n");
const QString kEntry2Masked = QStringLiteral("0002  Box3     联系************* 2004年03月05日08:30:05\n\n");

} // namespace

class TestQueryBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CQueryBarDlg> m_bar;

    template <typename T> T* Child(const char* name) { return m_bar->findChild<T*>(QLatin1String(name)); }
    CHoverButton* Button(int id) { return m_bar->findChild<CHoverButton*>(QStringLiteral("button%1").arg(id)); }

    void RunQuery(int mailbox, const QString& characters, const QString& day) {
        Child<QComboBox>("combo1005")->setCurrentIndex(mailbox);
        Child<QComboBox>("combo1018")->setEditText(characters);
        Child<QLineEdit>("edit1024")->setText(day);
        QSignalSpy finished(m_bar.get(), &CQueryBarDlg::QueryFinished);
        Button(CQueryBarDlg::kQueryId)->click();
        QVERIFY(finished.wait(10000));
    }

private Q_SLOTS:
    void initTestCase() { PrepareProgramForTests(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        QVERIFY(TestSupport::WriteFile(m_dir->filePath("data.dat"), Record(3, 2, "Box3", u"联系0571-88886666", 5) +
                                                                        Record(1, 1, "Box1", u"上海到杭州", 6)));
        QVERIFY(NegatedFile::Write(m_dir->filePath("fword.dat"), "\nabc\r\n" + G(u"上海") + "\r"));
        QVERIFY(TestSupport::WriteFile(m_dir->filePath("fcfg.ini"),
                                       TestSupport::Hex("00 00 00 f0") + "Courier" + QByteArray(25, '\0')));
        m_bar = std::make_unique<CQueryBarDlg>();
        m_bar->resize(700, 200);
        m_bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    }

    void cleanup() {
        m_bar.reset();
        ModalSeam::SetDriverForTesting({});
    }

    void startsWithHistoryAndFont() {
        auto* characters = Child<QComboBox>("combo1018");
        QCOMPARE(characters->count(), 2);
        QCOMPARE(characters->itemText(0), QStringLiteral("abc"));
        QCOMPARE(characters->itemText(1), QStringLiteral("上海"));
        QCOMPARE(Child<QComboBox>("combo1005")->currentText(), QStringLiteral("所有"));
        for (CMessagePane* pane : {m_bar->PlainPane(), m_bar->MaskedPane()}) {
            QCOMPARE(pane->font().pointSizeF(), 12.0);
            QCOMPARE(pane->font().family(), QStringLiteral("Courier"));
        }
        QCOMPARE(Child<QLineEdit>("edit1024")->maxLength(), 2);
        QCOMPARE(Button(CQueryBarDlg::kQueryId)->TipText(), QStringLiteral("开始查询"));
        QCOMPARE(Button(CQueryBarDlg::kFontId)->text(), QStringLiteral("设置字体"));
        QCOMPARE(Button(CQueryBarDlg::kFontId)->TipText(), QStringLiteral("设置显示字体"));
        // The plain pane fills the bar below the controls.
        QCOMPARE(m_bar->PlainPane()->geometry(), QRect(0, CQueryBarDlg::kPaneTop, 700, 200 - CQueryBarDlg::kPaneTop));
        QVERIFY(!m_bar->MaskedPane()->isVisible());
    }

    void queryFillsBothPanes() {
        Child<QComboBox>("combo1005")->setCurrentIndex(3);
        Child<QLineEdit>("edit1024")->setText("05");
        QSignalSpy finished(m_bar.get(), &CQueryBarDlg::QueryFinished);
        Button(CQueryBarDlg::kQueryId)->click();
        // The notice is up while the query runs.
        QVERIFY(m_bar->IsQuerying());
        const auto* notice = m_bar->findChild<CSearchingDlg*>();
        QVERIFY(notice && notice->isVisible());
        QVERIFY(finished.wait(10000));
        QVERIFY(!m_bar->IsQuerying());
        QTRY_VERIFY(!m_bar->findChild<CSearchingDlg*>());
        QCOMPARE(m_bar->PlainPane()->Text(), QStringLiteral("共搜索到1条信息。\n") + kEntry2);
        QCOMPARE(m_bar->MaskedPane()->Text(), QStringLiteral("共搜索到1条信息。\n") + kEntry2Masked);

        RunQuery(0, QStringLiteral("上海"), QString());
        QCOMPARE(m_bar->PlainPane()->Count(), 2);
        QVERIFY(m_bar->PlainPane()->Entry(1).text.startsWith(QStringLiteral("0001  Box1     上海到杭州")));
        RunQuery(0, QString(), QStringLiteral("5"));
        QCOMPARE(m_bar->MaskedPane()->Text(), QStringLiteral("共搜索到0条信息。\n"));
    }

    // In the bar as the main window holds it: after a click on "开始查询", a click in the
    // characters or the day, typing and Enter start the next query. A remembered string that
    // begins with what was typed does not take the Enter.
    void enterQueriesAfterAClick_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("found");
        QTest::newRow("characters") << "combo1018"
                                    << "杭州" << 1;
        QTest::newRow("characters, the start of a remembered string") << "combo1018"
                                                                      << "上" << 2;
        QTest::newRow("day") << "edit1024" << Clock::Now().toString("dd") << 2;
    }
    void enterQueriesAfterAClick() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, found);
        m_bar.reset();
        const QDateTime now = Clock::Now();
        QVERIFY(
            TestSupport::WriteFile(m_dir->filePath("data.dat"),
                                   MessageStoreFormat::EncodeRecord(3, false, 2, "Box3", G(u"上班"), now) +
                                       MessageStoreFormat::EncodeRecord(1, false, 1, "Box1", G(u"上海到杭州"), now)));
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CQueryBarDlg* bar = frame.QueryBarDialog();
        QSignalSpy finished(bar, &CQueryBarDlg::QueryFinished);
        QTest::mouseClick(bar->findChild<CHoverButton*>("button1019"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(bar->PlainPane()->Count() - 1, 2);
        // The window manager makes the main window active again when the searching notice
        // closes; the offscreen platform leaves no window active.
        QTRY_VERIFY(!frame.findChild<CSearchingDlg*>());
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        auto* box = bar->findChild<QWidget*>(field);
        auto* combo = qobject_cast<QComboBox*>(box);
        QTest::mouseClick(combo ? combo->lineEdit() : box, Qt::LeftButton);
        QCOMPARE(FocusName(), field);
        TypeText(typed);
        PressKey(Qt::Key_Return);
        // Keys are delivered with the events they cause, so the query may be done already.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        QCOMPARE(bar->PlainPane()->Count() - 1, found);
        frame.close();
    }

    void switchPanesKeepsBothTexts() {
        RunQuery(0, QString(), QString());
        const QString plain = m_bar->PlainPane()->Text();
        const QString masked = m_bar->MaskedPane()->Text();
        QCOMPARE(m_bar->PlainPane()->Count(), 3);
        CHoverButton* button = Button(CQueryBarDlg::kSwitchId);
        QCOMPARE(button->text(), QStringLiteral("隐藏"));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("显示"));
        QCOMPARE(button->TipText(), QStringLiteral("显示电话号码"));
        QVERIFY(!m_bar->PhoneNumbersShown());
        QVERIFY(m_bar->MaskedPane()->isVisible());
        QVERIFY(!m_bar->PlainPane()->isVisible());
        QCOMPARE(m_bar->MaskedPane()->geometry(), QRect(0, CQueryBarDlg::kPaneTop, 700, 200 - CQueryBarDlg::kPaneTop));
        QCOMPARE(m_bar->PlainPane()->Text(), plain);
        QCOMPARE(m_bar->MaskedPane()->Text(), masked);
        // The next query fills both; the masked pane stays in view.
        RunQuery(3, QString(), QString());
        QVERIFY(m_bar->MaskedPane()->isVisible());
        QCOMPARE(m_bar->PlainPane()->Text(), QStringLiteral("共搜索到1条信息。\n") + kEntry2);
        button->click();
        QCOMPARE(button->text(), QStringLiteral("隐藏"));
        QCOMPARE(button->TipText(), QStringLiteral("隐藏电话号码"));
        QVERIFY(m_bar->PlainPane()->isVisible());
    }

    // Leaving the characters box stores a new string once, at the end of fword.dat.
    void rememberString() {
        m_bar->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_bar.get()));
        auto* characters = Child<QComboBox>("combo1018");
        auto* day = Child<QLineEdit>("edit1024");
        const QByteArray before = TestSupport::ReadFile(m_dir->filePath("fword.dat"));
        for (int round = 0; round < 2; ++round) {
            characters->setFocus();
            QTRY_VERIFY(characters->hasFocus() || characters->lineEdit()->hasFocus());
            characters->setEditText(QStringLiteral("杭州"));
            day->setFocus();
            QTRY_VERIFY(day->hasFocus());
        }
        QCOMPARE(TestSupport::ReadFile(m_dir->filePath("fword.dat")),
                 before + NegatedFile::Negate("\n" + G(u"杭州") + "\r"));
        QCOMPARE(characters->count(), 3);
        QCOMPARE(characters->itemText(2), QStringLiteral("杭州"));
        // A string already in the history is not stored again.
        characters->setFocus();
        characters->setEditText(QStringLiteral("abc"));
        day->setFocus();
        QTRY_VERIFY(day->hasFocus());
        QCOMPARE(characters->count(), 3);
        QCOMPARE(TestSupport::ReadFile(m_dir->filePath("fword.dat")),
                 before + NegatedFile::Negate("\n" + G(u"杭州") + "\r"));
    }

    void chooseFont() {
        ModalSeam::SetDriverForTesting([](QDialog& dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&dialog);
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(12);
            fonts->setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        // The file held more than the name in its face-name field; the rest stays.
        QVERIFY(TestSupport::WriteFile(m_dir->filePath("fcfg.ini"), TestSupport::Hex("00 00 00 c8") + "Courier New" +
                                                                        QByteArray(1, '\0') + QByteArray(20, 'x')));
        m_bar = std::make_unique<CQueryBarDlg>();
        QCOMPARE(m_bar->PlainPane()->font().pointSizeF(), 10.0);
        Button(CQueryBarDlg::kFontId)->click();
        const QByteArray stored = TestSupport::ReadFile(m_dir->filePath("fcfg.ini"));
        QCOMPARE(stored.size(), 36);
        QCOMPARE(stored.first(4), TestSupport::Hex("00 00 00 f0"));
        const QByteArray face = m_bar->PlainPane()->font().family().toLatin1();
        QCOMPARE(stored.sliced(4, face.size() + 1), face + '\0');
        QCOMPARE(stored.sliced(4 + 12), QByteArray(20, 'x'));
        QCOMPARE(m_bar->MaskedPane()->font(), m_bar->PlainPane()->font());
        QCOMPARE(m_bar->PlainPane()->font().pointSizeF(), 12.0);
    }

    // In the program the query searches the store in memory: a message not yet in data.dat is
    // found.
    void searchesTheStoreOfTheFrame() {
        m_bar.reset();
        Settings settings;
        settings.Mailbox(1) = {"Box1", true, 0};
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        CMainFrame frame;
        frame.View()->OnInitialUpdate();
        frame.View()->Flow().ProcessRecord(QByteArray(1, '\x01') + "\nfresh news");
        CQueryBarDlg* bar = frame.QueryBarDialog();
        QCOMPARE(bar->objectName(), QStringLiteral("dialog134"));
        QCOMPARE(static_cast<QWidget*>(bar->parentWidget()->window()), static_cast<QWidget*>(&frame));
        bar->findChild<QComboBox*>("combo1018")->setEditText(QStringLiteral("fresh"));
        QSignalSpy finished(bar, &CQueryBarDlg::QueryFinished);
        bar->Query();
        QVERIFY(finished.wait(10000));
        QCOMPARE(bar->PlainPane()->Count(), 2);
        QVERIFY(bar->PlainPane()->Entry(1).text.contains(QStringLiteral("fresh new")));
        frame.close();
    }
};

QTEST_MAIN(TestQueryBar)
#include "tst_querybar.moc"
