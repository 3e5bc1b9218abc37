// The message store on a 30-day store of 600,000 messages (about 70 MB), generated at run time:
// StoreRecord against one sequential write of the same bytes, PurgeOldMessages and the parse of
// ReloadToday against one sequential read.
#include "base/Gbk.h"
#include "pipeline/MessageStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int kDays = 30;
constexpr int kPerDay = 20'000;
constexpr std::array<bool, 7> kShown{true, true, false, true, true, true, true};

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QString scratch;
    qint64 size = 0;
};

Fixture& Store() {
    static Fixture fixture = [] {
        Fixture f;
        f.path = f.dir.filePath("data.dat");
        f.scratch = f.dir.filePath("sequential.dat");
        const QList<QByteArray> places = {Gbk::FromUnicode(u"杭州"), Gbk::FromUnicode(u"上海"),
                                          Gbk::FromUnicode(u"广州"), Gbk::FromUnicode(u"成都"),
                                          Gbk::FromUnicode(u"郑州"), Gbk::FromUnicode(u"乌鲁木齐")};
        const QList<QByteArray> goods = {
            Gbk::FromUnicode(u"有货二十吨，求九米六高栏车，"), Gbk::FromUnicode(u"急需冷藏车一辆，价格面议，"),
            Gbk::FromUnicode(u"回程车找货，十七米五平板，"), Gbk::FromUnicode(u"钢材三十吨，今天装车，")};
        const QByteArray to = Gbk::FromUnicode(u"到"), tel = Gbk::FromUnicode(u"电话");
        QRandomGenerator random(20040315);
        QByteArray stored;
        stored.reserve(75'000'000);
        const QDateTime now = QDateTime::currentDateTime();
        qint64 number = kDays * kPerDay;
        for (int day = 0; day < kDays; ++day) {
            const QDate date = now.date().addDays(-day);
            for (int i = 0; i < kPerDay; ++i, --number) {
                const int second = 86399 - i * 86400 / kPerDay;
                QByteArray text = places[random.bounded(places.size())] + to + places[random.bounded(places.size())] +
                                  goods[random.bounded(goods.size())] + tel + "1" +
                                  QByteArray::number(random.bounded(300000000, 999999999)) + "0";
                if (random.bounded(3) == 0)
                    text += Gbk::FromUnicode(u"，或0571-") + QByteArray::number(random.bounded(80000000, 89999999));
                const int mailbox = 1 + random.bounded(7);
                stored += MessageStoreFormat::EncodeRecord(mailbox, random.bounded(20) == 0, number % 100000,
                                                           "box" + QByteArray::number(mailbox), text,
                                                           QDateTime(date, QTime(0, 0).addSecs(second)));
            }
        }
        QFile file(f.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
            qFatal("cannot write the generated store");
        f.size = stored.size();
        return f;
    }();
    return fixture;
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
    Fixture& f = Store();
    MessageStore store(f.path);
    store.PurgeOldMessages(31); // loads the image, as at start-up
    qint64 number = 1;
    for (auto _ : state) {
        if (!store.StoreRecord(1, "box1", "benchmark message 13800001111", ++number, false))
            state.SkipWithError("store failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_SequentialWrite(benchmark::State& state) {
    Fixture& f = Store();
    const QByteArray bytes(f.size, 'x');
    for (auto _ : state)
        WriteSequential(f.scratch, bytes, state.range(0) != 0);
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_SequentialRead(benchmark::State& state) {
    Fixture& f = Store();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

// The start-up purge: read the whole store and walk it; with a retention of 30 days every
// message stays, so every record is parsed and nothing is written.
void BM_PurgeOldMessages(benchmark::State& state) {
    Fixture& f = Store();
    for (auto _ : state) {
        MessageStore store(f.path);
        if (!store.PurgeOldMessages(30))
            state.SkipWithError("purge failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

// The reload after a lamp click: the image is in memory, today's 20,000 messages are parsed.
void BM_ReloadTodayParse(benchmark::State& state) {
    Fixture& f = Store();
    MessageStore store(f.path);
    store.PurgeOldMessages(31);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ReloadToday(kShown));
}

// The reload at start-up in a fresh store: the whole file is read, today's run parsed.
void BM_ReloadTodayFromFile(benchmark::State& state) {
    Fixture& f = Store();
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

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("generated store: %.1f MB, %d messages\n", Store().size / 1e6, kDays * kPerDay);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto ratio = [&](const char* what, const char* a, const char* b) {
        const auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x != reporter.times.end() && y != reporter.times.end() && y->second > 0)
            std::printf("%-58s %6.2f\n", what, x->second / y->second);
    };
    std::printf("\nratios (time / time of the baseline):\n");
    ratio("StoreRecord / sequential write", "BM_StoreRecord/iterations:8", "BM_SequentialWrite/0/iterations:8");
    ratio("StoreRecord / sequential write + fsync", "BM_StoreRecord/iterations:8", "BM_SequentialWrite/1/iterations:8");
    ratio("PurgeOldMessages (read + walk all) / sequential read", "BM_PurgeOldMessages/iterations:8",
          "BM_SequentialRead/iterations:8");
    ratio("ReloadToday parse (image in memory) / sequential read", "BM_ReloadTodayParse/iterations:20",
          "BM_SequentialRead/iterations:8");
    ratio("ReloadToday from the file (read + parse) / sequential read", "BM_ReloadTodayFromFile/iterations:8",
          "BM_SequentialRead/iterations:8");
    return 0;
}
