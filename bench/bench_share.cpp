// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing the feed on a real mosquitto: the time from a record's last byte on the serial line to
// a subscriber receiving it (the program running on a pseudo-terminal with --share), beside a
// mosquitto_pub -> subscriber round trip on the same broker as the floor; and the window thread's
// time per published message (encoding, outbox, publishing, the acknowledgement).
#include "BenchSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "feed/FeedPublisher.h"
#include "feed/Outbox.h"
#include "mqtt/MqttClient.h"
#include "store/MessageStoreFormat.h"
#include "support/MosquittoBroker.h"
#include "support/PtyMaster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <ctime>

namespace {

constexpr int kWaitMs = 30000;

MosquittoBroker& Broker() {
    static MosquittoBroker broker;
    static const bool started = broker.Start();
    if (!started)
        qFatal("mosquitto did not start");
    return broker;
}

// A subscriber in this process that notes when each payload arrives.
class Subscriber {
public:
    explicit Subscriber(const QString& pattern) {
        MqttClient::Options options;
        options.broker = *BrokerUrl::Parse(Broker().Url()).url;
        options.clientId = QStringLiteral("bench-sub");
        QObject::connect(&m_client, &MqttClient::Connected, [this, pattern] { m_client.Subscribe(pattern, 1); });
        QObject::connect(&m_client, &MqttClient::MessageReceived,
                         [this](const QString&, const QByteArray& payload) { m_last = payload; });
        m_client.Start(options);
        m_ready = QTest::qWaitFor([this] { return m_client.CurrentState() == MqttClient::State::Connected; }, kWaitMs);
        QTest::qWait(200); // the subscription is in place
    }
    bool Ready() const { return m_ready; }
    // Waits for a payload holding marker; returns the time from `since` in ms, or -1.
    double WaitFor(const QByteArray& marker, const QElapsedTimer& since) {
        if (!QTest::qWaitFor([&] { return m_last.contains(marker); }, kWaitMs))
            return -1;
        return double(since.nsecsElapsed()) / 1e6;
    }
    // Spins the event loop without sleeping, so an arrival is seen at once.
    bool Spin(const QByteArray& marker, const QElapsedTimer& since, double* ms) {
        while (since.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (m_last.contains(marker)) {
                *ms = double(since.nsecsElapsed()) / 1e6;
                return true;
            }
        }
        return false;
    }

private:
    MqttClient m_client;
    QByteArray m_last;
    bool m_ready = false;
};

struct Stats {
    double median = 0, p99 = 0;
};
Stats Of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
}

Stats g_line, g_floor, g_floorInProcess;
double g_threadMsPerMessage = -1, g_publishCallMs = -1;

void Report(benchmark::State& state, const Stats& s) {
    state.counters["median_ms"] = s.median;
    state.counters["p99_ms"] = s.p99;
}

// The program on a pseudo-terminal shares each record; the time from its last byte written to
// the line until the subscriber has it.
void BM_SerialLineToSubscriber(benchmark::State& state) {
    QTemporaryDir dir;
    PtyMaster pty;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PELORIN_MESSAGEBOX", "stderr");
    program.setProcessEnvironment(env);
    program.start(PELORIN_EXE, {"--data-dir", dir.path(), "--device", pty.Path(), "--no-splash", "--share",
                                Broker().Url(), "--feed", "bench"});
    Subscriber sub(QStringLiteral("pelorin/bench/message/+"));
    if (!QTest::qWaitFor([&] { return ProcessHoldsOpen(program.processId(), pty.Path()); }, kWaitMs))
        state.SkipWithError("the program did not open the line");
    // Mailbox 1 named first, so that each record is a counted message.
    pty.Write(QByteArray("\x01\n######bench######\r\n"));
    QTest::qWait(1000);
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const QByteArray marker = "m" + QByteArray::number(++n) + "x";
        const QByteArray record = "\x01\nline to subscriber 13800001111 " + marker + "\r\n";
        pty.Write(record.first(record.size() - 1));
        QElapsedTimer timer;
        pty.Write(record.last(1));
        timer.start();
        double t = -1;
        if (!sub.Spin(marker, timer, &t)) {
            state.SkipWithError("a message did not arrive");
            break;
        }
        ms.push_back(t);
    }
    program.kill();
    program.waitForFinished();
    g_line = Of(ms);
    Report(state, g_line);
}

// The floor: mosquitto_pub publishes at QoS 1 (a process of its own, as a shell user would) and
// the subscriber receives; timed from the process start.
void BM_MosquittoPubRoundTrip(benchmark::State& state) {
    Subscriber sub(QStringLiteral("bench/floor"));
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const QByteArray marker = "f" + QByteArray::number(++n) + "x";
        QElapsedTimer timer;
        timer.start();
        QProcess::startDetached("mosquitto_pub", {"-p", QString::number(Broker().Port()), "-q", "1", "-t",
                                                  "bench/floor", "-m", QString::fromLatin1(marker)});
        double t = -1;
        if (!sub.Spin(marker, timer, &t)) {
            state.SkipWithError("a message did not arrive");
            break;
        }
        ms.push_back(t);
    }
    g_floor = Of(ms);
    Report(state, g_floor);
}

