// SPDX-License-Identifier: GPL-3.0-or-later
// The view's message panes: InsertLiveMessage with 20,000 messages already there against the same
// insertion into empty panes; 600,000 messages set into the visible pane and its first screen
// painted; a jump to the middle and its screen painted.
// `bench_panes --prepare-data-dir DIR` writes the generated store and a config.ini into DIR, for
// measuring the running program.
#include "BenchSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/AtomicFile.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "mainview/MessagePanes.h"
#include "messages/AcceptedMessage.h"
#include "store/MessageStoreFormat.h"
#include "widgets/MessageBox.h"
#include "widgets/MessagePane.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {
const int kFilled = qEnvironmentVariableIntValue("PELORIN_BENCH_FILL") > 0
                        ? qEnvironmentVariableIntValue("PELORIN_BENCH_FILL")
                        : 20000;

AcceptedMessage Message(qint64 number, bool matched) {
    AcceptedMessage message;
    message.mailbox = 1 + int(number % 3);
    message.label = Gbk::FromUnicode(u"货运信息");
    message.text = Gbk::FromUnicode(u"杭州到上海，有货二十吨，求九米六高栏车，电话13912345678，价格面议") +
                   (matched ? QByteArray(" hot") : QByteArray());
    message.maskedText = MaskPhoneNumbers(message.text);
    message.number = number;
    message.time = QDateTime::currentDateTime();
    message.attention = matched;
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
            const AcceptedMessage m = Message(i, i % 10 == 0);
            stored += MessageStoreFormat::EncodeRecord(m.mailbox, m.attention, i, m.label, m.text, now);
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
        frame->View()->InsertLiveMessage(Message(number, number % 10 == 0));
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

// The generated store's messages as GBK pane text, newest first: number, label and text, time.
const QByteArray& StoredPaneText() {
    static const QByteArray text = [] {
        QByteArray all;
        for (const MessageStoreFormat::Message& m : MessageStoreFormat::Decode(BenchSupport::Store().stored))
            all += m.number + "  " + MessageStoreFormat::FormatStoredLine(m.body + m.time + "\r\n\r\n");
        return all;
    }();
    return text;
}

void BM_Set600000_FirstScreen(benchmark::State& state) {
    const QByteArray& text = StoredPaneText();
    Frame frame(0);
    MessagePanes& panes = frame.frame->View()->Panes();
    CMessagePane* pane = panes.Widget(MessagePanes::kAll);
    qsizetype entries = 0;
    for (auto _ : state) {
        panes.SetText(MessagePanes::kAll, text, Qt::black);
        pane->viewport()->repaint();
        state.PauseTiming();
        entries = pane->Count();
        panes.Clear();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_Set600000_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollToMiddle(benchmark::State& state) {
    Frame frame(0);
    MessagePanes& panes = frame.frame->View()->Panes();
    panes.SetText(MessagePanes::kAll, StoredPaneText(), Qt::black);
    CMessagePane* pane = panes.Widget(MessagePanes::kAll);
    pane->viewport()->repaint();
    qsizetype target = pane->Count() / 2;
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
    if (argc == 3 && qstrcmp(argv[1], "--prepare-data-dir") == 0) {
        BenchSupport::PrepareDataDirectory(QString::fromLocal8Bit(argv[2]));
        std::printf("data directory ready: %s\n", argv[2]);
        return 0;
    }
    Pictures::InitResources();
    LaunchOptions::Current().noSplash = true;
    MessageBox::SetAnswererForTesting([](const MessageBox::Request&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const QByteArray what = "InsertLiveMessage with " + QByteArray::number(kFilled) + " messages / into empty panes";
    reporter.PrintRatio(what.constData(), "BM_InsertLiveMessage_20000/iterations:500",
                        "BM_InsertLiveMessage_Empty/iterations:500");
    return 0;
}
