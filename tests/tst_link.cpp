// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ConfigFile.h"
#include "link/PortMap.h"
#include "link/ReceiverSession.h"
#include "link/SerialLink.h"
#include "link/SimulatorProcess.h"
#include "support/PtyMaster.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 20000; // generous: the machine may be busy

// A session on port 1, bound to the device, and the records it hands on.
struct Receiver {
    Receiver(const QString& portsPath, const QString& device) : session(portsPath) {
        session.Ports().BindForRun(1, device);
        QObject::connect(&session, &ReceiverSession::RecordReceived,
                         [this](const QByteArray& record) { records.append(record); });
    }
    ReceiverSession session;
    QList<QByteArray> records;
};

QByteArray Record(int mailbox, const QByteArray& text) {
    return char(mailbox) + QByteArray("\n") + text;
}

QByteArray GbkText(QRandomGenerator& random) {
    QByteArray text;
    const int length = random.bounded(1, 60);
    for (int i = 0; i < length; ++i) {
        text.append(char(random.bounded(0xB0, 0xF8)));
        text.append(char(random.bounded(0xA1, 0xFF)));
    }
    return text + QByteArray::number(random.bounded(1000000, 9999999));
}

// A receiver on port 1 by a link to the first of two pseudo-terminals (the second is another
// node to plug in later), its link's signals watched.
struct LinkedReceiver {
    LinkedReceiver(const QTemporaryDir& dir, const QString& name)
        : link(dir.filePath(name)), linked(QFile::link(first->Path(), link)),
          receiver(dir.filePath(QStringLiteral("ports.ini")), link) {}
    QString link;
    std::unique_ptr<PtyMaster> first = std::make_unique<PtyMaster>();
    std::unique_ptr<PtyMaster> second = std::make_unique<PtyMaster>();
    bool linked;
    Receiver receiver;
    ReceiverSession& session = receiver.session;
    QSignalSpy lost{&session, &ReceiverSession::DeviceLost};
    QSignalSpy stillAway{&session, &ReceiverSession::StillAway};
    QSignalSpy back{&session, &ReceiverSession::DeviceBack};
    QSignalSpy closed{&session, &ReceiverSession::Closed};
};

// Whether every expected record arrived, in order, whatever else came between them.
bool AllArrivedInOrder(const QList<QByteArray>& received, const QList<QByteArray>& expected) {
    qsizetype at = 0;
    for (const QByteArray& record : received)
        if (at < expected.size() && record == expected[at])
            ++at;
    return at == expected.size();
}
} // namespace

class TestLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void portNumbers_data();
    void portNumbers();
    void portBindings();
    void opensPseudoTerminal();
    void closedLinkDoesNothing();
    void openFailsForMissingDevice();
    void closeWaitsBeforeReopen();
    void bytesWaitWhileNotRead();
    void deviceLostIsReportedOnce();
    void sessionReadsOnlyWhileReadingIsOn();
    void sessionForwardsTheLinkState();
    void reopensBehindTheSameLink();
    void awayReasons_data();
    void awayReasons();
    void awayWhileTheDeviceIsHeld();
    void simulatorRecordsAllArrive();
    void simulatorEndsWithItsOwner();
    void demoRunsOnTheSimulator();
    void randomBytesNeverCostARecord();

private:
    QTemporaryDir m_dir;
};

void TestLink::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestLink::portNumbers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("COM8") << "COM8" << 8;
    QTest::newRow("COM9") << "COM9" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM10") << "COM10" << 0;
    QTest::newRow("lower case") << "com1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestLink::portNumbers() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(PortMap::PortNumber(name), number);
}

