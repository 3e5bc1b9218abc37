// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineAssembler.h"
#include "link/StatusQuery.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace ReceiverProtocol;

namespace {
// Body number the fake receiver reports in its identify reply and expects back, through AnswerFor,
// in the identified status request; the expected model text "0a1b2c3d" is these four bytes in hex.
const BodyNumber kBody = {0x0a, 0x1b, 0x2c, 0x3d};

// How the receiver on the other end behaves.
struct Receiver {
    bool identified = false;  // answers the identify and the identified status request
    bool plain = false;       // answers the plain status request
    QByteArray identifyReply; // instead of the right one
    // Counted across identified and plain status requests together: with 1, the very first status
    // request of either kind gets nothing and the second is answered.
    int statusIgnored = 0;    // status requests that get no reply, from the first on
    int delayMs = 0;          // from a request to its reply
    // The rows show how the status byte is read: 0x02 and 0x80 give "工作正常", 0x01 gives "已经停机".
    quint8 status = 0x02;
};

// A receiver on a line whose clock the test moves on: bytes become waiting when their time has come.
class FakeLine : public QueryPort {
public:
    // The receiver is copied, so changing the test's Receiver afterwards does not affect this
    // line.
    explicit FakeLine(const Receiver& receiver) : m_receiver(receiver) {}

    // Milliseconds on the fake clock; RunQuery sets and advances it, and only bytes due at or
    // before it can be read.
    qint64 now = 0;
    // One entry per write, stamped with the clock at that moment, e.g. "500 identify" or "4600
    // plain status".
    QStringList writes; // "time request"

    // Adds bytes that become readable once the clock reaches at; tests use it for records or stray
    // replies besides the receiver's own replies.
    void Arrive(qint64 at, const QByteArray& bytes) {
        // Kept in time order; bytes due at the same time keep the order they were given in.
        const auto later =
            std::find_if(m_incoming.begin(), m_incoming.end(), [at](const auto& i) { return i.first > at; });
        // find_if stops at the first entry strictly later, so bytes for an equal time go behind
        // those already queued for it.
        m_incoming.insert(later, {at, bytes});
    }

    // Requests are recognised by exact byte comparison. An identified status request built from
    // any answer other than AnswerFor(kBody), or any unknown bytes, is only logged in hex, so a
    // wrong request shows up in the compared write log.
    void Write(QByteArrayView bytes) override {
        const QByteArray request = bytes.toByteArray();
        if (request == IdentifyRequest()) {
            writes << QStringLiteral("%1 identify").arg(now);
            if (m_receiver.identified)
                Reply(m_receiver.identifyReply.isEmpty() ? IdentifyReply(kBody) : m_receiver.identifyReply);
        } else if (request == IdentifiedStatusRequest(AnswerFor(kBody))) {
            writes << QStringLiteral("%1 status").arg(now);
            if (m_receiver.identified)
                ReplyStatus();
        } else if (request == PlainWakeUp()) {
            writes << QStringLiteral("%1 wake-up").arg(now);
        } else if (request == PlainStatusRequest()) {
            writes << QStringLiteral("%1 plain status").arg(now);
            if (m_receiver.plain)
                ReplyStatus();
        } else {
            writes << QStringLiteral("%1 %2").arg(now).arg(QString::fromLatin1(request.toHex(' ')));
        }
    }

    // Counts only what is due now; bytes queued for a later time are not waiting yet.
    qint64 BytesWaiting() override { return Due().size(); }

