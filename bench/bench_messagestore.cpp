// The message store on a 30-day store of 600,000 messages (about 70 MB), generated at run time:
// StoreRecord against one sequential write of the same bytes, PurgeOldMessages and the parse of
// ReloadToday against one sequential read.
#include "BenchSupport.h"
#include "pipeline/MessageStore.h"

#include <QCoreApplication>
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

void WriteSequential(const QString& path, QByteArrayView bytes, bool sync) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        qFatal("sequential write failed");
    file.flush();
    if (sync)
        ::fsync(file.handle());
}

void BM_StoreRecord(benchmark::State& state) {
    const auto& f = Store();
    MessageStore store(f.path);
    store.PurgeOldMessages(31); // loads the image, as at start-up
    qint64 number = 1;
    for (auto _ : state) {
        if (!store.StoreRecord(1, "box1", "benchmark message 13800001111", ++number, false))
            state.SkipWithError("store failed");
    }
    state.SetBytesProcessed(state.iterations() * f.stored.size());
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

// The reload after a lamp click: the image is in memory, today's 20,000 messages are parsed.
void BM_ReloadTodayParse(benchmark::State& state) {
    const auto& f = Store();
    MessageStore store(f.path);
    store.PurgeOldMessages(31);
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

BENCHMARK(BM_StoreRecord)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SequentialWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PurgeOldMessages)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ReloadTodayParse)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReloadTodayFromFile)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Store();
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nratios (time / time of the baseline):\n");
    reporter.PrintRatio("StoreRecord / sequential write", "BM_StoreRecord/iterations:8",
                        "BM_SequentialWrite/0/iterations:8");
    reporter.PrintRatio("StoreRecord / sequential write + fsync", "BM_StoreRecord/iterations:8",
                        "BM_SequentialWrite/1/iterations:8");
    reporter.PrintRatio("PurgeOldMessages (read + walk all) / sequential read", "BM_PurgeOldMessages/iterations:8",
                        "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("ReloadToday parse (image in memory) / sequential read", "BM_ReloadTodayParse/iterations:20",
                        "BM_SequentialRead/iterations:8");
    reporter.PrintRatio("ReloadToday from the file (read + parse) / sequential read",
                        "BM_ReloadTodayFromFile/iterations:8", "BM_SequentialRead/iterations:8");
    return 0;
}