void TestLink::portBindings() {
    const QString settings = m_dir.filePath(QStringLiteral("ports.ini"));
    {
        PortMap map(settings);
        map.Bind(2, QStringLiteral("/dev/ttyUSB7"));
        map.BindForRun(3, QStringLiteral("/dev/pts/42"));
        QCOMPARE(map.DeviceFor(3), QStringLiteral("/dev/pts/42"));
        QCOMPARE(map.DeviceFor(0), QString());
        QCOMPARE(map.DeviceFor(9), QString());
    }
    PortMap later(settings); // a later run: the binding is kept, the one for the run is not
#ifndef Q_OS_WIN
    QCOMPARE(later.DeviceFor(2), QStringLiteral("/dev/ttyUSB7"));
    const QStringList found = PortMap::FoundDevices();
    QCOMPARE(later.DeviceFor(3), found.size() >= 3 ? found.at(2) : QString());
    later.Bind(2, QString());
    QCOMPARE(later.DeviceFor(2), found.size() >= 2 ? found.at(1) : QString());
#endif
    later.BindForRun(2, QStringLiteral("/dev/pts/1"));
    QCOMPARE(later.DeviceFor(2), QStringLiteral("/dev/pts/1"));
}

void TestLink::opensPseudoTerminal() {
    PtyMaster pty;
    QVERIFY(!pty.Path().isEmpty());
    CSerialLink link;
    // A pseudo-terminal refuses the modem-control lines; the link opens all the same.
    QVERIFY(link.OpenPort(pty.Path(), 9600));
    QVERIFY(link.IsOpen());
    QVERIFY(link.Rts());
    QVERIFY(link.OpenPort(QStringLiteral("/nonexistent"), 4800)); // already open: nothing changes
    QCOMPARE(link.Device(), pty.Path());

    QSignalSpy ready(&link, &CSerialLink::DataReady);
    QVERIFY(pty.Write("\x01\nABC\r\n"));
    QVERIFY(ready.wait(kWaitMs));
    QCOMPARE(link.BytesWaiting(), 7);
    QCOMPARE(link.ReadBytes(3), QByteArray("\x01\nA"));
    QCOMPARE(link.ReadBytes(512), QByteArray("BC\r\n"));
    QCOMPARE(link.ReadBytes(512), QByteArray());

    QCOMPARE(link.WriteBytes("$$"), 2);
    QByteArray written;
    QTRY_VERIFY_WITH_TIMEOUT((written += pty.Read()) == "$$", kWaitMs);

    link.CloseLink();
    QVERIFY(!link.IsOpen());
    QVERIFY(!link.Rts());
    QTRY_VERIFY_WITH_TIMEOUT(pty.OtherSideClosed(), kWaitMs);
}

void TestLink::closedLinkDoesNothing() {
    CSerialLink link;
    QSignalSpy closed(&link, &CSerialLink::Closed);
    QCOMPARE(link.WriteBytes("abc"), 0);
    QCOMPARE(link.ReadBytes(512), QByteArray());
    QCOMPARE(link.BytesWaiting(), 0);
    link.CloseLink();
    QVERIFY(!closed.wait(CSerialLink::kCloseWaitMs * 3));
}

void TestLink::openFailsForMissingDevice() {
    CSerialLink link;
    // The port's own words say why, for the log and the caller.
    const CSerialLink::OpenResult missing = link.OpenPort(m_dir.filePath(QStringLiteral("no-such-device")), 9600);
    QVERIFY(!missing);
    QVERIFY(!missing.error.isEmpty());
    QVERIFY(!link.OpenPort(QString(), 9600));
    QVERIFY(!link.IsOpen());
}

void TestLink::closeWaitsBeforeReopen() {
    PtyMaster pty;
    CSerialLink link;
    QStringList events;
    connect(&link, &CSerialLink::Closed, this, [&] { events << QStringLiteral("closed"); });

    QVERIFY(link.OpenPort(pty.Path(), 9600));
    QElapsedTimer sinceClose;
    link.CloseLink();
    sinceClose.start();
    QVERIFY(link.IsClosing());
    QVERIFY(events.isEmpty()); // the quiet time does not block the caller

    // Opening again at once first lets the quiet time run out.
    QVERIFY(link.OpenPort(pty.Path(), 4800));
    events << QStringLiteral("opened");
    QVERIFY(sinceClose.elapsed() >= CSerialLink::kCloseWaitMs);
    QCOMPARE(events, QStringList({"closed", "opened"}));

    QSignalSpy closed(&link, &CSerialLink::Closed);
    link.CloseLink();
    QVERIFY(closed.wait(kWaitMs));
    QCOMPARE(closed.count(), 1);
}

