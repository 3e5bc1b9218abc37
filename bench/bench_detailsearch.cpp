// SPDX-License-Identifier: GPL-3.0-or-later
// The detail search on the generated 30-day store of 600,000 messages: the search itself (every
// message, and mailbox + characters + the last seven days) against the query bar's query; the
// table set with 600,000 rows up to its first painted screen; the window's whole search from the
// click (reading data.dat included) to the first screen, and how long the window thread is held
// meanwhile; sorting 600,000 rows; and writing them all as CSV.
#include "BenchSupport.h"
#include "DetailSearchDlg.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "detailsearch/DetailCsv.h"
#include "detailsearch/DetailSearch.h"
#include "search/MessageQuery.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using BenchSupport::Store;

constexpr qsizetype kEveryMessage = qsizetype(BenchSupport::kDays) * BenchSupport::kPerDay;

DetailConditions Typical() {
    DetailConditions c;
    c.mailboxes = DetailConditions::MailboxBit(3);
    c.strings = {Gbk::FromUnicode(u"上海")};
    const QDate today = QDate::currentDate();
    c.range = TimeRange::Days(today.addDays(-6), today);
    return c;
}

void BM_DetailEverything(benchmark::State& state) {
    for (auto _ : state) {
        const DetailSearch search = DetailSearch::Run(Store().stored, {});
        if (search.Count() != kEveryMessage)
            state.SkipWithError("not every message found");
    }
}

void BM_DetailTypical(benchmark::State& state) {
    const DetailConditions c = Typical();
    for (auto _ : state)
        benchmark::DoNotOptimize(DetailSearch::Run(Store().stored, c).Count());
}

// One string in one mailbox: the same conditions as the query bar's below.
void BM_DetailOneString(benchmark::State& state) {
    DetailConditions c;
    c.mailboxes = DetailConditions::MailboxBit(3);
    c.strings = {Gbk::FromUnicode(u"上海")};
    for (auto _ : state)
        benchmark::DoNotOptimize(DetailSearch::Run(Store().stored, c).Count());
}

// The query bar's query over the same messages (mailbox 3, 上海), for comparison.
void BM_QueryBar(benchmark::State& state) {
    const QueryConditions c{3, Gbk::FromUnicode(u"上海"), {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQuery::Run(Store().stored, c).Count());
}

// 600,000 rows handed to the table and its first screen painted.
void BM_SetRowsAndFirstScreen(benchmark::State& state) {
    const DetailSearch everything = DetailSearch::Run(Store().stored, {});
    DetailResultModel model;
    QTableView table;
    table.setModel(&model);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.resize(1000, 600);
    table.show();
    for (auto _ : state) {
        model.SetResult(DetailSearch(), {}, {});
        QElapsedTimer timer;
        timer.start();
        model.SetResult(everything, {}, {QStringLiteral("上海")});
        table.viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// 搜索 in the window with every message passing: from the click (data.dat read from disk) to the
// first painted screen of 600,000 rows, and the window thread's time in the click and in showing
// the result.
void BM_WindowSearchToFirstScreen(benchmark::State& state) {
    DataDirectory::SetOverride(Store().dir.path());
    CDetailSearchDlg window;
    window.resize(1200, 800);
    window.show();
    {
        QEventLoop first;
        QObject::connect(&window, &CDetailSearchDlg::SearchFinished, &first, &QEventLoop::quit);
        first.exec();
    }
    double clickMs = 0, showMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer shown;
        QObject::connect(&window, &CDetailSearchDlg::SearchFinished, &loop, [&] {
            shown.start();
            window.Table()->viewport()->repaint();
            showMs += shown.nsecsElapsed() / 1e6;
            loop.quit();
        });
        QElapsedTimer click;
        click.start();
        window.Search();
        clickMs += click.nsecsElapsed() / 1e6;
        loop.exec();
        if (window.Model()->rowCount() != kEveryMessage)
            state.SkipWithError("not every message shown");
    }
    state.counters["click_ms"] = clickMs / double(state.iterations());
    state.counters["paint_ms"] = showMs / double(state.iterations());
}

// As the window sorts: the text keys were taken once, with the search, in its worker.
void BM_Sort(benchmark::State& state) {
    DetailResultModel model;
    const DetailSearch everything = DetailSearch::Run(Store().stored, {});
    model.SetResult(everything, {}, {}, {}, DetailResultModel::TextSortKeys(everything, {}));
    const int column = int(state.range(0));
    for (auto _ : state) {
        model.sort(column, Qt::AscendingOrder);
        model.sort(column, Qt::DescendingOrder);
    }
}

// The text keys, once per search.
void BM_TextSortKeys(benchmark::State& state) {
    const DetailSearch everything = DetailSearch::Run(Store().stored, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(DetailResultModel::TextSortKeys(everything, {}));
}

void BM_CsvEverything(benchmark::State& state) {
    const DetailSearch everything = DetailSearch::Run(Store().stored, {});
    for (auto _ : state) {
        qsizetype bytes = 0;
        DetailExport::WriteCsv(everything, nullptr, {}, [&](QByteArrayView piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_DetailEverything)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DetailTypical)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DetailOneString)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QueryBar)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SetRowsAndFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_WindowSearchToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Arg(DetailResultModel::Time)
    ->Arg(DetailResultModel::Mailbox)
    ->Arg(DetailResultModel::Text);
BENCHMARK(BM_TextSortKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvEverything)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Pictures::InitResources();
    benchmark::Initialize(&argc, argv);
    Store();

    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    reporter.PrintRatio("detail search (box 3, 上海) / query bar, same conditions (target <= 1.2)",
                        "BM_DetailOneString/iterations:20", "BM_QueryBar/iterations:20");
    reporter.PrintRatio("detail search (box 3, 上海, 7 days) / query bar (box 3, 上海)",
                        "BM_DetailTypical/iterations:20", "BM_QueryBar/iterations:20");
    if (const auto t = reporter.times.find("BM_SetRowsAndFirstScreen/iterations:5/manual_time");
        t != reporter.times.end())
        std::printf("%-58s %6.1f ms (target <= 100)\n", "600,000 rows set, first screen painted", t->second);
    // Each sort iteration sorts twice, ascending and descending.
    if (const auto t = reporter.times.find("BM_Sort/3/iterations:2"); t != reporter.times.end())
        std::printf("%-58s %6.1f ms (target <= 200)\n", "sorting 600,000 rows by text, one sort", t->second / 2);
    if (const auto t = reporter.times.find("BM_TextSortKeys/iterations:3"); t != reporter.times.end())
        std::printf("%-58s %6.1f ms (in the search's worker)\n", "text keys of 600,000 rows, once per search",
                    t->second);
    if (const auto t = reporter.times.find("BM_CsvEverything/iterations:2"); t != reporter.times.end())
        std::printf("%-58s %6.1f ms (target <= 1000)\n", "CSV of 600,000 rows", t->second);
    return 0;
}
