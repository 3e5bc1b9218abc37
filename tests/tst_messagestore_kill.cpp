#include "base/Clock.h"
#include "pipeline/MessageStore.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace MessageStoreFormat;

// A process killed with SIGKILL while it rewrites a large data.dat leaves a file that decodes
// whole: the old one or the new one, never a part of either.
class TestMessageStoreKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesAWholeStore();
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
        QProcess writer;
        writer.start(QStringLiteral(PELORIN_STORE_WRITER_EXE), {path});
        QVERIFY(writer.waitForStarted(60'000));
        QVERIFY(writer.waitForReadyRead(120'000));
        QVERIFY(writer.readLine().startsWith("ready"));
        QTest::qWait(int(random.bounded(50, 1500)));
        writer.kill();
        QVERIFY(writer.waitForFinished(60'000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        const int written = writer.readAllStandardOutput().count('\n');

        const QByteArray stored = TestSupport::ReadFile(path);
        QVERIFY2(DecodesWhole(stored, &count), qPrintable(QStringLiteral("round %1").arg(round)));
        // The store holds every message the writer reported, and at most the one it was writing.
        QVERIFY(count >= previousCount + written);
        QVERIFY(count <= previousCount + written + 1);
        QVERIFY(stored.endsWith(original));
        killedWhileWriting += count == previousCount + written;
        previousCount = count;
    }
    qInfo("killed before a write was complete in %d of 6 rounds", killedWhileWriting);
}

QTEST_GUILESS_MAIN(TestMessageStoreKill)
#include "tst_messagestore_kill.moc"
