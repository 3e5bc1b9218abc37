// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/SerialLink.h"
#include "support/PtyMaster.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 20000;
} // namespace

class TestLinkView : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<PtyMaster> m_pty;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;

    CMyView* View() { return m_frame->View(); }
    QString PortPane() { return m_frame->PaneText(Pane::kPort); }
    QString ReceiverPane() { return m_frame->PaneText(Pane::kReceiver); }
    QString Link() const { return m_dir.filePath(QStringLiteral("ttyUSB-by-id")); }
    QAction* Command(int id) { return m_frame->Router().Action(id); }

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        DataDirectory::SetOverride(m_dir.path());
        m_pty = std::make_unique<PtyMaster>();
        LaunchOptions::Current().noSplash = true;
        // The device by a stable link, as /dev/serial/by-id/ gives one.
        QVERIFY(QFile::link(m_pty->Path(), Link()));
        LaunchOptions::Current().device = Link();
        MessageBox::SetAnswererForTesting([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return QMessageBox::Ok;
        });
        QVERIFY(ConfigFile::Save(m_dir.filePath("config.ini"), Settings()));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
    }

    void cleanupTestCase() {
        m_frame->close();
        m_frame.reset();
    }

    void opensAtStartUp() {
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
        QVERIFY(View()->IsLinkOpen());
        QVERIFY(!Command(Cmd::kPowerOn)->isEnabled());
        QVERIFY(Command(Cmd::kPowerOff)->isEnabled());
        QVERIFY(m_boxes.isEmpty());
    }

    void powerOffAndOn() {
        Command(Cmd::kPowerOff)->trigger();
        QVERIFY(!View()->IsLinkOpen());
        QVERIFY(Command(Cmd::kPowerOn)->isEnabled());
        QVERIFY(!Command(Cmd::kPowerOff)->isEnabled());
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开")); // until the quiet time has passed
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("    已经关机"), kWaitMs);
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
        QVERIFY(View()->IsLinkOpen());
    }

    void portHeldByAnotherProgram() {
        Command(Cmd::kPowerOff)->trigger();
        CSerialLink other;
        QVERIFY(other.OpenPort(Link(), 9600));
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 无法打开"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("警告"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Error);
        QCOMPARE(m_boxes[0].text, QStringLiteral("端口“COM1”未发现或者被其他软件占用，无法打开！"));
        m_boxes.clear();
        // Freed: the next 开机 opens it.
        other.CloseLink();
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经打开"));
    }

    // Pulled: the program says so once and waits for the device, with no box and no receiver
    // fault; plugged back as a new node behind the same link, it opens again by itself, and the
    // status query asked for meanwhile runs then.
    void unpluggedDevice() {
        QVERIFY(View()->IsLinkOpen());
        auto next = std::make_unique<PtyMaster>(); // another node than the one pulled
        m_pty->Close();
        const QString away = QStringLiteral("COM1 已经断开，等待重新接入");
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), away, kWaitMs);
        QVERIFY(QFile::remove(Link())); // unplugged, its link goes too
        QVERIFY(View()->IsLinkOpen());
        QVERIFY(!Command(Cmd::kPowerOn)->isEnabled());
        QVERIFY(Command(Cmd::kPowerOff)->isEnabled());
        Command(Cmd::kDeviceStatus)->trigger();
        QCOMPARE(ReceiverPane(), QStringLiteral("正在检测..."));
        QTest::qWait(2 * CSerialLink::kReopenMs + 500);
        QCOMPARE(PortPane(), away);
        QCOMPARE(ReceiverPane(), QStringLiteral("正在检测..."));
        QVERIFY(m_boxes.isEmpty());

        m_pty = std::move(next);
        QVERIFY(QFile::link(m_pty->Path(), Link()));
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("COM1 已经打开"), kWaitMs);
        QVERIFY(!Command(Cmd::kPowerOn)->isEnabled());
        // The waiting query asks the device now; no receiver answers on this line.
        QVERIFY(View()->IsStatusQueryRunning() || !m_boxes.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, kWaitMs);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
        m_boxes.clear();
    }
};

QTEST_MAIN(TestLinkView)
#include "tst_linkview.moc"