    // Takes up to maximum due bytes, then removes that many from the front of the queue, trimming
    // a partly read entry. Example: (100,"abc"),(200,"de"), clock 250, maximum 4 gives "abcd"; the
    // first entry goes and the second keeps "e" at 200.
    QByteArray Read(qint64 maximum) override {
        const QByteArray due = Due().first(qMin<qint64>(maximum, Due().size()));
        qint64 taken = due.size();
        // Due bytes are always a prefix of the queue in its time order, so eating from the front
        // removes exactly the bytes returned.
        while (taken > 0) {
            QByteArray& first = m_incoming.first().second;
            const qint64 part = qMin<qint64>(taken, first.size());
            first.remove(0, part);
            taken -= part;
            if (first.isEmpty())
                m_incoming.removeFirst();
        }
        return due;
    }

private:
    // The reply is queued delayMs after the request; with a delay of 0 it is readable at once, at
    // the request's own time.
    void Reply(const QByteArray& bytes) { Arrive(now + m_receiver.delayMs, bytes); }
    void ReplyStatus() {
        // The post-increment counts this request before the comparison: with statusIgnored 1,
        // request 0 is ignored (0 >= 1 fails) and request 1 is answered.
        if (m_statusRequests++ >= m_receiver.statusIgnored)
            Reply(StatusReply(m_receiver.status));
    }
    // Stops at the first entry after the clock; this relies on m_incoming being kept in time order
    // by Arrive.
    QByteArray Due() const {
        QByteArray due;
        for (const auto& [at, bytes] : m_incoming) {
            if (at > now)
                break;
            due += bytes;
        }
        return due;
    }

    Receiver m_receiver;
    QList<std::pair<qint64, QByteArray>> m_incoming; // in time order
    int m_statusRequests = 0;
};

// Runs the query to its end on the line's clock.
StatusQuery::Result RunQuery(FakeLine& line, bool storageModel, QByteArray* passedOn = nullptr) {
    // FirstWait sets the clock for the first step, and each Step returns the wait before the next
    // one, or nothing once the query is over. The final clock is therefore the query's end time
    // that the tests compare as endMs.
    StatusQuery query(storageModel);
    line.now = query.FirstWait();
    while (const std::optional<int> wait = query.Step(line))
        line.now += *wait;
    // Taken only after the run, so it holds every record byte that arrived while the query was
    // asking.
    if (passedOn)
        *passedOn = query.TakePassedOn();
    return query.Outcome();
}

// Expected log for identify attempts 1000 ms apart: (500, 4) gives identify at 500, 1500, 2500 and
// 3500.
QStringList IdentifyAttempts(qint64 from, int count) {
    QStringList writes;
    for (int i = 0; i < count; ++i)
        writes << QStringLiteral("%1 identify").arg(from + i * 1000);
    return writes;
}

// Each plain attempt is a wake-up with its status request 100 ms later, attempts 1100 ms apart:
// (4500, 1) gives "4500 wake-up" and "4600 plain status".
QStringList PlainAttempts(qint64 from, int count) {
    QStringList writes;
    for (int i = 0; i < count; ++i)
        writes << QStringLiteral("%1 wake-up").arg(from + i * 1100)
               << QStringLiteral("%1 plain status").arg(from + i * 1100 + 100);
    return writes;
}

// A record as the receiver line carries it: mailbox byte, newline, text, CRLF; LineAssembler
// returns it without the CRLF, as recordsMeanwhileArePassedOn expects.
QByteArray Record(int mailbox, const QByteArray& text) {
    return char(mailbox) + QByteArray("\n") + text + "\r\n";
}

// Flips the lowest bit of the last byte, so the frame keeps its length but fails its check.
QByteArray WrongCheck(QByteArray reply) {
    reply[reply.size() - 1] = char(reply.back() ^ 1);
    return reply;
}

struct Arrival {
    qint64 at;
    QByteArray bytes;
};
using Arrivals = QList<Arrival>;

// The pieces of a stream read while the receiver is asked, and what each of them is.
enum class Piece { Record, Reply, Dropped };
using Pieces = QList<std::pair<Piece, QByteArray>>;

// What the filter makes of the pieces cut into the given reads, with the rest finished.
std::pair<QByteArray, QList<QByteArray>> Filter(const QList<QByteArray>& reads) {
    // One filter takes every read in turn; replies come back from Feed while record bytes collect
    // in passedOn. Finish releases bytes held back at the end, as in the row where a trailing 0x55
    // must still reach the record.
    ReplyFrameFilter filter;
    QByteArray passedOn;
    QList<QByteArray> replies;
    for (const QByteArray& read : reads)
        replies += filter.Feed(read, passedOn);
    filter.Finish(passedOn);
    return {passedOn, replies};
}
} // namespace

