// SPDX-License-Identifier: GPL-3.0-or-later
// The detail-search window, a program of its own: pelorin-search hands itself over to it when
// no command-line query is asked for, so the query never loads the window system's libraries.
#include "DetailSearchDlg.h"
#include "SearchCommand.h"

#include "app/CommandLine.h"
#include "base/DataDirectory.h"
#include "base/MemoryRelease.h"
#include "base/QtTranslation.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <optional>

int main(int argc, char** argv) {
    const QString program = QStringLiteral("pelorin-search");
    const std::optional<QString> dataDir = SearchCommand::WindowDataDir(CommandLine::Arguments(argc, argv));
    if (!dataDir) {
        CommandLine::PrintError(program + QStringLiteral(": the window takes only --data-dir"));
        return SearchCommand::kUsageError;
    }
    if (CommandLine::DisplayMissing()) {
        CommandLine::PrintError(CommandLine::NoDisplayMessage(program));
        return CommandLine::kNoDisplay;
    }
    std::optional<CommandLine::ConnectGuard> connecting(std::in_place, program);
    QApplication app(argc, argv);
    connecting.reset();
    SearchCommand::NameProgram();
    QtTranslation::Install(app);
    Pictures::InitResources();
    QApplication::setWindowIcon(Pictures::Icon(Pic::kProgramIcon));
    DataDirectory::SetOverride(*dataDir);
    // A search result is as large as the store; the next search must not find the last one kept.
    MemoryRelease::ReturnLargeBlocksWhenFreed();

    CDetailSearchDlg window;
    window.show();
    return app.exec();
}
