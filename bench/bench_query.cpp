// SPDX-License-Identifier: GPL-3.0-or-later
// The message query on the generated 30-day store of 600,000 messages: one query against a
// memmem count over the same plain text and against three filtering passes over de-negated
// copies; the window thread's share of a query and the time from "开始查询" to the first screen
// of 600,000 results. (pelorin-search against grep, as whole processes: bench_program.)
#include "BenchSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "search/MessageQuery.h"
#include "search/QueryBarDlg.h"
#include "store/StoreImage.h"
#include "support/ThreePassQuery.h"
#include "widgets/MessagePane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

using BenchSupport::Store;

// Mailbox 3, 上海, today's day: the query a user types.
QueryConditions TypicalQuery() {
    return {3, Gbk::FromUnicode(u"上海"), QByteArray::number(QDate::currentDate().day()).rightJustified(2, '0')};
}

const QByteArray& PlainText() {
    static const QByteArray plain = NegatedFile::Negate(Store().stored);
    return plain;
}

void BM_Query(benchmark::State& state) {
    const QueryConditions conditions = TypicalQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQuery::Run(Store().stored, conditions).Count());
}

// The same query over the store's own image, data.dat mapped, its pages entered (as the window
// holds it after the start-up purge and after each rewrite), and for comparison with each page
// entered as the query first touches it.
void BM_QueryOverStoreImage(benchmark::State& state) {
    const auto pages = state.range(0) == 0 ? StoreImage::Pages::Entered : StoreImage::Pages::OnFirstTouch;
    const QueryConditions conditions = TypicalQuery();
    const auto open = [&] {
        return StoreImage::Open(Store().path, StoreImage::RoomFor(0), pages, AtomicFile::MissingFile::Fail, nullptr);
    };
    std::optional<StoreImage> image = open();
    if (!image)
        state.SkipWithError("cannot map the store");
    for (auto _ : state) {
        if (pages == StoreImage::Pages::OnFirstTouch) {
            state.PauseTiming();
            image = open();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(MessageQuery::Run(*image->Share().bytes, conditions).Count());
    }
}

// The floor: counting the characters in the plain text with memmem.
void BM_MemmemCount(benchmark::State& state) {
    const QByteArray needle = TypicalQuery().characters;
    const QByteArray& plain = PlainText();
    for (auto _ : state) {
        qsizetype count = 0;
        const char* at = plain.constData();
        const char* end = at + plain.size();
        while (const void* hit = memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()))) {
            ++count;
            at = static_cast<const char*>(hit) + needle.size();
        }
        benchmark::DoNotOptimize(count);
    }
}

void BM_ThreePasses(benchmark::State& state) {
    const QueryConditions c = TypicalQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreePassQuery::Query(Store().stored, c.mailbox, c.characters, c.day, false));
}

// Every stored message passes: the list of 600,000 matches and its copy for the panes.
void BM_QueryEverything(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQuery::Run(Store().stored, {}).Compacted().Count());
}

struct BarTimes {
    double windowThreadMs = 0; // the click's handler
    double firstScreenMs = 0;  // from the click to the painted first screen
};

// "开始查询" with every message passing: the window thread's time in the click, and the time until
// the first screen of 600,000 results is painted.
void BM_FirstScreenOfEverything(benchmark::State& state) {
    CQueryBarDlg bar;
    const QByteArray image = Store().stored;
    bar.SetStoreImage([image] {
        AtomicFile::ReadResult read;
        read.bytes = image;
        return read;
    });
    bar.resize(1000, 400);
    bar.show();
    double windowThread = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&bar, &CQueryBarDlg::QueryFinished, &loop, &QEventLoop::quit);
        QElapsedTimer click;
        click.start();
        bar.Query();
        windowThread += click.nsecsElapsed() / 1e6;
        loop.exec();
        bar.PlainPane()->viewport()->repaint();
        if (bar.PlainPane()->Count() != 600'001)
            state.SkipWithError("not every message found");
    }
    state.counters["window_thread_ms"] = windowThread / double(state.iterations());
}

BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QueryOverStoreImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MemmemCount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ThreePasses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryEverything)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstScreenOfEverything)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Store();
    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    reporter.PrintRatio("query / memmem count over the plain text (target <= 1.5)", "BM_Query/iterations:20",
                        "BM_MemmemCount/iterations:20");
    reporter.PrintRatio("query over the mapped image, pages entered / in memory",
                        "BM_QueryOverStoreImage/0/iterations:20", "BM_Query/iterations:20");
    reporter.PrintRatio("query over the mapped image, first touch / in memory",
                        "BM_QueryOverStoreImage/1/iterations:20", "BM_Query/iterations:20");
    reporter.PrintRatio("three passes / query (target >= 10)", "BM_ThreePasses/iterations:3", "BM_Query/iterations:20");
    if (const auto t = reporter.times.find("BM_FirstScreenOfEverything/iterations:5"); t != reporter.times.end())
        std::printf("%-58s %6.1f ms\n", "开始查询 to the first screen of 600,000 results", t->second);
    return 0;
}
