// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/DeviceStatusDlg.h"
#include "link/ReceiverProtocol.h"
#include "link/ReceiverSession.h"
#include "link/SerialLink.h"
#include "link/StatusQuery.h"
#include "mainview/MessagePanes.h"
#include "messages/MessageFlow.h"
#include "support/PtyMaster.h"
#include "widgets/MessageBox.h"
#include "widgets/MessagePane.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pictures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
constexpr int kWaitMs = 30000;

// pelorin-sim on a new pseudo-terminal, silent unless asked.
class Simulator {
public:
    explicit Simulator(const QStringList& arguments) {
        m_process.start(QStringLiteral(PELORIN_SIM_EXE),
                        QStringList{QStringLiteral("--rate"), QStringLiteral("0")} + arguments);
        QDeadlineTimer deadline(kWaitMs);
        while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        m_path = QString::fromLocal8Bit(m_process.readLine().trimmed());
    }
    ~Simulator() {
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
    }
    QString Path() const { return m_path; }

    // The "$$" polls counted so far, -1 when the simulator does not tell.
    int Polls() {
        // Never pid 0: that would signal this process's whole group.
        if (const qint64 pid = m_process.processId(); pid > 0)
            ::kill(pid_t(pid), SIGUSR1);
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            if (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("polls "))
                    return line.mid(6).toInt();
                continue;
            }
            QTest::qWait(10);
        }
        return -1;
    }

private:
    QProcess m_process;
    QString m_path;
};
} // namespace

