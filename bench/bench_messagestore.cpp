// SPDX-License-Identifier: GPL-3.0-or-later
// The message store on a 30-day store of 600,000 messages (about 70 MB), generated at run time:
// the window thread's time per stored message and the bytes a burst of messages writes, beside
// one sequential write of the store; PurgeOldMessages and ReloadToday against one sequential read.
#include "BenchSupport.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

using BenchSupport::Store;
constexpr std::array<bool, kMailboxCount> kShown{true, true, false, true, true, true, true};

QString ScratchPath() {
    return Store().dir.filePath("sequential.dat");
}

// A copy of the generated store to write into, so that the shared one stays as generated.
QString CopyOfStore(const QString& name) {
    QDir(Store().dir.path()).mkpath(name);
    const QString path = Store().dir.filePath(name + "/data.dat");
    QFile::remove(path);
    QFile::remove(StoreJournal::PathFor(path));
    if (!QFile::copy(Store().path, path))
        qFatal("cannot copy the store");
    return path;
}

// The bytes this process has caused to be written to the disk so far.
qint64 BytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    return -1;
}

double g_burstBytesPerMessage = -1;

void WriteSequential(const QString& path, QByteArrayView bytes, bool sync) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        qFatal("sequential write failed");
    file.flush();
    if (sync)
        ::fsync(file.handle());
}

// The time the window thread spends on one message: it is put in front of the image in memory
// and handed to the writer, whose thread journals it meanwhile.
void BM_StoreRecord(benchmark::State& state) {
    MessageStore store(CopyOfStore("store"));
    if (!store.PurgeOldMessages(31)) // loads the image, as at start-up
        state.SkipWithError("load failed");
    qint64 number = 1;
    qint64 slowest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        store.StoreRecord(1, "box1", "benchmark message 13800001111", ++number, false);
        slowest = qMax(slowest, timer.nsecsElapsed());
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    if (!store.Close())
        state.SkipWithError("store failed");
}

// A burst of 600 messages and the exit that follows: every byte the process writes, the journal
// and data.dat together, per message.
void BM_BurstOf600(benchmark::State& state) {
    for (auto _ : state) {
        MessageStore store(CopyOfStore("burst"));
        if (!store.PurgeOldMessages(31))
            state.SkipWithError("load failed");
        const qint64 before = BytesWritten();
        for (int i = 1; i <= 600; ++i)
            store.StoreRecord(1 + i % 7, "box1", "a burst of messages 13800001111", i, false);
        if (!store.Close())
            state.SkipWithError("store failed");
        g_burstBytesPerMessage = double(BytesWritten() - before) / 600;
    }
}

void BM_SequentialWrite(benchmark::State& state) {
    const auto& f = Store();
    const QByteArray bytes(f.stored.size(), 'x');
    for (auto _ : state)
        WriteSequential(ScratchPath(), bytes, state.range(0) != 0);
    state.SetBytesProcessed(state.iterations() * f.stored.size());
}

void BM_SequentialRead(benchmark::State& state) {
    const auto& f = Store();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * f.stored.size());
}

// The start-up in a fresh store: the purge reads the whole store and walks it, the reload takes
// today's messages from the image.
void BM_PurgeThenReload(benchmark::State& state) {
    const auto& f = Store();
    for (auto _ : state) {
        MessageStore store(f.path);
        if (!store.PurgeOldMessages(30))
            state.SkipWithError("purge failed");
        benchmark::DoNotOptimize(store.ReloadToday(kShown));
    }
}

// The start-up purge: read the whole store and walk it; with a retention of 30 days every
// message stays, so every record is parsed and nothing is written.
void BM_PurgeOldMessages(benchmark::State& state) {
    const auto& f = Store();
    for (auto _ : state) {
        MessageStore store(f.path);
        if (!store.PurgeOldMessages(30))
            state.SkipWithError("purge failed");
    }
    state.SetBytesProcessed(state.iterations() * f.stored.size());
}

// The purge's walk alone over the store in memory: every record found and its date judged.
void BM_PurgeWalk(benchmark::State& state) {
    const auto& f = Store();
    const MessageStoreFormat::PurgeRule rule(QDate::currentDate(), 30);
    for (auto _ : state) {
        qsizetype pos = 0, kept = 0;
        while (const auto span = MessageStoreFormat::NextRecord(f.stored, pos)) {
            kept += rule.Keeps(span->year, span->month, span->day);
            pos = span->end + 1;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetBytesProcessed(state.iterations() * f.stored.size());
}

// The reload after a lamp click: the image is in memory, today's 20,000 messages are parsed.
void BM_ReloadTodayParse(benchmark::State& state) {
    const auto& f = Store();
    MessageStore store(f.path);
    if (!store.PurgeOldMessages(31))
        state.SkipWithError("load failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ReloadToday(kShown));
}

// The reload at start-up in a fresh store: the whole file is read, today's run parsed.
void BM_ReloadTodayFromFile(benchmark::State& state) {
    const auto& f = Store();
    for (auto _ : state) {
        MessageStore store(f.path);
        benchmark::DoNotOptimize(store.ReloadToday(kShown));
    }
}

BENCHMARK(BM_StoreRecord)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_BurstOf600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SequentialWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PurgeOldMessages)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PurgeWalk)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PurgeThenReload)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ReloadTodayParse)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReloadTodayFromFile)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Store();
    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    reporter.PrintRatio("StoreRecord (window thread) / sequential write", "BM_StoreRecord/iterations:600",
                        "BM_SequentialWrite/0/iterations:8");
    if (const auto t = reporter.times.find("BM_StoreRecord/iterations:600"); t != reporter.times.end())
        std::printf("%-58s %6.3f ms (target <= 2 ms)\n", "StoreRecord window-thread time per message", t->second);
    if (g_burstBytesPerMessage >= 0) {
        const double storeSize = double(Store().stored.size());
        std::printf("%-58s %6.0f bytes\n", "bytes written per message, burst of 600 + exit", g_burstBytesPerMessage);
        std::printf("%-58s %6.4f\n", "bytes written per message / one sequential write",
                    g_burstBytesPerMessage / storeSize);
        std::printf("%-58s %6.2f\n", "the whole burst / one sequential write",
                    600 * g_burstBytesPerMessage / storeSize);
    }
    reporter.PrintRatio("PurgeOldMessages + ReloadToday / sequential read (target <= 1.5)",
                        "BM_PurgeThenReload/iterations:8", "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("PurgeOldMessages (read + walk all) / sequential read", "BM_PurgeOldMessages/iterations:8",
                        "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("the purge's walk alone (image in memory) / sequential read", "BM_PurgeWalk/iterations:8",
                        "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("ReloadToday parse (image in memory) / sequential read", "BM_ReloadTodayParse/iterations:20",
                        "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("ReloadToday from the file (read + parse) / sequential read",
                        "BM_ReloadTodayFromFile/iterations:8", "BM_SequentialRead/iterations:8");
    return 0;
}
