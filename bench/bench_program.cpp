// SPDX-License-Identifier: GPL-3.0-or-later
// Whole processes on the generated 30-day store of 600,000 messages, each the best of several
// runs: the program's start-up until its window has painted, against `cat data.dat > /dev/null`;
// the program's CPU time per arriving message (100 messages at 10 a second on a pseudo-terminal,
// read from /proc); and pelorin-search --count against grep -c -F over the same plain text.
#include "BenchSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "support/PtyMaster.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <map>
#include <unistd.h>

namespace {

using BenchSupport::Store;

constexpr int kWaitMs = 60'000;

// The best time of each benchmark, in ms, and other figures by name.
std::map<std::string, double> g_best;
void NoteBest(const std::string& what, double ms) {
    const auto it = g_best.find(what);
    g_best[what] = it == g_best.end() ? ms : std::min(it->second, ms);
}

QString DataDir() {
    static const QString dir = [] {
        const QString path = Store().dir.filePath(QStringLiteral("program"));
        BenchSupport::PrepareDataDirectory(path);
        return path;
    }();
    return dir;
}

QProcessEnvironment Environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PELORIN_MESSAGEBOX"), QStringLiteral("stderr"));
    environment.insert(QStringLiteral("PELORIN_PRINT_FIRST_PAINT"), QStringLiteral("1"));
    return environment;
}

// Runs the program to its end; its wall time in ms, or -1.
double RunToEnd(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessEnvironment(Environment());
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

// The program on the prepared store, its port on a pseudo-terminal.
class Program {
public:
    Program() {
        m_process.setProcessEnvironment(Environment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_timer.start();
        m_process.start(QStringLiteral(PELORIN_EXE),
                        {"--data-dir", DataDir(), "--device", m_pty.Path(), "--no-splash"});
    }
    ~Program() {
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
    }
    // The time from the start until the window has painted, in ms; -1 when it did not.
    double WaitForPaint() {
        while (!m_process.readAllStandardOutput().contains("painted")) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return -1;
        }
        return double(m_timer.nsecsElapsed()) / 1e6;
    }
    bool WaitForPort() {
        QElapsedTimer waited;
        waited.start();
        while (!ProcessHoldsOpen(m_process.processId(), m_pty.Path())) {
            if (waited.elapsed() > kWaitMs)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    // The CPU time of the whole process so far (every thread), in ms.
    double CpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // The fields behind the command's closing parenthesis; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        const double ticks = fields[11].toDouble() + fields[12].toDouble();
        return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    PtyMaster& Line() { return m_pty; }

private:
    PtyMaster m_pty;
    QProcess m_process;
    QElapsedTimer m_timer;
};

void BM_CatStore(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = RunToEnd(QStringLiteral("cat"), {Store().path});
        if (ms < 0)
            state.SkipWithError("cat failed");
        NoteBest("cat", ms);
    }
}

// From the start of the process until its window has painted, the prepared store loaded.
void BM_StartupToPaint(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        const double ms = program.WaitForPaint();
        if (ms < 0) {
            state.SkipWithError("the window did not paint");
            break;
        }
        NoteBest("startup", ms);
    }
}

// 100 messages at 10 a second into the program with 20,000 of today in its panes: the process's
// CPU time per message while they arrive, and again once the store's rewrite after them is done.
void BM_CpuPerMessage(benchmark::State& state) {
    constexpr int kMessages = 100;
    const QByteArray text = Gbk::FromUnicode(u"杭州到上海，急需冷藏车一辆，价格面议，电话13912345678，或0571-86001234");
    for (auto _ : state) {
        Program program;
        if (program.WaitForPaint() < 0 || !program.WaitForPort()) {
            state.SkipWithError("the program did not start");
            break;
        }
        QThread::msleep(3000); // whatever start-up left for later is done
        const double before = program.CpuMs();
        QElapsedTimer pace;
        pace.start();
        for (int i = 1; i <= kMessages; ++i) {
            const QByteArray record = char(1 + i % 7) + QByteArray("\n") + text + QByteArray::number(i) + "\r\n";
            program.Line().Write(record);
            const qint64 due = qint64(i) * 100;
            if (pace.elapsed() < due)
                QThread::msleep(ulong(due - pace.elapsed()));
        }
        QThread::msleep(500);
        const double arriving = program.CpuMs();
        QThread::msleep(8000); // the store is rewritten a few seconds after the messages stop
        const double settled = program.CpuMs();
        NoteBest("cpu_arriving", (arriving - before) / kMessages);
        NoteBest("cpu_with_rewrite", (settled - before) / kMessages);
        state.counters["arriving_ms"] = (arriving - before) / kMessages;
        state.counters["with_rewrite_ms"] = (settled - before) / kMessages;
    }
}

const QByteArray& Pattern() {
    static const QByteArray pattern = Gbk::FromUnicode(u"冷藏车");
    return pattern;
}

void BM_SearchCount(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray out;
        const double ms = RunToEnd(QStringLiteral(PELORIN_SEARCH_EXE),
                                   {"--data-dir", Store().dir.path(), "--count", "--text", "冷藏车"}, &out);
        if (ms < 0)
            state.SkipWithError("pelorin-search failed");
        NoteBest("search_count", ms);
        state.counters["found"] = out.trimmed().toDouble();
    }
}

