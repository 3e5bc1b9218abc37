// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailSearchDlg.h"
#include "SearchCommand.h"

#include "app/CommandLine.h"
#include "base/DataDirectory.h"
#include "base/QtTranslation.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <optional>

namespace {

void NameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("pelorin-search"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    // The mode is chosen before any application object exists: the command-line query needs no
    // window system and runs without a display.
    const std::optional<QString> windowDataDir = SearchCommand::WindowDataDir(CommandLine::Arguments(argc, argv));
    if (!windowDataDir) {
        QCoreApplication app(argc, argv);
        NameProgram();
        SearchCommand command;
        if (!command.Parse(SearchCommand::Arguments(argc, argv)))
            return command.Answer();
        return command.Run();
    }

    const QString program = QStringLiteral("pelorin-search");
    if (CommandLine::DisplayMissing()) {
        CommandLine::PrintError(CommandLine::NoDisplayMessage(program));
        return CommandLine::kNoDisplay;
    }
    std::optional<CommandLine::ConnectGuard> connecting(std::in_place, program);
    QApplication app(argc, argv);
    connecting.reset();
    NameProgram();
    QtTranslation::Install(app);
    Pictures::InitResources();
    QApplication::setWindowIcon(Pictures::Icon(Pic::kProgramIcon));
    DataDirectory::SetOverride(*windowDataDir);

    CDetailSearchDlg window;
    window.show();
    return app.exec();
}
