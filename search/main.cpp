#include "SearchCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The command-line query needs no window system: it runs without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelorin-search"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION));

    SearchCommand command;
    if (!command.Parse(SearchCommand::Arguments(argc, argv)))
        return command.Answer();
    return command.Run();
}