void TestLink::bytesWaitWhileNotRead() {
    // Nothing is lost while nobody reads: what does not fit the input buffer stays in the line.
    PtyMaster pty;
    CSerialLink link;
    QVERIFY(link.OpenPort(pty.Path(), 9600));
    QByteArray sent(30000, Qt::Uninitialized);
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char(i * 7);
    QByteArray received;
    QTimer writer;
    qsizetype at = 0;
    connect(&writer, &QTimer::timeout, this,
            [&] { at += pty.WriteSome(sent.sliced(at, qMin<qsizetype>(1000, sent.size() - at))); });
    writer.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(link.BytesWaiting() == CSerialLink::kInputBufferSize, kWaitMs);
    QTest::qWait(50);
    QCOMPARE(link.BytesWaiting(), CSerialLink::kInputBufferSize);
    QTRY_VERIFY_WITH_TIMEOUT((received += link.ReadBytes(512)).size() == sent.size(), kWaitMs);
    QCOMPARE(received, sent);
}

void TestLink::deviceLostIsReportedOnce() {
    auto pty = std::make_unique<PtyMaster>();
    CSerialLink link;
    QSignalSpy lost(&link, &CSerialLink::DeviceLost);
    QSignalSpy closed(&link, &CSerialLink::Closed);
    QVERIFY(link.OpenPort(pty->Path(), 9600));
    pty->Close();
    QVERIFY(lost.wait(kWaitMs));
    QVERIFY(!link.IsOpen());
    QTest::qWait(200);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 0);

    // Back again: it opens as before.
    pty = std::make_unique<PtyMaster>();
    QVERIFY(link.OpenPort(pty->Path(), 9600));
    QVERIFY(link.IsOpen());
}

void TestLink::simulatorRecordsAllArrive() {
    QRandomGenerator random(11);
    QList<QByteArray> expected;
    QByteArray replay;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray record = Record(1 + i % 7, GbkText(random));
        expected.append(record);
        replay += record + (i % 3 ? "\r\n" : "\r");
    }
    const QString replayFile = m_dir.filePath(QStringLiteral("replay.bin"));
    QVERIFY(TestSupport::WriteFile(replayFile, replay));

    SimulatorProcess sim;
    const QString device =
        sim.Start(QStringLiteral(PELORIN_SIM_EXE),
                  {QStringLiteral("--replay"), replayFile, QStringLiteral("--chunk"), QStringLiteral("random"),
                   QStringLiteral("--noise"), QStringLiteral("--seed"), QStringLiteral("7")});
    QVERIFY(!device.isEmpty());

    Receiver receiver(m_dir.filePath(QStringLiteral("ports.ini")), device);
    QVERIFY(receiver.session.Open(1, 9600));
    QTRY_VERIFY_WITH_TIMEOUT(AllArrivedInOrder(receiver.records, expected), 60000);
    receiver.session.Close();
    QVERIFY(sim.Stop());
}

void TestLink::simulatorEndsWithItsOwner() {
    qint64 pid = 0;
    {
        SimulatorProcess sim;
        QVERIFY(sim.Start(QStringLiteral(PELORIN_SIM_EXE)).startsWith(QLatin1String("/dev/")));
        QVERIFY(sim.IsRunning());
        pid = sim.ProcessId();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), 0), 0);
    }
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);

    SimulatorProcess missing;
    QVERIFY(missing.Start(m_dir.filePath(QStringLiteral("no-such-simulator"))).isEmpty());
    QVERIFY(!missing.IsRunning());
}

void TestLink::demoRunsOnTheSimulator() {
    // The simulator names every mailbox at power-on: names in the settings the program saves at
    // its end show that it talked to the simulator.
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PELORIN_MESSAGEBOX", "stderr");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(PELORIN_EXE, {"--data-dir", dir.path(), "--no-splash", "--demo"});
    QVERIFY(program.waitForStarted(kWaitMs));
    // Messages reach the store (data.dat, or first its journal).
    const auto stored = [&] {
        for (const QFileInfo& file : QDir(dir.path()).entryInfoList({QStringLiteral("data*")}, QDir::Files))
            if (file.size() > 0)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stored(), kWaitMs);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kWaitMs));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!program.readAllStandardError().contains("无法打开"));
    Settings settings;
    QCOMPARE(ConfigFile::Load(dir.filePath(QStringLiteral("config.ini")), settings), ConfigFile::LoadResult::Ok);
    QVERIFY(!settings.Mailbox(1).name.isEmpty());
}