// The broker alone: a client in this process publishes, the subscriber receives.
void BM_InProcessRoundTrip(benchmark::State& state) {
    Subscriber sub(QStringLiteral("bench/inprocess"));
    MqttClient publisher;
    MqttClient::Options options;
    options.broker = *BrokerUrl::Parse(Broker().Url()).url;
    options.clientId = QStringLiteral("bench-pub");
    publisher.Start(options);
    if (!sub.Ready() ||
        !QTest::qWaitFor([&] { return publisher.CurrentState() == MqttClient::State::Connected; }, kWaitMs)) {
        state.SkipWithError("the broker did not take the connections");
        return;
    }
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const QByteArray marker = "i" + QByteArray::number(++n) + "x";
        QElapsedTimer timer;
        timer.start();
        publisher.Publish("bench/inprocess", marker, 1, false);
        double t = -1;
        if (!sub.Spin(marker, timer, &t)) {
            state.SkipWithError("a message did not arrive");
            break;
        }
        ms.push_back(t);
    }
    g_floorInProcess = Of(ms);
    Report(state, g_floorInProcess);
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The window thread's CPU time for 2,000 messages from Publish() to their acknowledgement leaving
// the outbox, per message; and the Publish() call alone.
void BM_WindowThreadPerPublish(benchmark::State& state) {
    constexpr int kMessages = 2000;
    for (auto _ : state) {
        QTemporaryDir dir;
        FeedPublisher publisher(dir.filePath(Outbox::FileName()), "bench-window");
        ShareSettings settings;
        settings.enabled = true;
        settings.url = Broker().Url();
        settings.feed = "window";
        publisher.Start(settings);
        if (!QTest::qWaitFor([&] { return publisher.StatusText() == QStringLiteral("已共享"); }, kWaitMs)) {
            state.SkipWithError("the publisher did not connect");
            return;
        }
        AcceptedMessage m;
        m.mailbox = 1;
        m.label = Gbk::FromUnicode(u"货运");
        m.text = Gbk::FromUnicode(u"南京到上海，厢式货车9.6米，载重15吨，电话13812345678");
        m.time = QDateTime::currentDateTime();
        const double cpu0 = ThreadCpuMs();
        qint64 callNs = 0;
        QElapsedTimer call;
        for (int i = 1; i <= kMessages; ++i) {
            m.number = i;
            m.record = MessageStoreFormat::EncodeRecord(1, false, i, m.label, m.text, m.time);
            NegatedFile::NegateInPlace(m.record);
            call.start();
            publisher.Publish(m);
            callNs += call.nsecsElapsed();
            QCoreApplication::processEvents(); // messages keep arriving while earlier ones go out
        }
        if (!QTest::qWaitFor([&] { return publisher.Waiting() == 0; }, kWaitMs))
            state.SkipWithError("not all acknowledged");
        // qWaitFor sleeps between looks; only the thread's CPU time counts.
        g_threadMsPerMessage = (ThreadCpuMs() - cpu0) / kMessages;
        g_publishCallMs = double(callNs) / 1e6 / kMessages;
        state.counters["thread_ms_per_message"] = g_threadMsPerMessage;
        state.counters["publish_call_ms"] = g_publishCallMs;
        publisher.Stop();
    }
}

BENCHMARK(BM_SerialLineToSubscriber)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_MosquittoPubRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_InProcessRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_WindowThreadPerPublish)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    reporter.RunSelected();
    auto line = [](const char* what, const Stats& s) {
        std::printf("%-52s median %7.3f ms   p99 %7.3f ms\n", what, s.median, s.p99);
    };
    line("serial line -> subscriber (the program)", g_line);
    line("floor: mosquitto_pub -> subscriber", g_floor);
    line("broker alone: in-process publish -> subscriber", g_floorInProcess);
    if (g_floor.median > 0)
        std::printf("%-52s %6.2f (target <= 2)\n", "median, serial line / mosquitto_pub floor",
                    g_line.median / g_floor.median);
    if (g_floorInProcess.median > 0)
        std::printf("%-52s %6.2f\n", "median, serial line / broker alone", g_line.median / g_floorInProcess.median);
    if (g_threadMsPerMessage >= 0) {
        std::printf("%-52s %6.3f ms (target <= 0.5 ms)\n", "window-thread CPU per shared message",
                    g_threadMsPerMessage);
        std::printf("%-52s %6.3f ms\n", "the Publish() call alone", g_publishCallMs);
    }
    return 0;
}
