// SPDX-License-Identifier: GPL-3.0-or-later
// pelorin-soak: the pelorin program, used as a user would during the soak: the detail search is
// opened once, and the query bar runs a query every few seconds with the next of a few texts.
// Takes pelorin's options.
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/MyApp.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "search/QueryBarDlg.h"
#include "widgets/HoverButton.h"

#include <QComboBox>
#include <QFile>
#include <QTimer>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    CommandLine commandLine;
    if (!commandLine.Parse(CommandLine::Arguments(argc, argv))) {
        const QCoreApplication answering(argc, argv);
        return commandLine.Answer();
    }
    LaunchOptions::Current() = commandLine.Options();
    CMyApp app(argc, argv);
    if (!app.InitInstance())
        return app.ExitCode();

    CMainFrame* frame = app.MainFrame();
    QTimer::singleShot(3000, frame, [frame] { frame->Router().Action(Cmd::kSearch)->trigger(); });

    auto* bar = frame->findChild<CQueryBarDlg*>();
    if (!bar) {
        std::fprintf(stderr, "pelorin-soak: no query bar\n");
        return 1;
    }
    const QStringList texts = {QStringLiteral("杭州"), QStringLiteral("冷藏"), QString(), QStringLiteral("13"),
                               QStringLiteral("高栏车")};
    int queries = 0;
    QObject::connect(bar, &CQueryBarDlg::QueryFinished, bar, [&queries] { ++queries; });
    QTimer ticker;
    int next = 0;
    QObject::connect(&ticker, &QTimer::timeout, bar, [&] {
        auto* button = bar->findChild<CHoverButton*>(QStringLiteral("button%1").arg(CQueryBarDlg::kQueryId));
        if (!button || !button->isEnabled())
            return; // the last query is still running
        bar->findChild<QComboBox*>(QStringLiteral("combo%1").arg(CQueryBarDlg::kCharactersId))
            ->setEditText(texts[next++ % texts.size()]);
        button->click();
    });
    ticker.start(5000);

    // The bytes the program holds on its heap, for the soak's samples beside the resident memory,
    // which also counts what the allocator keeps after it was freed.
    QTimer heap;
#ifdef __GLIBC__
    const QString heapFile = qEnvironmentVariable("SOAK_HEAP_FILE");
    QObject::connect(&heap, &QTimer::timeout, bar, [&heapFile] {
        const struct mallinfo2 info = mallinfo2();
        QFile file(heapFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(qulonglong((info.uordblks + info.hblkhd) / 1024)) + '\n');
    });
    if (!heapFile.isEmpty())
        heap.start(2000);
#endif
    const int result = app.exec();
    std::printf("%d queries answered\n", queries);
    return result;
}
