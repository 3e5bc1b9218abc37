// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged stores cost what sound ones of the same size cost. Three stores of the same size, cut
// from the generated one: sound records only; 8 MB of stored line feeds (a record start with no
// record behind it) in front of sound records; 8 MB of bytes mixed from every kind of field in
// front of sound records. Each goes through the start-up purge and reload, the query bar (all
// messages, and a string) and the detail search with its CSV export; a journal of damaged
// headers is read beside a sound journal of the same size.
#include "BenchSupport.h"
#include "detailsearch/DetailCsv.h"
#include "detailsearch/DetailSearch.h"
#include "search/MessageQuery.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using BenchSupport::Store;
constexpr qsizetype kSize = 16'000'000;
constexpr qsizetype kDamage = 8'000'000;
constexpr std::array<bool, kMailboxCount> kShown{true, true, true, true, true, true, true};
const char* const kKinds[] = {"sound", "lf_run", "mixed"};

// The generated store's first records, at most `size` bytes of them, cut at a record's end.
QByteArrayView FirstRecords(qsizetype size) {
    const QByteArrayView stored = Store().stored;
    qsizetype end = 0;
    for (auto r = MessageStoreFormat::NextRecord(stored, 0); r && r->end < size;
         r = MessageStoreFormat::NextRecord(stored, r->end + 1))
        end = r->end + 1;
    return stored.first(end);
}

QByteArray Damage(int kind, qsizetype size) {
    if (kind == 1)
        return QByteArray(size, '\xF6');
    // Start and end bytes, mailbox bytes, flags, digits and text, as a damaged disk might mix them.
    static const char alphabet[] = "\xF6\xF6\xF3\xFF\xF9\xCF\xD0\xCE\xC7\xC7\xC7\xC7zzzz";
    QRandomGenerator random(25);
    QByteArray damage(size, Qt::Uninitialized);
    for (char& c : damage)
        c = alphabet[random.bounded(int(sizeof(alphabet) - 1))];
    return damage;
}

struct Stores {
    QTemporaryDir dir;
    QByteArray bytes[3];
    QString paths[3];
};

const Stores& Kinds() {
    static Stores* stores = [] {
        auto* s = new Stores;
        const QByteArrayView sound = FirstRecords(kSize);
        const QByteArrayView behind = FirstRecords(sound.size() - kDamage);
        for (int kind = 0; kind < 3; ++kind) {
            s->bytes[kind] =
                kind == 0 ? sound.toByteArray() : Damage(kind, sound.size() - behind.size()) + behind.toByteArray();
            s->paths[kind] = s->dir.filePath(QString::fromLatin1(kKinds[kind]) + "/data.dat");
            QDir(s->dir.path()).mkpath(kKinds[kind]);
            QFile file(s->paths[kind]);
            if (!file.open(QIODevice::WriteOnly) || file.write(s->bytes[kind]) != s->bytes[kind].size())
                qFatal("cannot write the store");
        }
        std::printf("stores of %.1f MB each\n", s->bytes[0].size() / 1e6);
        return s;
    }();
    return *stores;
}

// The start-up: the purge reads the store and walks it, the reload takes today's messages.
void BM_PurgeThenReload(benchmark::State& state) {
    const QString& path = Kinds().paths[state.range(0)];
    for (auto _ : state) {
        MessageStore store(path);
        if (!store.PurgeOldMessages(30))
            state.SkipWithError("purge failed");
        benchmark::DoNotOptimize(store.ReloadToday(kShown));
    }
    state.SetLabel(kKinds[state.range(0)]);
}

void BM_QueryAll(benchmark::State& state) {
    const QByteArray& stored = Kinds().bytes[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQuery::Run(stored, {}).Count());
    state.SetLabel(kKinds[state.range(0)]);
}

// A string that occurs in the damage too: 'z' is in the mixed bytes.
void BM_QueryString(benchmark::State& state) {
    const QByteArray& stored = Kinds().bytes[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageQuery::Run(stored, {0, "z", {}}).Count());
    state.SetLabel(kKinds[state.range(0)]);
}

void BM_DetailSearchCsv(benchmark::State& state) {
    const QByteArray& stored = Kinds().bytes[state.range(0)];
    for (auto _ : state) {
        const DetailSearch search = DetailSearch::Run(stored, {});
        qsizetype bytes = 0;
        DetailExport::WriteCsv(search, nullptr, {}, [&](QByteArrayView piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(kKinds[state.range(0)]);
}

// A journal of about 1.1 MB: sound entries, or headers each claiming a long record behind them.
QByteArray Journal(bool damaged) {
    constexpr qsizetype kJournalSize = 1'100'000;
    QByteArray journal;
    if (!damaged) {
        const QByteArrayView stored = Store().stored;
        for (auto r = MessageStoreFormat::NextRecord(stored, 0); r && journal.size() < kJournalSize;
             r = MessageStoreFormat::NextRecord(stored, r->end + 1))
            journal += StoreJournal::EncodeEntry(stored.sliced(r->begin, r->end + 1 - r->begin));
        return journal;
    }
    QByteArray header = StoreJournal::EncodeEntry("x").first(12);
    qToLittleEndian(quint32(60'000), header.data() + 4);
    while (journal.size() < kJournalSize)
        journal += header;
    return journal;
}

void BM_JournalDecode(benchmark::State& state) {
    const QByteArray journal = Journal(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreJournal::Decode(journal).records.size());
    state.SetLabel(state.range(0) ? "damaged" : "sound");
}

BENCHMARK(BM_PurgeThenReload)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QueryAll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QueryString)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DetailSearchCsv)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JournalDecode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Kinds();
    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    for (const char* row : {"BM_PurgeThenReload", "BM_QueryAll", "BM_QueryString", "BM_DetailSearchCsv"}) {
        const int iterations = std::string(row) == "BM_DetailSearchCsv" ? 3 : 5;
        for (int kind = 1; kind < 3; ++kind) {
            const std::string what = std::string(row) + " " + kKinds[kind] + " / sound (target <= 2)";
            const std::string name = std::string(row) + "/";
            const std::string suffix = "/iterations:" + std::to_string(iterations);
            reporter.PrintRatio(what.c_str(), (name + std::to_string(kind) + suffix).c_str(),
                                (name + "0" + suffix).c_str());
        }
    }
    reporter.PrintRatio("BM_JournalDecode damaged / sound (target <= 2)", "BM_JournalDecode/1/iterations:5",
                        "BM_JournalDecode/0/iterations:5");
    return 0;
}