class TestReceiver : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;
    QList<QStringList> m_dialogs; // the status dialogs shown: port, rate, model, status

    CMyView* View() { return m_frame->View(); }
    QString Pane(int id) { return m_frame->PaneText(id); }
    QAction* Command(int id) { return m_frame->Router().Action(id); }

    // A main window whose COM1 is the device, with the model and link state asked for.
    void StartFrame(const QString& device, bool storageModel, bool linkOpen) {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        LaunchOptions::Current().device = device;
        Settings settings;
        settings.storageModel = storageModel;
        for (int k = 1; k <= kMailboxCount; ++k)
            settings.Mailbox(k) = MailboxSettings{"box" + QByteArray::number(k), true, 0};
        QVERIFY(ConfigFile::Save(m_dir->filePath("config.ini"), settings));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
        m_frame->show();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        if (!linkOpen) {
            Command(Cmd::kPowerOff)->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kPort), QStringLiteral("    已经关机"), kWaitMs);
        }
        QCOMPARE(View()->IsLinkOpen(), linkOpen);
    }

    // Runs the status query and waits for its end.
    void Query() {
        Command(Cmd::kDeviceStatus)->trigger();
        QVERIFY(View()->IsStatusQueryRunning());
        QCOMPARE(Pane(Pane::kReceiver), QStringLiteral("正在检测..."));
        QTRY_VERIFY_WITH_TIMEOUT(!View()->IsStatusQueryRunning(), kWaitMs);
    }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return QMessageBox::Ok;
        });
        ModalSeam::SetDriverForTesting([this](QDialog& dialog) {
            auto* status = qobject_cast<CDeviceStatusDlg*>(&dialog);
            if (!status)
                return int(QDialog::Rejected);
            m_dialogs.append({status->Value(CDeviceStatusDlg::kPortId), status->Value(CDeviceStatusDlg::kRateId),
                              status->Value(CDeviceStatusDlg::kBodyNumberId),
                              status->Value(CDeviceStatusDlg::kStatusId)});
            return int(QDialog::Accepted);
        });
    }

    void cleanup() {
        if (m_frame)
            m_frame->close();
        m_frame.reset();
        m_boxes.clear();
        m_dialogs.clear();
    }

    void statusDialog_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("storageModel");
        QTest::addColumn<bool>("linkOpen");
        QTest::addColumn<QStringList>("dialog");

        QTest::newRow("identified, working") << QStringList{"--model", "identified", "--status", "0x02"} << false
                                             << true << QStringList{"COM1", "9600", "0a1b2c3d", "工作正常"};
        QTest::newRow("identified, stopped, link closed")
            << QStringList{"--model", "identified", "--status", "0x01", "--body", "00ff10ab"} << false << false
            << QStringList{"COM1", "9600", "00ff10ab", "已经停机"};
        QTest::newRow("no answer to identify: plain query")
            << QStringList{"--model", "plain", "--status", "0x80"} << false << true
            << QStringList{"COM1", "9600", "非加密信息机", "工作正常"};
        QTest::newRow("storage model") << QStringList{"--model", "storage", "--status", "0x00"} << true << true
                                       << QStringList{"COM1", "4800", "存储信息机", "已经停机"};
    }

    void statusDialog() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, storageModel);
        QFETCH(bool, linkOpen);
        QFETCH(QStringList, dialog);
        Simulator simulator(arguments);
        StartFrame(simulator.Path(), storageModel, linkOpen);
        Query();
        QCOMPARE(m_dialogs, QList<QStringList>{dialog});
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(Pane(Pane::kReceiver), dialog.last());
        // The link as it was found.
        QCOMPARE(View()->IsLinkOpen(), linkOpen);
        QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kPort),
                                  linkOpen ? QStringLiteral("COM1 已经打开") : QStringLiteral("    已经关机"), kWaitMs);
        QVERIFY(View()->Session().ReadingEnabled());
    }

    void storageModelIsNeverIdentified() {
        // A receiver played here, so every byte the program sends is seen.
        PtyMaster pty;
        StartFrame(pty.Path(), true, true);
        QByteArray sent;
        QTimer receiver;
        connect(&receiver, &QTimer::timeout, [&] {
            sent += pty.Read();
            const auto scan = ReceiverProtocol::FindRequest(sent, ReceiverProtocol::Dialect::Plain);
            if (scan.request) {
                pty.Write(ReceiverProtocol::StatusReply(0x02));
                sent.replace(ReceiverProtocol::PlainStatusRequest(), "<status>");
            }
        });
        receiver.start(20);
        Query();
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs[0][2], QStringLiteral("存储信息机"));
        QVERIFY2(!sent.contains(ReceiverProtocol::IdentifyRequest()), sent.toHex(' ').constData());
        QVERIFY(sent.contains("<status>"));
    }

    void nothingOnThePort_data() {
        QTest::addColumn<int>("found"); // 0: open, 1: closed, 2: cannot be opened
        QTest::newRow("link open") << 0;
        QTest::newRow("link closed") << 1;
        QTest::newRow("port held by another program") << 2;
    }

    void nothingOnThePort() {
        QFETCH(int, found);
        PtyMaster pty; // nobody answers
        StartFrame(pty.Path(), false, found == 0);
        CSerialLink other;
        if (found == 2)
            QVERIFY(other.OpenPort(pty.Path(), 9600));

        // The window keeps painting and timers keep running while the receiver is asked.
        int ticks = 0;
        int paints = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            View()->Panes().Widget(MessagePanes::kAll)->viewport()->update();
        });
        struct PaintCounter : QObject {
            int& count;
            explicit PaintCounter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    ++count;
                return false;
            }
        } counter(paints);
        View()->Panes().Widget(MessagePanes::kAll)->viewport()->installEventFilter(&counter);
        tick.start(50);

        QElapsedTimer clock;
        clock.start();
        Command(Cmd::kDeviceStatus)->trigger();
        QCOMPARE(m_boxes.size(), found == 2 ? 1 : 0); // the port's own warning
        m_boxes.clear();
        QVERIFY(View()->IsStatusQueryRunning());
        QVERIFY(!View()->Session().ReadingEnabled());
        QTest::qWait(300);
        // Input waits for the query: F2 would hide the phone numbers.
        QTest::keyClick(View()->Panes().Widget(MessagePanes::kAll), Qt::Key_F2);
        QCOMPARE(View()->Panes().Widget(MessagePanes::kAllMasked)->width(), 0);
        // and the commands show it.
        QVERIFY(!Command(Cmd::kClear)->isEnabled());
        QVERIFY(!Command(Cmd::kDeviceStatus)->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!View()->IsStatusQueryRunning(), kWaitMs);
        QVERIFY2(clock.elapsed() >= 8300, QByteArray::number(clock.elapsed()).constData());
        QVERIFY(ticks > 10);
        QVERIFY(paints > 10);
        QCOMPARE(Pane(Pane::kReceiver), QStringLiteral("联机失败!"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("读取信息失败！请检查连线或机型。"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
        QCOMPARE(m_boxes[0].icon, MessageBox::Icon::Error);
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(View()->IsLinkOpen(), found == 0);
        QVERIFY(View()->Session().ReadingEnabled());
        if (found == 1)
            QTRY_COMPARE_WITH_TIMEOUT(Pane(Pane::kPort), QStringLiteral("    已经关机"), kWaitMs);
        if (found == 2)
            QCOMPARE(Pane(Pane::kPort), QStringLiteral("COM1 无法打开"));
        // Commands work again.
        QVERIFY(Command(Cmd::kClear)->isEnabled());
        QTest::keyClick(View()->Panes().Widget(MessagePanes::kAll), Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(View()->Panes().Widget(MessagePanes::kAllMasked)->width() > 0, kWaitMs);
    }

    void recordsDuringTheQueryAreKept() {
        // An identified receiver played here that goes on sending records while it is asked.
        PtyMaster pty;
        StartFrame(pty.Path(), false, true);
        const auto record = [](const QByteArray& text) { return QByteArray("\x03\n") + text + "\r\n"; };
        const ReceiverProtocol::BodyNumber body = {1, 2, 3, 4};
        QByteArray sent;
        QTimer receiver;
        connect(&receiver, &QTimer::timeout, [&] {
            using namespace ReceiverProtocol;
            sent += pty.Read();
            while (true) {
                const RequestScan scan = FindRequest(sent, Dialect::Identified);
                sent.remove(0, scan.consumed);
                if (!scan.request)
                    break;
                if (scan.request->kind == Request::Kind::Identify)
                    pty.Write(record("ahead of the reply") + IdentifyReply(body));
                else
                    pty.Write(StatusReply(0x02) + record("after the reply"));
            }
        });
        receiver.start(20);
        const qint64 before = View()->Flow().Counter();
        Command(Cmd::kDeviceStatus)->trigger();
        QVERIFY(pty.Write(record("first")));
        QTRY_VERIFY_WITH_TIMEOUT(!View()->IsStatusQueryRunning(), kWaitMs);
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs[0][2], QStringLiteral("01020304"));
        QTRY_COMPARE_WITH_TIMEOUT(View()->Flow().Counter(), before + 3, kWaitMs);
        const QString shown = View()->Panes().Text(MessagePanes::kAll);
        QVERIFY(shown.indexOf(QStringLiteral("after the reply")) < shown.indexOf(QStringLiteral("ahead of the reply")));
        QVERIFY(shown.indexOf(QStringLiteral("ahead of the reply")) < shown.indexOf(QStringLiteral("first")));
    }

    void closingTheWindowDuringAQuery() {
        PtyMaster pty;
        StartFrame(pty.Path(), false, true);
        Command(Cmd::kDeviceStatus)->trigger();
        QVERIFY(View()->IsStatusQueryRunning());
        QTest::qWait(700);
        m_frame->close();
        QVERIFY(!View()->IsStatusQueryRunning());
        QVERIFY(!View()->IsLinkOpen());
        QTRY_VERIFY_WITH_TIMEOUT(pty.OtherSideClosed(), kWaitMs);
        QTest::qWait(StatusQuery::kSettleMs * 2);
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(m_dialogs.isEmpty());
    }

    void modelSwitch_data() {
        QTest::addColumn<bool>("linkOpen");
        QTest::newRow("link open") << true;
        QTest::newRow("link closed") << false;
    }

    void modelSwitch() {
        QFETCH(bool, linkOpen);
        PtyMaster pty;
        StartFrame(pty.Path(), false, linkOpen);
        QSignalSpy closed(&View()->Session().Link(), &CSerialLink::Closed);
        QAction* storage = Command(Cmd::kStorageModel);
        QVERIFY(storage->isCheckable());
        QVERIFY(!storage->isChecked());

        for (const bool on : {true, false}) {
            storage->trigger();
            QCOMPARE(View()->Config().storageModel, on);
            QCOMPARE(storage->isChecked(), on);
            QCOMPARE(View()->Config().baudRate, on ? QByteArray("4800") : QByteArray("9600"));
            QCOMPARE(View()->IsLinkOpen(), linkOpen);
            if (linkOpen) {
                // Closed (the receiver saw RTS drop), then opened again at the new rate.
                QCOMPARE(closed.count(), on ? 1 : 2);
                QCOMPARE(View()->Session().Link().BaudRate(), on ? 4800 : 9600);
                QCOMPARE(Pane(Pane::kPort), QStringLiteral("COM1 已经打开"));
            } else {
                QCOMPARE(closed.count(), 0);
            }
        }
    }

    void storagePoll() {
        Simulator simulator({"--model", "storage"});
        StartFrame(simulator.Path(), true, true);
        // Open: two polls a second.
        int start = simulator.Polls();
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(simulator.Polls() - start >= 4, kWaitMs);
        const int polls = simulator.Polls() - start;
        QVERIFY2(polls <= clock.elapsed() / 500 + 1, QByteArray::number(polls).constData());

        // Closed: none, though the poll timer goes on.
        Command(Cmd::kPowerOff)->trigger();
        QTest::qWait(300); // the last poll on its way
        start = simulator.Polls();
        QTest::qWait(1500);
        QCOMPARE(simulator.Polls(), start);

        // Open again: the polls come back without anything else.
        Command(Cmd::kPowerOn)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(simulator.Polls() > start, kWaitMs);

        // The other model is not polled.
        Command(Cmd::kStorageModel)->trigger();
        QVERIFY(View()->IsLinkOpen());
        QTest::qWait(300);
        start = simulator.Polls();
        QTest::qWait(1500);
        QCOMPARE(simulator.Polls(), start);
    }
};

QTEST_MAIN(TestReceiver)
#include "tst_receiver.moc"
