// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notice of attention messages: what it announces, the unseen count, the on/off
// choice in its own file, and the tray that only shows it.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "attention/AttentionNotice.h"
#include "attention/AttentionTray.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mainview/MessagePanes.h"
#include "messages/AttentionTable.h"
#include "messages/MessageFlow.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

class TestNotice : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;

    CMyView* View() { return m_frame->View(); }
    QString NoticePath() { return m_dir->filePath(AttentionNotice::FileName()); }
    void Send(int mailbox, const QByteArray& text) {
        View()->Flow().ProcessRecord(QByteArray(1, char(mailbox)) + '\n' + text);
    }
    void StartFrame() {
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
    }

private Q_SLOTS:
    void initTestCase() { PrepareProgramForTests(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.Mailbox(1) = {"Box1", true, 0};
        settings.Mailbox(2) = {"Box2", false, 0};
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        QVERIFY(NegatedFile::Write(m_dir->filePath("attentionword.dat"),
                                   AttentionWordFormat::Encode(QList<AttentionWord>{{"hot", false, {}}})));
        StartFrame();
    }

    void cleanup() {
        if (m_frame)
            m_frame->close();
        m_frame.reset();
    }

    void matchedMessageRaisesOneNotice() {
        QSignalSpy raised(&View()->Notice(), &AttentionNotice::NoticeRaised);
        Send(1, "plain news");
        QCOMPARE(raised.size(), 0);
        Send(1, "hot news 13812345678");
        QCOMPARE(raised.size(), 1);
        QCOMPARE(raised[0][0].toString(), QStringLiteral("我的信息（Box1）"));
        QCOMPARE(raised[0][1].toString(), QStringLiteral("hot news 13812345678"));
        Send(2, "hot but hidden"); // not shown: nothing to look at
        QCOMPARE(raised.size(), 1);
        QCOMPARE(View()->Notice().Unseen(), 1);

        m_frame->Router().Action(Cmd::kHideNumbers)->trigger();
        Send(1, "hot again 13812345678");
        QCOMPARE(raised.size(), 2);
        QCOMPARE(raised[1][1].toString(), QStringLiteral("hot again ***********"));
        QVERIFY(View()->Notice().ToolTip().contains(QStringLiteral("2 条")));
    }

    void switchedOffRaisesNoneAndIsKept() {
        QAction* toggle = View()->Tray().NoticesAction();
        QCOMPARE(toggle->text(), CAttentionTray::NoticesText());
        QVERIFY(toggle->isChecked()); // on until the user says otherwise
        toggle->trigger();
        QVERIFY(!View()->Notice().Enabled());
        QSignalSpy raised(&View()->Notice(), &AttentionNotice::NoticeRaised);
        Send(1, "hot news");
        QCOMPARE(raised.size(), 0);
        QCOMPARE(View()->Notice().Unseen(), 1); // still counted

        // The choice lives in a file of its own beside config.ini.
        m_frame->close();
        m_frame.reset();
        QFile file(NoticePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), AttentionNotice::Serialize(false));
        StartFrame();
        QVERIFY(!View()->Notice().Enabled());
        QVERIFY(!View()->Tray().NoticesAction()->isChecked());
        View()->Tray().NoticesAction()->trigger();
        QVERIFY(View()->Notice().Enabled());
    }

    void activationShowsAttentionMessages() {
        Send(1, "hot news");
        QVERIFY(View()->Panes().ViewAll());
        QSignalSpy changed(&View()->Notice(), &AttentionNotice::Changed);
        Q_EMIT View()->Tray().Activated();
        QVERIFY(!View()->Panes().ViewAll());
        QVERIFY(m_frame->isVisible());
        QCOMPARE(View()->Notice().Unseen(), 0);
        QCOMPARE(changed.size(), 1);
    }

    void noTrayNothingFails() {
        // The offscreen desktop has no tray: nothing is shown, and messages go on as ever.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a tray");
        QVERIFY(!View()->Tray().IsShown());
        Send(1, "hot news");
        QCOMPARE(View()->Notice().Unseen(), 1);
    }

    void choiceFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("missing or empty") << QByteArray() << true;
        QTest::newRow("off") << AttentionNotice::Serialize(false) << false;
        QTest::newRow("on") << AttentionNotice::Serialize(true) << true;
        QTest::newRow("CR LF and blanks") << QByteArray("  notices=0 \r\n") << false;
        QTest::newRow("other lines first") << QByteArray("x=1\nnotices=0") << false;
        QTest::newRow("garbage") << QByteArray("\xff\x00\nnotices", 10) << true;
    }

    void choiceFile() {
        QFETCH(QByteArray, bytes);
        QTEST(AttentionNotice::Parse(bytes), "enabled");
    }

    void unwritableChoiceStaysForTheRun() {
        QVERIFY(QDir(m_dir->path()).mkdir(AttentionNotice::FileName())); // nothing can replace it
        AttentionNotice notice(NoticePath());
        QVERIFY(notice.Enabled());
        QVERIFY(!notice.SetEnabled(false));
        QVERIFY(!notice.Enabled());
    }
};

QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
