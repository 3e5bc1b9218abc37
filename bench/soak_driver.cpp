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
#include <QTimer>
#include <cstdio>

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
    const int result = app.exec();
    std::printf("%d queries answered\n", queries);
    return result;
}
