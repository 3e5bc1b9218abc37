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
    QAction* Command(int id) { return m_frame->Router().Action(id); }

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        DataDirectory::SetOverride(m_dir.path());
        m_pty = std::make_unique<PtyMaster>();
        LaunchOptions::Current().noSplash = true;
        LaunchOptions::Current().device = m_pty->Path();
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
        QVERIFY(other.OpenPort(m_pty->Path(), 9600));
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

    void unpluggedDevice() {
        QVERIFY(View()->IsLinkOpen());
        m_pty->Close();
        QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("COM1 已经断开"), kWaitMs);
        QVERIFY(!View()->IsLinkOpen());
        QVERIFY(Command(Cmd::kPowerOn)->isEnabled());
        QTest::qWait(200);
        QCOMPARE(PortPane(), QStringLiteral("COM1 已经断开"));
        QVERIFY(m_boxes.isEmpty());
        // Still gone: 开机 reports it like any port that cannot be opened.
        Command(Cmd::kPowerOn)->trigger();
        QCOMPARE(PortPane(), QStringLiteral("COM1 无法打开"));
        QCOMPARE(m_boxes.size(), 1);
        m_boxes.clear();
    }
};

QTEST_MAIN(TestLinkView)
#include "tst_linkview.moc"
