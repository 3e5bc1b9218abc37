// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace MessageStoreFormat;

// A process killed with SIGKILL while it rewrites a large data.dat leaves a file that decodes
// whole: the old one or the new one, never a part of either. Killed while it journals messages,
// rewrites data.dat or empties the journal, it loses no message that was safe: the next start
// puts each of them into data.dat exactly once, in order.
class TestMessageStoreKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesAWholeStore();
    void killedWhileJournalingLosesNothing();
};

namespace {
// Every byte of the store belongs to a record.
bool DecodesWhole(const QByteArray& stored, qsizetype* count) {
    const QList<Message> messages = Decode(stored);
    qsizetype expected = 0;
    for (const Message& m : messages) {
        if (m.begin != expected)
            return false;
        expected = m.end;
    }
    *count = messages.size();
    return expected == stored.size();
}

// Runs the writer on the store, kills it with SIGKILL after waitMs once it is ready, and gives
// back what it printed after "ready": the numbers of the messages it reported.
std::optional<QByteArray> RunAndKill(const QStringList& arguments, int waitMs) {
    QProcess writer;
    writer.start(QStringLiteral(PELORIN_STORE_WRITER_EXE), arguments);
    if (!writer.waitForStarted(60'000) || !writer.waitForReadyRead(120'000) || !writer.readLine().startsWith("ready"))
        return std::nullopt;
    QTest::qWait(waitMs);
    writer.kill();
    if (!writer.waitForFinished(60'000) || writer.exitStatus() != QProcess::CrashExit)
        return std::nullopt;
    return writer.readAllStandardOutput();
}
} // namespace

void TestMessageStoreKill::killedWriterLeavesAWholeStore() {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.dat");

    // About 55 MB of today's messages.
    QByteArray block;
    const QDateTime now = Clock::Now();
    for (int i = 0; i < 1000; ++i)
        block += EncodeRecord(1 + i % 7, i % 5 == 0, i, "mailbox",
                              "freight from Hangzhou to Shanghai, call 13812345678 "
                              "or 0571-88886666 before noon, twelve tons",
                              now);
    const QByteArray original = block.repeated(qsizetype(55'000'000 / block.size()) + 1);
    QVERIFY(original.size() >= 50'000'000);
    QVERIFY(TestSupport::WriteFile(path, original));
    qsizetype count = 0;
    QVERIFY(DecodesWhole(original, &count));
    qsizetype previousCount = count;

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    int killedWhileWriting = 0;
    for (int round = 0; round < 6; ++round) {
        const std::optional<QByteArray> output = RunAndKill({path}, int(random.bounded(50, 1500)));
        QVERIFY(output);
        const int written = output->count('\n');

        const QByteArray stored = TestSupport::ReadFile(path);
        qsizetype inFile = 0;
        QVERIFY2(DecodesWhole(stored, &inFile), qPrintable(QStringLiteral("round %1").arg(round)));
        // The message being written when the kill came may be in the journal only.
        const QByteArray image = StoreJournal::ReadStoreImage(path).bytes.value_or(QByteArray());
        QVERIFY(DecodesWhole(image, &count));
        // The store holds every message the writer reported, and at most the one it was writing.
        QVERIFY(count >= previousCount + written);
        QVERIFY(count <= previousCount + written + 1);
        QVERIFY(stored.endsWith(original));
        killedWhileWriting += count == previousCount + written;
        previousCount = count;
    }
    qInfo("killed before a write was complete in %d of 6 rounds", killedWhileWriting);
}

void TestMessageStoreKill::killedWhileJournalingLosesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.dat");
    QByteArray previous;
    const QDateTime now = Clock::Now();
    for (int i = 0; i < 20'000; ++i)
        previous += EncodeRecord(1 + i % 7, false, i, "mailbox", "freight from Hangzhou to Shanghai 13812345678", now);
    QVERIFY(TestSupport::WriteFile(path, previous));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < 8; ++round) {
        const QString where = QStringLiteral("round %1").arg(round);
        const std::optional<QByteArray> output =
            RunAndKill({path, QStringLiteral("--journal")}, int(random.bounded(20, 1500)));
        QVERIFY(output);
        const QList<QByteArray> lines = output->split('\n');
        const qint64 safe = lines.size() >= 2 ? lines[lines.size() - 2].toLongLong() : 0;

        qsizetype count = 0;
        QVERIFY2(DecodesWhole(TestSupport::ReadFile(path), &count), qPrintable(where));
        {
            // The next start replays the journal into data.dat before anything reads it.
            MessageStore store(path);
            QVERIFY(store.PurgeOldMessages(31));
        }
        const QByteArray stored = TestSupport::ReadFile(path);
        QVERIFY2(DecodesWhole(stored, &count), qPrintable(where));
        QCOMPARE(QFileInfo(StoreJournal::PathFor(path)).size(), 0);
        QVERIFY2(stored.endsWith(previous), qPrintable(where));
        // The round's messages in front, newest first, each once: 1 up to at least the last safe one.
        const QList<Message> added = Decode(QByteArrayView(stored).first(stored.size() - previous.size()));
        QVERIFY2(added.size() >= safe, qPrintable(where + QStringLiteral(": %1 of %2").arg(added.size()).arg(safe)));
        for (qsizetype i = 0; i < added.size(); ++i)
            QCOMPARE(added[i].number.toLongLong(), qint64(added.size() - i));
        qInfo("%s: %lld safe when killed, %lld in data.dat", qPrintable(where), safe, qint64(added.size()));
        previous = stored;
    }
}

QTEST_GUILESS_MAIN(TestMessageStoreKill)
#include "tst_messagestore_kill.moc"