// Needed so QTest data columns can hold these types.
Q_DECLARE_METATYPE(Receiver)
Q_DECLARE_METATYPE(Arrivals)
Q_DECLARE_METATYPE(Pieces)

class TestStatusQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequence_data();
    void sequence();
    void recordsMeanwhileArePassedOn();
    void repliesAreNeverPassedOn_data();
    void repliesAreNeverPassedOn();
    void filterSplitsWhateverTheReadsCut_data();
    void filterSplitsWhateverTheReadsCut();
    void runnerKeepsTheEventLoopGoing();
    void runnerAbortEndsQuietly();
};

// The rows show the query ends 500 ms after its last request: status at 1500 ends at 2000, the
// fourth plain status at 7900 ends at 8400.
void TestStatusQuery::sequence_data() {
    QTest::addColumn<Receiver>("receiver");
    QTest::addColumn<bool>("storageModel");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("statusText");

    Receiver identified;
    identified.identified = true;
    QTest::newRow("identified") << identified << false << QStringList{"500 identify", "1500 status"} << 2000 << true
                                << "0a1b2c3d"
                                << "工作正常";

    Receiver stopped = identified;
    stopped.status = 0x01;
    QTest::newRow("identified, stopped") << stopped << false << QStringList{"500 identify", "1500 status"} << 2000
                                         << true << "0a1b2c3d"
                                         << "已经停机";

    // The unanswered status makes the query start over with a new identify at 2500, and the second
    // status at 3500 is answered.
    Receiver secondTime = identified;
    secondTime.statusIgnored = 1;
    QTest::newRow("status answered at the second attempt")
        << secondTime << false << QStringList{"500 identify", "1500 status", "2500 identify", "3500 status"} << 4000
        << true << "0a1b2c3d"
        << "工作正常";

    // Without identified replies all four identify attempts go unanswered, then one plain attempt
    // at 4500 succeeds and the run ends at 5100.
    Receiver plain;
    plain.plain = true;
    QTest::newRow("plain receiver: four identify attempts, then plain")
        << plain << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 1) << 5100 << true << "非加密信息机"
        << "工作正常";

    // The receiver answers both ways, so the rejected identify reply shows up as the same fallback
    // path as a plain receiver.
    Receiver damagedCheck = plain;
    damagedCheck.identified = true;
    damagedCheck.identifyReply = IdentifyReply(kBody);
    damagedCheck.identifyReply[8] = char(damagedCheck.identifyReply[8] ^ 1);
    QTest::newRow("identify reply with a wrong check byte counts as none")
        << damagedCheck << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 1) << 5100 << true << "非加密信息机"
        << "工作正常";

    Receiver wrongType = damagedCheck;
    wrongType.identifyReply = IdentifyReply(kBody);
    // Byte 2 is replaced, leaving length and body alone, so only that field differs from a good
    // reply.
    wrongType.identifyReply[2] = char(0x92);
    QTest::newRow("identify reply of another type counts as none")
        << wrongType << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 1) << 5100 << true << "非加密信息机"
        << "工作正常";

    Receiver shortReply = damagedCheck;
    shortReply.identifyReply = IdentifyReply(kBody).first(8);
    QTest::newRow("identify reply cut short counts as none")
        << shortReply << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 1) << 5100 << true << "非加密信息机"
        << "工作正常";

    // The storage model never sends identify: it goes straight to the plain attempt at 500 and
    // ends at 1100.
    Receiver storage = plain;
    storage.status = 0x80;
    QTest::newRow("storage model: plain only")
        << storage << true << PlainAttempts(500, 1) << 1100 << true << "存储信息机"
        << "工作正常";

    // Every reply lands 600 ms after its request and none is taken as an answer, so all four
    // identify and all four plain attempts fail.
    Receiver late = identified;
    late.delayMs = 600;
    QTest::newRow("replies later than the wait fail")
        << late << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 4) << 8400 << false << ""
        << "";

    QTest::newRow("nothing on the line") << Receiver{} << false << IdentifyAttempts(500, 4) + PlainAttempts(4500, 4)
                                         << 8400 << false << ""
                                         << "";
    QTest::newRow("nothing on the line, storage model")
        << Receiver{} << true << PlainAttempts(500, 4) << 4400 << false << ""
        << "";
}