void BM_GrepCount(benchmark::State& state) {
    const QString scratch = Store().dir.path();
    for (auto _ : state) {
        QByteArray out;
        const double ms = RunToEnd(QStringLiteral("grep"),
                                   {"-c", "-F", "-f", scratch + "/pattern.txt", scratch + "/plain.txt"}, &out);
        if (ms < 0)
            state.SkipWithError("grep failed");
        NoteBest("grep_count", ms);
        state.counters["found"] = out.trimmed().toDouble();
    }
}

BENCHMARK(BM_CatStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchCount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpuPerMessage)->Unit(benchmark::kMillisecond)->Iterations(2);

void PrintRatio(const char* what, const std::string& a, const std::string& b) {
    const auto x = g_best.find(a), y = g_best.find(b);
    if (x != g_best.end() && y != g_best.end() && y->second > 0)
        std::printf("%-62s %6.2f   (%.1f / %.1f ms)\n", what, x->second / y->second, x->second, y->second);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The plain text and the pattern grep reads, beside the generated store.
    const QString scratch = Store().dir.path();
    QFile plain(scratch + QStringLiteral("/plain.txt")), pattern(scratch + QStringLiteral("/pattern.txt"));
    const QByteArray plainText = NegatedFile::Negate(Store().stored);
    if (!plain.open(QIODevice::WriteOnly) || plain.write(plainText) != plainText.size() ||
        !pattern.open(QIODevice::WriteOnly) || pattern.write(Pattern() + '\n') < 0)
        qFatal("cannot write the plain text");
    plain.close();
    pattern.close();
    DataDir();

    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    std::printf("(best of the runs)\n");
    PrintRatio("pelorin-search --count --text 冷藏车 / grep -c -F (target <= 1.5)", "search_count", "grep_count");
    PrintRatio("start-up to the window painted / cat data.dat (target 0.5 s)", "startup", "cat");
    if (const auto t = g_best.find("startup"); t != g_best.end())
        std::printf("%-62s %6.1f ms (target <= 500)\n", "start-up to the window painted", t->second);
    if (const auto t = g_best.find("cpu_arriving"); t != g_best.end())
        std::printf("%-62s %6.2f ms (target <= 2)\n", "CPU per arriving message, while they arrive", t->second);
    if (const auto t = g_best.find("cpu_with_rewrite"); t != g_best.end())
        std::printf("%-62s %6.2f ms\n", "CPU per arriving message, with the store's rewrite after", t->second);
    return 0;
}
