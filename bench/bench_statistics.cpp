// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of the detail search on the generated 600,000-message store: counting the rows
// against the search that found them, and the panel's SetResult up to its first painted picture,
// for the 30-day store, the same messages spread over a year, and the 30-day store with one
// message stamped in 1980 (a machine whose clock was lost), which spans 17,000 days.
#include "BenchSupport.h"
#include "StatisticsPanel.h"
#include "base/NegatedFile.h"
#include "detailsearch/DetailSearch.h"
#include "detailsearch/DetailStatistics.h"
#include "store/MessageStoreFormat.h"

#include <QApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using BenchSupport::Store;

// The generated messages with their days rewritten to spread evenly over `days` days.
QByteArray SpreadOver(int days) {
    QByteArray stored = Store().stored;
    const qint64 count = qint64(BenchSupport::kDays) * BenchSupport::kPerDay;
    const QDate today = QDate::currentDate();
    qsizetype pos = 0;
    for (qint64 k = 0; const auto r = MessageStoreFormat::NextRecord(stored, pos); ++k) {
        const QByteArray date = today.addDays(-k * days / count).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        stored.replace(r->TimeBegin(), date.size(), NegatedFile::Negate(date));
        pos = r->end + 1;
    }
    return stored;
}

const DetailSearch& Found(int which) {
    static const DetailSearch found[] = {
        DetailSearch::Run(Store().stored, {}),
        DetailSearch::Run(SpreadOver(365), {}),
        DetailSearch::Run(Store().stored + MessageStoreFormat::EncodeRecord(1, false, 1, "box1", "x",
                                                                            QDateTime(QDate(1980, 1, 1), QTime())),
                          {}),
    };
    return found[which];
}

void BM_DetailSearch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(DetailSearch::Run(Store().stored, {}).Count());
}

void BM_StatisticsOf(benchmark::State& state) {
    const DetailSearch& search = Found(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(DetailStatistics::Of(search).total);
}

// SetResult and the first picture of the panel, by day (the panel's first view).
void BM_SetResultShown(benchmark::State& state) {
    const DetailSearch& search = Found(int(state.range(0)));
    CStatisticsPanel panel;
    panel.resize(1000, 600);
    panel.show();
    for (auto _ : state) {
        panel.SetResult(search, DetailConditions::kAllMailboxes, {});
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel.grab());
    }
    state.counters["days"] = double(panel.Statistics().days.size());
}

BENCHMARK(BM_DetailSearch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StatisticsOf)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SetResultShown)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int which = 0; which < 3; ++which)
        Found(which);

    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    reporter.PrintRatio("counting / the search that found the rows", "BM_StatisticsOf/iterations:20",
                        "BM_DetailSearch/iterations:5");
    const char* const spans[] = {"30 days", "a year", "17,000 days"};
    for (int which = 0; which < 3; ++which) {
        const std::string what = std::string("SetResult to the first picture, ") + spans[which] + " / the search";
        const std::string name = "BM_SetResultShown/" + std::to_string(which) + "/iterations:5";
        reporter.PrintRatio(what.c_str(), name.c_str(), "BM_DetailSearch/iterations:5");
    }
    return 0;
}