void TestLink::sessionReadsOnlyWhileReadingIsOn() {
    PtyMaster pty;
    Receiver receiver(m_dir.filePath(QStringLiteral("ports.ini")), pty.Path());
    ReceiverSession& session = receiver.session;
    QVERIFY(session.Open(1, 9600));
    QCOMPARE(session.Link().Device(), pty.Path());
    session.SetReadingEnabled(false);
    QVERIFY(pty.Write("\x01\nwaiting\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(session.Link().BytesWaiting(), 11, kWaitMs);
    QTest::qWait(50);
    QCOMPARE(session.Link().BytesWaiting(), 11);
    QVERIFY(receiver.records.isEmpty());
    // Read as soon as reading is back on, without waiting for another byte.
    session.SetReadingEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(session.Link().BytesWaiting(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.records, QList<QByteArray>{Record(1, "waiting")}, kWaitMs);
}

void TestLink::sessionForwardsTheLinkState() {
    auto pty = std::make_unique<PtyMaster>();
    ReceiverSession session(m_dir.filePath(QStringLiteral("ports.ini")));
    QSignalSpy closed(&session, &ReceiverSession::Closed);
    QSignalSpy lost(&session, &ReceiverSession::DeviceLost);
    session.Ports().BindForRun(1, pty->Path());
    QVERIFY(session.Open(1, 9600));
    session.Close();
    QVERIFY(!session.IsOpen());
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kWaitMs);
    QVERIFY(session.Open(1, 9600));
    pty->Close();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    QVERIFY(!session.IsOpen());
    QVERIFY(!session.Open(1, 9600));
}

// A device given by a link, pulled and plugged back as a new node behind the same link: the
// session opens it again by the link, and every record sent before and after arrives once.
void TestLink::reopensBehindTheSameLink() {
    LinkedReceiver r(m_dir, QStringLiteral("ttyUSB-by-id"));
    QVERIFY(r.linked);
    ReceiverSession& session = r.session;
    const auto& first = r.first;
    const auto& second = r.second;
    Receiver& receiver = r.receiver;
    QSignalSpy &lost = r.lost, &stillAway = r.stillAway, &back = r.back;
    const QString& link = r.link;
    QVERIFY(session.Open(1, 9600));

    const QList<QByteArray> before{Record(1, "before one"), Record(2, "before two")};
    for (const QByteArray& record : before)
        QVERIFY(first->Write(record + "\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.records, before, kWaitMs);

    first->Close();
    QVERIFY(lost.wait(kWaitMs));
    QVERIFY(QFile::remove(link)); // unplugged, its link goes too
    QVERIFY(!session.IsOpen());
    QVERIFY(session.IsAway());
    // A few attempts find nothing behind the link: no more signals than the loss.
    QTest::qWait(2 * CSerialLink::kReopenMs + 500);
    QCOMPARE(stillAway.count(), 0);
    QVERIFY(QFile::link(second->Path(), link));
    QVERIFY(back.wait(kWaitMs));
    QVERIFY(session.IsOpen() && !session.IsAway());
    QCOMPARE(session.Link().Device(), link);
    QVERIFY(session.Link().Rts());

    const QList<QByteArray> after{Record(3, "after one"), Record(4, "after two")};
    for (const QByteArray& record : after)
        QVERIFY(second->Write(record + "\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.records, before + after, kWaitMs);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(back.count(), 1);
    QVERIFY(QFile::remove(link));
}

// Why a device that went away cannot be opened again, and what the status bar says meanwhile.
void TestLink::awayReasons_data() {
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<CSerialLink::Away>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("device removed") << QSerialPort::DeviceNotFoundError << false << CSerialLink::Away::Removed
                                    << QStringLiteral("COM1 已经断开，等待重新接入");
    QTest::newRow("permission lost") << QSerialPort::PermissionError << false << CSerialLink::Away::NoPermission
                                     << QStringLiteral("COM1 无权访问，等待恢复");
    QTest::newRow("device busy") << QSerialPort::PermissionError << true << CSerialLink::Away::Busy
                                 << QStringLiteral("COM1 被其他软件占用，等待释放");
    QTest::newRow("other failure on a device that is there")
        << QSerialPort::OpenError << true << CSerialLink::Away::Busy << QStringLiteral("COM1 被其他软件占用，等待释放");
}

void TestLink::awayReasons() {
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, accessible);
    QFETCH(CSerialLink::Away, reason);
    QCOMPARE(CSerialLink::ReasonFor(error, accessible), reason);
    QTEST(ReceiverSession::AwayText(QStringLiteral("COM1"), reason), "text");
}

// Back behind its link but held by another program: the session says so once, and opens it
// when it is free. Power off while away ends the waiting.
void TestLink::awayWhileTheDeviceIsHeld() {
    LinkedReceiver r(m_dir, QStringLiteral("ttyUSB-held"));
    QVERIFY(r.linked);
    ReceiverSession& session = r.session;
    const auto& first = r.first;
    PtyMaster& second = *r.second;
    QSignalSpy &stillAway = r.stillAway, &back = r.back, &closed = r.closed;
    const QString& link = r.link;
    QVERIFY(session.Open(1, 9600));
    first->Close();
    QTRY_VERIFY_WITH_TIMEOUT(session.IsAway(), kWaitMs);
    QVERIFY(QFile::remove(link));

    // Plugged back, and at once taken by another program through the same link.
    QVERIFY(QFile::link(second.Path(), link));
    auto other = std::make_unique<CSerialLink>();
    QVERIFY(other->OpenPort(link, 9600));
    QVERIFY(stillAway.wait(kWaitMs));
    QCOMPARE(stillAway.takeFirst().at(0).value<CSerialLink::Away>(), CSerialLink::Away::Busy);
    QTest::qWait(2 * CSerialLink::kReopenMs + 500);
    QCOMPARE(stillAway.count(), 0); // once per change, not per attempt
    QVERIFY(session.IsAway());
    other.reset();
    QVERIFY(back.wait(kWaitMs));

    // Pulled again, then switched off: no more attempts, and the link closes as usual.
    second.Close();
    QTRY_VERIFY_WITH_TIMEOUT(session.IsAway(), kWaitMs);
    QVERIFY(QFile::remove(link));
    session.Close();
    QVERIFY(!session.IsAway());
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kWaitMs);
}

void TestLink::randomBytesNeverCostARecord() {
    // Ten seconds of random bytes with valid records among them, in random write sizes.
    PtyMaster pty;
    Receiver receiver(m_dir.filePath(QStringLiteral("ports.ini")), pty.Path());
    QVERIFY(receiver.session.Open(1, 9600));

    QRandomGenerator random(12);
    QList<QByteArray> expected;
    QByteArray pending;
    QElapsedTimer running;
    running.start();
    QTimer writer;
    connect(&writer, &QTimer::timeout, this, [&] {
        while (pending.size() < 2000) {
            QByteArray junk(random.bounded(0, 300), Qt::Uninitialized);
            for (char& c : junk)
                c = char(random.bounded(256));
            const QByteArray record = Record(1 + random.bounded(7), GbkText(random));
            expected.append(record);
            pending += junk + record + (random.bounded(2) ? "\r\n" : "\r");
        }
        pending.remove(0, pty.WriteSome(pending.first(random.bounded(1, 1500))));
    });
    // The reading thread keeps running: a heartbeat never waits long.
    QElapsedTimer sinceBeat;
    sinceBeat.start();
    qint64 longestGap = 0;
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceBeat.restart()); });
    writer.start(2);
    heartbeat.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(running.elapsed() > 10000, 60000);
    writer.stop();
    QVERIFY(pty.Write(pending + "\x01\nend\r"));
    expected.append(Record(1, "end"));
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.records.isEmpty() && receiver.records.last() == Record(1, "end"), kWaitMs);
    QVERIFY(AllArrivedInOrder(receiver.records, expected));
    QVERIFY2(longestGap < 5000, qPrintable(QStringLiteral("event loop stalled for %1 ms").arg(longestGap)));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