// The write log is compared with its times, so any change to the order or spacing of requests
// fails this test.
void TestStatusQuery::sequence() {
    QFETCH(Receiver, receiver);
    QFETCH(bool, storageModel);
    QFETCH(QStringList, writes);
    QFETCH(int, endMs);
    QFETCH(bool, ok);
    QFETCH(QString, model);
    QFETCH(QString, statusText);

    FakeLine line(receiver);
    const StatusQuery::Result result = RunQuery(line, storageModel);
    QCOMPARE(line.writes, writes);
    QCOMPARE(line.now, endMs);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.modelText, model);
    QCOMPARE(result.statusText, statusText);
}

void TestStatusQuery::recordsMeanwhileArePassedOn() {
    // Records before the first request, ahead of a reply in the same read, after a reply, and
    // ones that came too late to be taken for a reply: all reach the line assembly, in order;
    // the replies do not.
    Receiver receiver;
    receiver.identified = true;
    FakeLine line(receiver);
    const QList<QByteArray> records = {Record(1, "first"), Record(2, "ahead of the reply"),
                                       Record(3, "after the reply"), Record(4, "last")};
    // Due before the first request goes out at 500.
    line.Arrive(100, records[0]);
    line.Arrive(600, records[1]);
    // A second identify reply besides the one the line itself queues at 500, glued to a record in
    // the same read.
    line.Arrive(700, IdentifyReply(kBody) + records[2]);
    // Arrives after the status request at 1500, so it lands after the status reply in the stream.
    line.Arrive(1800, records[3]);
    QByteArray passedOn;
    const StatusQuery::Result result = RunQuery(line, false, &passedOn);
    QVERIFY(result.ok);
    QCOMPARE(result.modelText, QStringLiteral("0a1b2c3d"));
    QCOMPARE(passedOn, records.join());

    LineAssembler assembler;
    QList<QByteArray> expected;
    for (const QByteArray& record : records)
        expected << record.chopped(2);
    // Shows the passed-on bytes still split into exactly the original records, with nothing of a
    // reply left between them.
    QCOMPARE(assembler.Feed(passedOn), expected);
}

