#include "link/LineAssembler.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 20000; // generous: the machine may be busy

// The master side of a pseudo-terminal; the link opens the other side as its port.
class PtyMaster {
public:
    PtyMaster() {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0 && ::grantpt(m_fd) == 0 && ::unlockpt(m_fd) == 0)
            m_path = QString::fromLocal8Bit(::ptsname(m_fd));
    }
    ~PtyMaster() { Close(); }
    QString Path() const { return m_path; }
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Writes what the line takes now; returns the count written.
    qsizetype WriteSome(QByteArrayView bytes) {
        const ssize_t n = ::write(m_fd, bytes.data(), size_t(bytes.size()));
        return n > 0 ? n : 0;
    }
    // Writes all bytes, waiting while the line is full.
    bool Write(QByteArrayView bytes) {
        const QDeadlineTimer deadline(kWaitMs);
        while (!bytes.isEmpty() && !deadline.hasExpired()) {
            bytes = bytes.sliced(WriteSome(bytes));
            if (!bytes.isEmpty())
                QTest::qWait(5);
        }
        return bytes.isEmpty();
    }
    QByteArray Read() {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }
    bool OtherSideClosed() const {
        pollfd request{m_fd, POLLIN, 0};
        return ::poll(&request, 1, 0) == 1 && (request.revents & POLLHUP);
    }

private:
    int m_fd = -1;
    QString m_path;
};

// Reads like the view: everything waiting, 512 bytes at a time, into the assembler.
struct Receiver {
    explicit Receiver(CSerialLink& link) : link(link) {
        QObject::connect(&link, &CSerialLink::DataReady, [this] { Drain(); });
    }
    void Drain() {
        while (this->link.BytesWaiting() > 0)
            records += assembler.Feed(this->link.ReadBytes(512));
    }
    CSerialLink& link;
    LineAssembler assembler;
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
    void simulatorRecordsAllArrive();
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
    QVERIFY(!link.OpenPort(m_dir.filePath(QStringLiteral("no-such-device")), 9600));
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

    QProcess sim;
    sim.start(QStringLiteral(PELORIN_SIM_EXE),
              {QStringLiteral("--replay"), replayFile, QStringLiteral("--chunk"), QStringLiteral("random"),
               QStringLiteral("--noise"), QStringLiteral("--seed"), QStringLiteral("7")});
    QVERIFY(sim.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), kWaitMs);
    const QString device = QString::fromLocal8Bit(sim.readLine().trimmed());

    CSerialLink link;
    Receiver receiver(link);
    QVERIFY(link.OpenPort(device, 9600));
    QTRY_VERIFY_WITH_TIMEOUT(AllArrivedInOrder(receiver.records, expected), 60000);
    link.CloseLink();
    sim.terminate();
    QVERIFY(sim.waitForFinished(kWaitMs));
    QCOMPARE(sim.exitCode(), 0);
}

void TestLink::randomBytesNeverCostARecord() {
    // Ten seconds of random bytes with valid records among them, in random write sizes.
    PtyMaster pty;
    CSerialLink link;
    Receiver receiver(link);
    QVERIFY(link.OpenPort(pty.Path(), 9600));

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
