#include "app/CommandLine.h"
#include "app/MyApp.h"

#include <cstdlib>

namespace {
QtMessageHandler g_toolkitHandler = nullptr;

// While the application reaches the window system, a failure there (a display that does not
// answer) ends the program with one plain line and a failure status instead of an abort.
void OnMessageWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_toolkitHandler(type, context, message);
        return;
    }
    CommandLine::PrintError(CommandLine::NoDisplayMessage());
    std::_Exit(CommandLine::kNoDisplay);
}
} // namespace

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

    g_toolkitHandler = qInstallMessageHandler(OnMessageWhileConnecting);
    CMyApp app(argc, argv);
    qInstallMessageHandler(g_toolkitHandler);
    if (!app.InitInstance())
        return app.ExitCode();
    return app.exec();
}
