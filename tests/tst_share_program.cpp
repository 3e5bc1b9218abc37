// SPDX-License-Identifier: GPL-3.0-or-later
// The program shares what its receiver sends: through a broker that is killed and restarted,
// and across a program killed with kill -9, a persistent subscriber sees every message once
// (by seq), and the last will tells the feed is offline. A remote desk keeps the same records.
#include "base/ConfigFile.h"
#include "base/Gbk.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"
#include "support/MosquittoBroker.h"
#include "support/PtyMaster.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

namespace {
constexpr int kWaitMs = 60000;

// Waits until count() is target. A loaded machine makes the desks slow, not wrong: the wait goes
// on while the count still moves and gives up kWaitMs after it last did (a reconnection's
// back-off, at most 30 s, fits in that).
bool CountReaches(const std::function<qsizetype()>& count, qsizetype target) {
    qsizetype seen = -1;
    QDeadlineTimer still(kWaitMs);
    for (;;) {
        const qsizetype now = count();
        if (now == target)
            return true;
        if (now != seen) {
            seen = now;
            still.setRemainingTime(kWaitMs);
        } else if (still.hasExpired()) {
            qWarning() << "the count stayed at" << now << "of" << target;
            return false;
        }
        QTest::qWait(50);
    }
}

class Program {
public:
    // A publishing desk on the receiver line device.
    Program(const QString& dataDir, const QString& device, const QString& url, const QString& feed)
        : Program({"--data-dir", dataDir, "--device", device, "--no-splash", "--share", url, "--feed", feed}) {}
    // A desk started with these options; what it logs is kept (Said()).
    explicit Program(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PELORIN_MESSAGEBOX", "stderr");
        m_process.setProcessEnvironment(env);
        m_process.start(PELORIN_EXE, arguments);
    }
    // Whether the program logged the text (a remote desk: "subscribed to feed").
    bool Said(const QByteArray& text) { return Log().contains(text); }
    // All it logged so far.
    const QByteArray& Log() {
        m_log += m_process.readAllStandardError();
        return m_log;
    }
    ~Program() { Kill(); }
    qint64 Pid() const { return m_process.processId(); }
    void Kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill(); // SIGKILL: nothing of the program's own exit runs
        m_process.waitForFinished();
    }
    bool Stop() {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(kWaitMs) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

struct Sent {
    int mailbox;
    QString text;
};

QJsonObject Payload(const QByteArray& line) {
    return QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).object();
}

// The message payloads a subscriber printed, each seq once (the first), by seq.
QMap<qint64, QJsonObject> BySeq(const QList<QByteArray>& lines) {
    QMap<qint64, QJsonObject> out;
    for (const QByteArray& line : lines)
        if (line.contains("/message/")) {
            const QJsonObject o = Payload(line);
            if (!out.contains(o.value("seq").toInteger()))
                out.insert(o.value("seq").toInteger(), o);
        }
    return out;
}

qsizetype StoredCount(const QString& dir) {
    return MessageStoreFormat::Decode(StoreJournal::ReadStoreImage(dir + "/data.dat").bytes.value_or(QByteArray()))
        .size();
}

class Desk {
public:
    Desk() {
        Settings settings;
        settings.Mailbox(1).name = Gbk::FromUnicode(u"货运");
        settings.Mailbox(2).name = Gbk::FromUnicode(u"车源");
        settings.Mailbox(3).name = Gbk::FromUnicode(u"专线");
        settings.Mailbox(1).shown = settings.Mailbox(3).shown = true;
        m_ok = ConfigFile::Save(m_dir.filePath("config.ini"), settings);
    }
    bool Ok() const { return m_ok; }
    QString Path() const { return m_dir.path(); }
    PtyMaster& Pty() { return m_pty; }
    // Sends n messages through the receiver line and waits until they are stored.
    bool Send(int n) {
        QByteArray wire;
        for (int i = 0; i < n; ++i) {
            const int mailbox = 1 + m_sent.size() % 3;
            const QString text = QStringLiteral("南京到上海 第%1条 13812345678").arg(m_sent.size() + 1);
            m_sent.append({mailbox, text});
            wire += char(mailbox) + QByteArray("\n") + Gbk::FromUnicode(text) + "\r\n";
        }
        return m_pty.Write(wire) && CountReaches([&] { return StoredCount(Path()); }, m_sent.size());
    }
    const QList<Sent>& Messages() const { return m_sent; }

private:
    QTemporaryDir m_dir;
    PtyMaster m_pty;
    QList<Sent> m_sent;
    bool m_ok = false;
};
// A broker, a publishing desk on its receiver line and a remote desk taking its feed "relay".
struct TwoDesks {
    MosquittoBroker broker;
    Desk desk;
    QTemporaryDir remoteDir;
    std::unique_ptr<Program> remote;
    std::unique_ptr<Program> publisher;

