// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "link/LineAssembler.h"
#include "link/ReceiverProtocol.h"
#include "link/SerialLink.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace ReceiverProtocol;

namespace {
constexpr int kWaitMs = 20000;
const BodyNumber kBody = {0x12, 0x34, 0xab, 0xcd};

// pelorin-sim on a new pseudo-terminal, with the link open on it.
class Sim {
public:
    explicit Sim(const QStringList& arguments) {
        m_process.start(QStringLiteral(PELORIN_SIM_EXE), arguments);
        if (!m_process.waitForStarted(kWaitMs) || !m_process.waitForReadyRead(kWaitMs))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitMs)) {
        }
        m_device = QString::fromLocal8Bit(m_process.readLine().trimmed());
        if (!m_link.OpenPort(m_device, 9600))
            qWarning("cannot open the simulator's device %s", qUtf8Printable(m_device)); // IsOpen() says so
    }
    ~Sim() {
        m_link.CloseLink();
        m_process.terminate();
        m_process.waitForFinished(kWaitMs);
    }
    bool IsOpen() const { return m_link.IsOpen(); }
    CSerialLink& Link() { return m_link; }
    QProcess& Process() { return m_process; }

    // Everything that arrives until there are at least count bytes (or the wait runs out).
    QByteArray ReceiveAtLeast(qsizetype count) {
        QByteArray bytes;
        const QDeadlineTimer deadline(kWaitMs);
        while ((bytes += m_link.ReadBytes(4096)).size() < count && !deadline.hasExpired())
            QTest::qWait(10);
        return bytes;
    }

private:
    QProcess m_process;
    QString m_device;
    CSerialLink m_link;
};

// The next line the simulator prints, after a signal asked for it.
QByteArray NextLine(QProcess& process) {
    while (!process.canReadLine() && process.waitForReadyRead(kWaitMs)) {
    }
    return process.readLine().trimmed();
}
} // namespace

class TestSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identifiedDialect();
    void plainDialect_data();
    void plainDialect();
    void storagePollsAreCounted();
    void messageStream();
    void countedStreamIsLogged();
    void helpNamesEveryOption();
};

void TestSim::identifiedDialect() {
    Sim sim({"--rate", "0", "--model", "identified", "--status", "0x80", "--body", "1234abcd"});
    QVERIFY(sim.IsOpen());

    sim.Link().WriteBytes(IdentifyRequest());
    const auto body = ParseIdentifyReply(sim.ReceiveAtLeast(kIdentifyReplyLength));
    QVERIFY(body.has_value());
    QVERIFY(*body == kBody);

    // A wrong answer and a plain request get nothing; the right answer gets the status, so the
    // status reply is all that arrives.
    Answer wrong = AnswerFor(kBody);
    wrong[0] ^= 0x01;
    sim.Link().WriteBytes(IdentifiedStatusRequest(wrong));
    sim.Link().WriteBytes(PlainWakeUp() + PlainStatusRequest());
    sim.Link().WriteBytes(IdentifiedStatusRequest(AnswerFor(kBody)));
    const QByteArray reply = sim.ReceiveAtLeast(kStatusReplyLength);
    QCOMPARE(reply.size(), kStatusReplyLength);
    QCOMPARE(ParseStatusReply(reply), std::optional<quint8>(0x80));
}

void TestSim::plainDialect_data() {
    QTest::addColumn<QString>("model");
    QTest::newRow("plain") << "plain";
    QTest::newRow("storage") << "storage";
}

void TestSim::plainDialect() {
    QFETCH(QString, model);
    Sim sim({"--rate", "0", "--model", model, "--status", "1"});
    QVERIFY(sim.IsOpen());
    // The identify request gets no reply: the first thing back is the plain status reply.
    sim.Link().WriteBytes(IdentifyRequest());
    sim.Link().WriteBytes(PlainWakeUp());
    sim.Link().WriteBytes(PlainStatusRequest());
    const QByteArray reply = sim.ReceiveAtLeast(kStatusReplyLength);
    QCOMPARE(reply.size(), kStatusReplyLength);
    QCOMPARE(ParseStatusReply(reply), std::optional<quint8>(0x01));
}

