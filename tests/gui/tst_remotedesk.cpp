// SPDX-License-Identifier: GPL-3.0-or-later
// The window of a remote desk (--remote): no receiver is driven, its commands say why they are
// off, the port pane tells the remote feed's state, and a message from the broker that matches
// this desk's attention words is marked, sounds and raises the tray notice as a received one.
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "attention/AlertSound.h"
#include "attention/AttentionNotice.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "feed/FeedPayload.h"
#include "mainview/MessagePanes.h"
#include "messages/AttentionTable.h"
#include "messages/RecordProcessor.h"
#include "store/MessageStore.h"
#include "store/MessageStoreFormat.h"
#include "support/MosquittoBroker.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 30000;
}

class TestRemoteDesk : public QObject {
    Q_OBJECT
    MosquittoBroker m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;

    CMyView* View() { return m_frame->View(); }
    QString Pane(int id) { return m_frame->findChild<QLabel*>(QStringLiteral("pane%1").arg(id))->text(); }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests();
        QVERIFY(m_broker.Start());
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.Mailbox(1) = {Gbk::FromUnicode(u"货运"), true, 0};
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        const QString wav = m_dir->filePath("alert.wav");
        QVERIFY(TestSupport::WriteFile(wav, TestSupport::Wave(4000)));
        QVERIFY(NegatedFile::Write(m_dir->filePath("attentionword.dat"),
                                   AttentionWordFormat::Encode(QList<AttentionWord>{
                                       {Gbk::FromUnicode(u"冷链"), true, Gbk::FromUnicode(wav)}})));
        LaunchOptions::Current().remoteUrl = m_broker.Url();
        LaunchOptions::Current().feed = QStringLiteral("desk1");
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
    }

    void cleanup() {
        if (m_frame)
            m_frame->close();
        m_frame.reset();
        LaunchOptions::Current().remoteUrl.clear();
        LaunchOptions::Current().feed.clear();
    }

    // No port is opened and the receiver's commands are off, saying why; the port pane follows
    // the feed's retained status.
    void noReceiverAndTheFeedsState() {
        QVERIFY(!View()->IsLinkOpen());
        m_frame->Router().UpdateCommandUi();
        for (const int id :
             {Cmd::kPowerOn, Cmd::kPowerOff, Cmd::kStorageModel, Cmd::kDeviceStatus, Cmd::kPortSettings}) {
            QAction* action = m_frame->Router().Action(id);
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            QVERIFY2(action->toolTip().contains(QStringLiteral("远程接收")), qPrintable(action->toolTip()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kShare), QStringLiteral("远程接收"), kWaitMs);
        QVERIFY(m_broker.Publish("pelorin/desk1/status", FeedPayload::EncodeStatus(true, "COM1 已经打开", {}), true));
        QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kPort), QStringLiteral("远程 desk1 在线"), kWaitMs);
        QVERIFY(m_broker.Publish("pelorin/desk1/status", FeedPayload::EncodeStatus(false, "", {}), true));
        QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kPort), QStringLiteral("远程 desk1 离线"), kWaitMs);
        QVERIFY(m_broker.Publish("pelorin/desk1/status", {}, true)); // the retained status cleared
    }

    // The publishing desk did not mark the message; this desk's word does: it is stored marked,
    // shown in the attention colour in 我的信息, its sound plays and the tray notice is raised.
    void attentionWordOnTheRemoteDesk() {
        QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kShare), QStringLiteral("远程接收"), kWaitMs);
        QSignalSpy raised(&View()->Notice(), &AttentionNotice::NoticeRaised);
        AcceptedMessage m;
        m.mailbox = 1;
        m.number = 17;
        m.label = Gbk::FromUnicode(u"货运");
        m.text = Gbk::FromUnicode(u"冷链 成都到重庆 13812345678");
        m.time = QDateTime::currentDateTime().addSecs(-60);
        m.time.setTime(QTime(m.time.time().hour(), m.time.time().minute(), m.time.time().second()));
        m.record = NegatedFile::Negate(MessageStoreFormat::EncodeRecord(1, false, 17, m.label, m.text, m.time));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_broker.Publish("pelorin/desk1/message/1", FeedPayload::EncodeMessage("desk1", 1, m)) &&
                raised.size() >= 1,
            kWaitMs);
        QCOMPARE(raised.size(), 1);
        QCOMPARE(raised[0][1].toString(), QStringLiteral("冷链 成都到重庆 13812345678"));
        QVERIFY(View()->Sound().SoundPlaying());
        QCOMPARE(View()->Sound().Player().FileName(), m_dir->filePath("alert.wav"));
        QVERIFY(View()->Panes().Text(MessagePanes::kMine).contains(QStringLiteral("冷链 成都到重庆")));
        QVERIFY(View()->Panes().Text(MessagePanes::kAll).contains(QStringLiteral("冷链 成都到重庆")));
        QCOMPARE(Pane(Pane::kCount), MessageCountText(17));
        // Stored as sent, but for the flag this desk's word set.
        QByteArray expected = m.record;
        expected[MessageStoreFormat::kMatchedOffset] = '1';
        QCOMPARE(NegatedFile::Negate(View()->Store().StoredImage()), expected);
    }
};

QTEST_MAIN(TestRemoteDesk)
#include "tst_remotedesk.moc"
