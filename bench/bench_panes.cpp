// InsertLiveMessage: one message into the panes when 20,000 messages are already there, against
// the same insertion into empty panes.
#include "app/ConfigFile.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/AtomicFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "pipeline/MessageStoreFormat.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {
const int kFilled = qEnvironmentVariableIntValue("PELORIN_BENCH_FILL") > 0
                        ? qEnvironmentVariableIntValue("PELORIN_BENCH_FILL")
                        : 20000;

RecordOutcome Message(qint64 number, bool matched) {
    RecordOutcome message;
    message.kind = RecordOutcome::Kind::Counted;
    message.mailbox = 1 + int(number % 3);
    message.labelText = Gbk::FromUnicode(u"货运信息");
    message.recordText = Gbk::FromUnicode(u"杭州到上海，有货二十吨，求九米六高栏车，电话13912345678，价格面议") +
                         (matched ? QByteArray(" hot") : QByteArray());
    message.maskedText = MaskPhoneNumbers(message.recordText);
    message.counter = number;
    message.shown = true;
    return message;
}

struct Frame {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    qint64 number = 0;

    // The panes start with `filled` messages of today, loaded from the store as at start-up.
    explicit Frame(int filled) {
        DataDirectory::SetOverride(dir.path());
        Settings settings;
        for (int k = 1; k <= 3; ++k)
            settings.Mailbox(k) = {Gbk::FromUnicode(u"货运信息"), true, 0};
        if (!ConfigFile::Save(dir.filePath("config.ini"), settings))
            qFatal("cannot write config.ini in %s", qUtf8Printable(dir.path()));
        QByteArray stored;
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = filled; i > 0; --i) {
            const RecordOutcome m = Message(i, i % 10 == 0);
            stored += MessageStoreFormat::EncodeRecord(m.mailbox, i % 10 == 0, i, m.labelText, m.recordText, now);
        }
        if (!AtomicFile::Write(dir.filePath("data.dat"), stored))
            qFatal("cannot write data.dat in %s", qUtf8Printable(dir.path()));
        number = filled;
        frame = std::make_unique<CMainFrame>();
        frame->View()->OnInitialUpdate();
        frame->resize(1200, 800);
        frame->show();
        QCoreApplication::processEvents();
    }
    void Insert() {
        ++number;
        frame->View()->InsertLiveMessage(Message(number, number % 10 == 0), number % 10 == 0);
    }
};

void Run(benchmark::State& state, int filled) {
    Frame frame(filled);
    for (auto _ : state) {
        frame.Insert();
        QCoreApplication::processEvents(); // the panes lay out and paint as they would live
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InsertLiveMessage_Empty(benchmark::State& state) {
    Run(state, 0);
}
void BM_InsertLiveMessage_20000(benchmark::State& state) {
    Run(state, kFilled);
}
BENCHMARK(BM_InsertLiveMessage_Empty)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_InsertLiveMessage_20000)->Unit(benchmark::kMicrosecond)->Iterations(500);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double empty = m_times["BM_InsertLiveMessage_Empty/iterations:500"];
        const double filled = m_times["BM_InsertLiveMessage_20000/iterations:500"];
        if (empty > 0)
            std::printf("\nratio InsertLiveMessage with %d messages / into empty panes: %.2f\n", kFilled,
                        filled / empty);
    }

private:
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Pictures::InitResources();
    LaunchOptions::Current().noSplash = true;
    MessageBox::SetAnswererForTesting([](const MessageBox::Request&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
