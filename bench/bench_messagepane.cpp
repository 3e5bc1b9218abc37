// SPDX-License-Identifier: GPL-3.0-or-later
// CMessagePane: a message in at the top of a pane that holds 20,000 against one into an empty
// pane; 600,000 stored messages set as a lazily formatted source and the first screen painted;
// a jump to the middle and its screen painted.
#include "BenchSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "store/MessageStoreFormat.h"
#include "widgets/MessagePane.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kFilled = 20'000;

MessagePaneEntry Message(qint64 number) {
    const QString text =
        QStringLiteral("%1  货运信息 杭州到上海，有货二十吨，求九米六高栏车，电话13912345678，价格面议 "
                       "10:00:00\n\n")
            .arg(number % 10000, 4, 10, QLatin1Char('0'));
    return {text, number % 10 == 0 ? Qt::darkGreen : Qt::darkBlue, number % 10 == 0};
}

// The stored records of the generated store, formatted as result lines when a pane asks.
class StoredResults : public MessagePaneSource {
public:
    explicit StoredResults(const QByteArray& stored) : m_stored(stored) {
        for (auto span = MessageStoreFormat::NextRecord(stored, 0); span;
             span = MessageStoreFormat::NextRecord(stored, span->end + 1))
            m_spans.push_back(*span);
    }
    qsizetype Count() const override { return qsizetype(m_spans.size()); }
    MessagePaneEntry Entry(qsizetype index) const override {
        const MessageStoreFormat::RecordSpan& span = m_spans[size_t(index)];
        const QByteArray plain =
            NegatedFile::Negate(QByteArrayView(m_stored).sliced(span.begin, span.end - span.begin));
        const qsizetype numberEnd = span.numberEnd - span.begin;
        const QByteArray line = plain.mid(3, numberEnd - 3) + "  " +
                                MessageStoreFormat::FormatStoredLine(plain.mid(numberEnd + 1) + "\r\n\r\n");
        return {Gbk::ToUnicode(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), Qt::black, false};
    }

private:
    const QByteArray& m_stored;
    std::vector<MessageStoreFormat::RecordSpan> m_spans;
};

std::unique_ptr<CMessagePane> ShownPane() {
    auto pane = std::make_unique<CMessagePane>();
    pane->SetHangingIndentTwips(2000);
    pane->resize(1100, 700);
    pane->show();
    QCoreApplication::processEvents();
    return pane;
}

void RunInsert(benchmark::State& state, int filled) {
    auto pane = ShownPane();
    std::vector<MessagePaneEntry> entries;
    for (int i = filled; i > 0; --i)
        entries.push_back(Message(i));
    pane->SetEntries(std::move(entries));
    pane->viewport()->repaint();
    qint64 number = filled;
    for (auto _ : state) {
        pane->InsertAtTop(Message(++number));
        pane->viewport()->repaint(); // laid out and painted as it would be live
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InsertAtTop_Empty(benchmark::State& state) {
    RunInsert(state, 0);
}
void BM_InsertAtTop_20000(benchmark::State& state) {
    RunInsert(state, kFilled);
}
BENCHMARK(BM_InsertAtTop_Empty)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_InsertAtTop_20000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

std::shared_ptr<StoredResults> Results() {
    static const auto results = std::make_shared<StoredResults>(BenchSupport::Store().stored);
    return results;
}

void BM_Set600000_FirstScreen(benchmark::State& state) {
    const auto results = Results();
    auto pane = ShownPane();
    for (auto _ : state) {
        pane->SetSource(results);
        pane->viewport()->repaint();
        state.PauseTiming();
        pane->Clear();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(results->Count());
}
BENCHMARK(BM_Set600000_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScrollToMiddle(benchmark::State& state) {
    const auto results = Results();
    auto pane = ShownPane();
    pane->SetSource(results);
    pane->viewport()->repaint();
    qsizetype target = results->Count() / 2;
    for (auto _ : state) {
        pane->ScrollToEntry(target);
        pane->viewport()->repaint();
        target += 997; // a screen never laid out before
    }
}
BENCHMARK(BM_ScrollToMiddle)->Unit(benchmark::kMillisecond)->Iterations(50);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("insert at top with 20,000 entries / into an empty pane",
                        "BM_InsertAtTop_20000/iterations:2000", "BM_InsertAtTop_Empty/iterations:2000");
    return 0;
}