    bool Start() {
        if (!broker.Start() || !desk.Ok() || !StartRemote())
            return false;
        publisher = std::make_unique<Program>(desk.Path(), desk.Pty().Path(), broker.Url(), "relay");
        return QTest::qWaitFor([&] { return ProcessHoldsOpen(publisher->Pid(), desk.Pty().Path()); }, kWaitMs);
    }
    // Started; true once the broker has its subscription.
    bool StartRemote() {
        remote = std::make_unique<Program>(
            QStringList{"--data-dir", remoteDir.path(), "--no-splash", "--remote", broker.Url(), "--feed", "relay"});
        return QTest::qWaitFor([&] { return remote->Said("subscribed to feed relay"); }, kWaitMs);
    }
    qsizetype RemoteCount() const { return StoredCount(remoteDir.path()); }
    // Waits until the remote desk stores n records; if it does not, what each part logged.
    bool RemoteReaches(qsizetype n) {
        if (CountReaches([&] { return RemoteCount(); }, n))
            return true;
        qWarning().noquote() << "the remote desk stored" << RemoteCount() << "of" << n << "\n--- remote desk:\n"
                             << remote->Log() << "\n--- publishing desk:\n"
                             << publisher->Log() << "\n--- broker:\n"
                             << broker.Log();
        return false;
    }
    // Both desks ended the normal way; the remote desk's data.dat is the publishing desk's.
    bool StopAndCompare(qsizetype records) {
        if (!remote->Stop() || !publisher->Stop())
            return false;
        const QByteArray published = TestSupport::ReadFile(desk.Path() + "/data.dat");
        return MessageStoreFormat::Decode(published).size() == records &&
               TestSupport::ReadFile(remoteDir.filePath("data.dat")) == published;
    }
};
} // namespace

class TestShareProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 150 messages through the receiver line; the broker is killed after 50 and started again
    // after the next 50: a persistent QoS 1 subscriber sees all 150 with their mailboxes and texts.
    void brokerOutageLosesNothing() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        MosquittoSub sub(broker.Port(), "pelorin/accept/message/+", "acceptance-sub");
        QVERIFY(sub.WaitSubscribed(broker.Port()));
        Desk desk;
        QVERIFY(desk.Ok());
        Program program(desk.Path(), desk.Pty().Path(), broker.Url(), "accept");
        QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(program.Pid(), desk.Pty().Path()), kWaitMs);

        QVERIFY(desk.Send(50));
        QVERIFY(CountReaches([&] { return BySeq(sub.Lines()).size(); }, 50));
        broker.Kill();
        QVERIFY(desk.Send(50));
        QVERIFY(broker.Start());
        QVERIFY(sub.WaitSubscribed(broker.Port()));
        QVERIFY(desk.Send(50));
        QVERIFY(CountReaches([&] { return BySeq(sub.Lines()).size(); }, 150));

        const QMap<qint64, QJsonObject> received = BySeq(sub.Lines());
        QCOMPARE(received.firstKey(), 1);
        QCOMPARE(received.lastKey(), 150);
        for (qint64 seq = 1; seq <= 150; ++seq) {
            const QJsonObject& o = received[seq];
            const Sent& sent = desk.Messages()[seq - 1];
            QCOMPARE(o.value("mailbox").toInt(), sent.mailbox);
            QCOMPARE(o.value("text").toString(), sent.text);
            QCOMPARE(o.value("number").toInteger(), seq);
            QCOMPARE(o.value("feed").toString(), "accept");
        }
        QVERIFY(program.Stop());
    }

    // Messages still in the outbox when the program is killed with kill -9 go out after its
    // restart, and the numbering goes on; the broker's last will turns the status offline.
    void killedProgramRepublishesAndGoesOffline() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        MosquittoSub messages(broker.Port(), "pelorin/k9/message/+", "k9-sub");
        QVERIFY(messages.WaitSubscribed(broker.Port()));
        Desk desk;
        QVERIFY(desk.Ok());
        {
            Program program(desk.Path(), desk.Pty().Path(), broker.Url(), "k9");
            QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(program.Pid(), desk.Pty().Path()), kWaitMs);
            QVERIFY(desk.Send(1));
            QVERIFY(CountReaches([&] { return BySeq(messages.Lines()).size(); }, 1));
            broker.Kill();
            QVERIFY(desk.Send(10)); // stored, and waiting in the outbox
            program.Kill();
        }
        QVERIFY(broker.Start());
        MosquittoSub status(broker.Port(), "pelorin/k9/status");
        QVERIFY(status.WaitSubscribed(broker.Port()));
        QVERIFY(messages.WaitSubscribed(broker.Port()));
        Program again(desk.Path(), desk.Pty().Path(), broker.Url(), "k9");
        QVERIFY(CountReaches([&] { return BySeq(messages.Lines()).size(); }, 11));
        QTRY_VERIFY_WITH_TIMEOUT(!status.Lines().isEmpty() && status.Lines().last().contains("\"state\":\"online\""),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(again.Pid(), desk.Pty().Path()), kWaitMs);
        QVERIFY(desk.Send(1));
        QVERIFY(CountReaches([&] { return BySeq(messages.Lines()).size(); }, 12));
        QCOMPARE(BySeq(messages.Lines()).lastKey(), 12);
        QCOMPARE(BySeq(messages.Lines()).value(12).value("text").toString(), desk.Messages().last().text);

        again.Kill();
        QTRY_VERIFY_WITH_TIMEOUT(status.Lines().last().contains("\"state\":\"offline\""), kWaitMs);
    }

    // A remote desk keeps the publishing desk's records: 100 through the receiver line, then 30
    // more while the remote desk is off, which it catches up with after its restart. After both
    // exit, its data.dat is the publishing desk's, byte for byte: same records, same order,
    // none twice.
    void remoteDeskKeepsTheSameRecords() {
        TwoDesks desks;
        QVERIFY(desks.Start());
        QVERIFY(desks.desk.Send(100));
        QVERIFY(desks.RemoteReaches(100));
        QVERIFY(desks.remote->Stop());
        QVERIFY(desks.desk.Send(30));
        QVERIFY(desks.StartRemote());
        QVERIFY(desks.RemoteReaches(130));
        QVERIFY(desks.StopAndCompare(130));
    }

    // The broker killed and started again in the middle of the stream: the remote desk misses
    // nothing and stores nothing twice. It is killed once the first messages have arrived: a
    // broker killed with SIGKILL may lose a message it acknowledged and had not saved yet, which
    // no desk can know of.
    void remoteDeskThroughABrokerRestart() {
        TwoDesks desks;
        QVERIFY(desks.Start());
        QVERIFY(desks.desk.Send(40));
        QVERIFY(desks.RemoteReaches(40));
        desks.broker.Kill();
        QVERIFY(desks.desk.Send(40));
        QVERIFY(desks.broker.Start());
        QVERIFY(desks.desk.Send(40));
        QVERIFY(desks.RemoteReaches(120));
        QVERIFY(desks.StopAndCompare(120));
    }
};

QTEST_GUILESS_MAIN(TestShareProgram)
#include "tst_share_program.moc"