void TestStatusQuery::repliesAreNeverPassedOn_data() {
    QTest::addColumn<Receiver>("receiver");
    QTest::addColumn<bool>("storageModel");
    QTest::addColumn<Arrivals>("arrivals"); // besides the receiver's replies
    QTest::addColumn<int>("endMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("passedOn");

    const QByteArray first = Record(1, "first message of the day"), second = Record(2, "second"),
                     third = Record(3, "third");
    // The same reply bytes the fake line sends, used here as stray or split frames.
    const QByteArray status = StatusReply(0x02);

    Receiver slow;
    slow.identified = slow.plain = true;
    slow.delayMs = 600;
    QTest::newRow("replies too late for their attempt, read by the next")
        << slow << false << Arrivals{{100, first}, {2700, second}, {6000, third}} << 8400 << false
        << first + second + third;

    Receiver identified;
    identified.identified = true;
    // The identify reply arrives at 800 and the status reply at 1800, so the extra reply at 1600
    // and the record at 1700 come ahead of it in one stream.
    identified.delayMs = 300;
    QTest::newRow("late identify reply during the status step, ahead of the status reply")
        << identified << false << Arrivals{{1600, IdentifyReply(kBody)}, {1700, first}} << 2000 << true << first;

    Receiver damaged;
    damaged.identified = damaged.plain = true;
    damaged.identifyReply = WrongCheck(IdentifyReply(kBody));
    QTest::newRow("damaged reply, record right behind it")
        << damaged << false << Arrivals{{600, first}} << 5100 << true << first;

    Receiver storage;
    storage.plain = true;
    storage.statusIgnored = 1;
    // Only plain attempts: the status at 600 is ignored, the reply split at byte 20 across reads
    // at 900 and 1150, and the second attempt answered at 1700, so the run ends at 2200.
    QTest::newRow("stray reply cut by a read, its rest read by the next attempt")
        << storage << true << Arrivals{{800, first}, {900, status.first(20)}, {1150, status.sliced(20)}} << 2200 << true
        << first;

    Receiver answers;
    answers.plain = true;
    // The clean storage run ends at 1100; the half-read frame costs one more step, ending at 1200.
    QTest::newRow("query ends inside a frame: one more read takes its rest")
        << answers << true << Arrivals{{1050, status.first(10)}, {1150, status.sliced(10) + second}} << 1200 << true
        << second;
    QTest::newRow("query ends inside a frame whose rest never comes")
        << answers << true << Arrivals{{1000, first}, {1050, status.first(10)}} << 1200 << true << first;
}

void TestStatusQuery::repliesAreNeverPassedOn() {
    QFETCH(Receiver, receiver);
    QFETCH(bool, storageModel);
    QFETCH(Arrivals, arrivals);
    QFETCH(int, endMs);
    QFETCH(bool, ok);
    QFETCH(QByteArray, passedOn);

    FakeLine line(receiver);
    for (const Arrival& arrival : arrivals)
        line.Arrive(arrival.at, arrival.bytes);
    QByteArray passed;
    QCOMPARE(RunQuery(line, storageModel, &passed).ok, ok);
    QCOMPARE(line.now, endMs);
    // Compared as spaced hex so a mismatch prints readable bytes.
    QCOMPARE(passed.toHex(' '), passedOn.toHex(' '));
}

void TestStatusQuery::filterSplitsWhateverTheReadsCut_data() {
    QTest::addColumn<Pieces>("pieces");

    // 'U' is 0x55, so these records contain bytes that could start a frame and the filter must not
    // take them for one.
    const QByteArray first = Record(1, "U turns"), second = Record(2, "SUN U");
    const QByteArray identify = IdentifyReply(kBody), status = StatusReply(0x80);
    QTest::newRow("records around replies") << Pieces{{Piece::Record, first},
                                                      {Piece::Reply, identify},
                                                      {Piece::Record, second},
                                                      {Piece::Reply, status},
                                                      {Piece::Record, first}};
    QTest::newRow("replies back to back")
        << Pieces{{Piece::Reply, identify}, {Piece::Reply, status}, {Piece::Reply, identify}, {Piece::Record, second}};
    QTest::newRow("damaged identify reply, record behind")
        << Pieces{{Piece::Dropped, WrongCheck(identify)}, {Piece::Record, first}, {Piece::Record, second}};
    QTest::newRow("damaged status reply, record behind")
        << Pieces{{Piece::Record, first}, {Piece::Dropped, WrongCheck(status)}, {Piece::Record, second}};
    QTest::newRow("reply that lost bytes does not take the record's start")
        << Pieces{{Piece::Dropped, status.first(25)}, {Piece::Record, first}, {Piece::Reply, identify}};
    QTest::newRow("reply one byte short, record right behind")
        << Pieces{{Piece::Dropped, status.first(32)}, {Piece::Record, first}};
    QTest::newRow("reply that lost bytes does not take the next reply")
        << Pieces{{Piece::Dropped, identify.first(6)}, {Piece::Reply, status}, {Piece::Record, first}};
    QTest::newRow("frame cut off at the end") << Pieces{{Piece::Record, first}, {Piece::Dropped, status.first(20)}};
    QTest::newRow("sync pair alone at the end") << Pieces{{Piece::Record, second}, {Piece::Dropped, "\x55\xaa"}};
    // A record ending in 0x55 must be released by Finish instead of being held as a frame start.
    QTest::newRow("0x55 at the end belongs to the record") << Pieces{{Piece::Record, "\x03\nU"}};
}

void TestStatusQuery::filterSplitsWhateverTheReadsCut() {
    QFETCH(Pieces, pieces);
    QByteArray stream, records;
    QList<QByteArray> replies;
    for (const auto& [kind, bytes] : pieces) {
        stream += bytes;
        if (kind == Piece::Record)
            records += bytes;
        else if (kind == Piece::Reply)
            replies << bytes;
    }
    const std::pair<QByteArray, QList<QByteArray>> expected{records, replies};
    // First the whole stream as one read, then one byte per read, then every split into three
    // reads.
    QCOMPARE(Filter({stream}), expected);
    QList<QByteArray> bytes;
    for (const char c : stream)
        bytes << QByteArray(1, c);
    QCOMPARE(Filter(bytes), expected);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        for (qsizetype second = cut + 1; second <= stream.size(); ++second) {
            // When second equals the stream size the third read is empty, so cuts at the very end
            // are covered too.
            const QList<QByteArray> reads{stream.first(cut), stream.sliced(cut, second - cut), stream.sliced(second)};
            if (Filter(reads) != expected)
                QFAIL(qPrintable(QStringLiteral("reads cut at %1 and %2").arg(cut).arg(second)));
        }
    }
}