void TestSim::storagePollsAreCounted() {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("polls.txt"));
    Sim sim({"--rate", "0", "--model", "storage", "--report-polls", report});
    QVERIFY(sim.IsOpen());
    for (int i = 0; i < 5; ++i)
        sim.Link().WriteBytes(StoragePoll());
    sim.Link().WriteBytes("$");
    const auto askForCount = [&] {
        // Never pid 0: that would signal this process's whole group.
        if (const qint64 pid = sim.Process().processId(); pid > 0)
            ::kill(pid_t(pid), SIGUSR1);
        return NextLine(sim.Process());
    };
    // Asked until all five polls are in; the lone '$' is half a poll.
    QTRY_COMPARE_WITH_TIMEOUT(askForCount(), QByteArray("polls 5"), kWaitMs);
    QCOMPARE(TestSupport::ReadFile(report), QByteArray("polls 5\n"));
    sim.Link().WriteBytes("$");
    QTRY_COMPARE_WITH_TIMEOUT(askForCount(), QByteArray("polls 6"), kWaitMs);
    sim.Process().terminate();
    QVERIFY(sim.Process().waitForFinished(kWaitMs));
    QCOMPARE(sim.Process().exitCode(), 0);
    QCOMPARE(sim.Process().readAll().trimmed(), QByteArray("polls 6"));
    QCOMPARE(TestSupport::ReadFile(report), QByteArray("polls 6\n"));
}

void TestSim::messageStream() {
    Sim sim({"--rate", "60000", "--chunk", "random"});
    QVERIFY(sim.IsOpen());
    LineAssembler assembler;
    QList<QByteArray> records;
    QTRY_VERIFY_WITH_TIMEOUT((records += assembler.Feed(sim.Link().ReadBytes(512))).size() >= 100, kWaitMs);

    // At power-on a banner and the name of every mailbox.
    QVERIFY(records[0].sliced(2).startsWith("!!"));
    for (int mailbox = 1; mailbox <= 7; ++mailbox) {
        const QByteArray& naming = records[mailbox];
        QCOMPARE(int(naming[0]), mailbox);
        QVERIFY2(QRegularExpression(QStringLiteral("^\n######[^#]+######$"))
                     .match(Gbk::ToUnicode(naming.sliced(1)))
                     .hasMatch(),
                 naming.constData());
    }
    // Then freight offers for all mailboxes, each ending in a phone number of 7 to 12 digits.
    const QRegularExpression phone(QStringLiteral("[^0-9-]([0-9-]+)$"));
    QSet<int> mailboxes;
    int offers = 0;
    for (const QByteArray& record : records.sliced(8)) {
        QVERIFY(record[0] >= 1 && record[0] <= 7);
        QCOMPARE(record[1], '\n');
        mailboxes.insert(record[0]);
        const QString text = Gbk::ToUnicode(record.sliced(2));
        QCOMPARE(Gbk::FromUnicode(text), record.sliced(2)); // well-formed GBK
        if (text.startsWith(QLatin1String("!!")) || text.startsWith(QLatin1String("######")))
            continue;
        ++offers;
        const qsizetype digits = phone.match(text).captured(1).remove(QLatin1Char('-')).size();
        QVERIFY2(digits >= 7 && digits <= 12, qPrintable(text));
    }
    QVERIFY(offers > 50);
    QCOMPARE(mailboxes.size(), 7);
}

// With --count the stream ends after that many records; --log holds every byte the line carried.
void TestSim::countedStreamIsLogged() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sent.bin"));
    Sim sim({"--rate", "60000", "--count", "40", "--chunk", "random", "--log", log});
    QVERIFY(sim.IsOpen());
    LineAssembler assembler;
    QList<QByteArray> records;
    QByteArray received;
    const auto receive = [&] {
        const QByteArray bytes = sim.Link().ReadBytes(4096);
        received += bytes;
        records += assembler.Feed(bytes);
        return records.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(receive() >= 48, kWaitMs);
    QTest::qWait(300);
    receive();
    QCOMPARE(records.size(), 48); // 8 at power-on
    QCOMPARE(TestSupport::ReadFile(log), received);
}

void TestSim::helpNamesEveryOption() {
    QProcess sim;
    sim.start(QStringLiteral(PELORIN_SIM_EXE), {QStringLiteral("--help")});
    QVERIFY(sim.waitForFinished(kWaitMs));
    QCOMPARE(sim.exitCode(), 0);
    const QByteArray help = sim.readAllStandardOutput();
    for (const char* option : {"--device", "--rate", "--replay", "--chunk", "--noise", "--model", "--status",
                               "--report-polls", "--count", "--log", "--help"})
        QVERIFY2(help.contains(option), option);
}

QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
