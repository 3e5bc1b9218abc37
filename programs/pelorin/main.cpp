// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/MyApp.h"

#include <optional>

int main(int argc, char** argv) {
    // The options are read before the window system is reached, so a wrong option or a missing
    // display is answered on the terminal.
    CommandLine commandLine;
    if (!commandLine.Parse(CommandLine::Arguments(argc, argv))) {
        const QCoreApplication answering(argc, argv); // names the program in the usage text
        return commandLine.Answer();
    }
    LaunchOptions::Current() = commandLine.Options();
    if (CommandLine::DisplayMissing()) {
        CommandLine::PrintError(CommandLine::NoDisplayMessage());
        return CommandLine::kNoDisplay;
    }

    std::optional<CommandLine::ConnectGuard> connecting(std::in_place, QStringLiteral("pelorin"));
    CMyApp app(argc, argv);
    connecting.reset();
    if (!app.InitInstance())
        return app.ExitCode();
    return app.exec();
}