void TestStatusQuery::runnerKeepsTheEventLoopGoing() {
    Receiver receiver;
    receiver.plain = true;
    FakeLine line(receiver);
    QElapsedTimer clock;
    clock.start();
    // The line's clock follows real time, so replies come as they would.
    QTimer follow;
    // Moves the fake clock with real time every 10 ms, so replies come due while the runner waits
    // on real timers.
    connect(&follow, &QTimer::timeout, [&] { line.now = clock.elapsed(); });
    follow.start(10);

    StatusQueryRunner runner(line, true);
    QSignalSpy finished(&runner, &StatusQueryRunner::Finished);
    int ticks = 0;
    QTimer other;
    // Ticks of this timer during the run prove the runner returns to the event loop instead of
    // blocking.
    connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(50);
    runner.Start();
    QVERIFY(runner.IsRunning());
    QVERIFY(finished.wait(20000));
    QVERIFY(!runner.IsRunning());
    QVERIFY(ticks > 0);
    QVERIFY(runner.Query().Outcome().ok);
    QCOMPARE(runner.Query().Outcome().modelText, QStringLiteral("存储信息机"));
}

void TestStatusQuery::runnerAbortEndsQuietly() {
    FakeLine line(Receiver{});
    StatusQueryRunner runner(line, false);
    QSignalSpy finished(&runner, &StatusQueryRunner::Finished);
    runner.Start();
    // Aborted right after Start, before any step has run.
    runner.Abort();
    QVERIFY(!runner.IsRunning());
    // Waits past StatusQuery::kSettleMs with a margin, so a request or Finished signal still due
    // after the abort would have shown up by now.
    QTest::qWait(StatusQuery::kSettleMs + 200);
    QCOMPARE(finished.count(), 0);
    QVERIFY(line.writes.isEmpty());
}

QTEST_GUILESS_MAIN(TestStatusQuery)
#include "tst_statusquery.moc"
