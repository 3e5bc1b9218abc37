// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchCommand.h"

#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// The window's program: beside this one (the build folder), or in the installed library folder.
QString WindowProgram() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& path : {here.filePath(QStringLiteral(PELORIN_SEARCH_WINDOW)),
                                here.filePath(QStringLiteral("../lib/pelorin/" PELORIN_SEARCH_WINDOW))}) {
        if (QFileInfo(path).isExecutable())
            return QDir::cleanPath(path);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // The mode is chosen before anything else: the command-line query needs no window system,
    // runs without a display and loads only Qt's core.
    const bool window = SearchCommand::WindowDataDir(CommandLine::Arguments(argc, argv)).has_value();
    QCoreApplication app(argc, argv);
    SearchCommand::NameProgram();
    if (window) {
        const QString program = WindowProgram();
        if (program.isEmpty()) {
            std::fprintf(stderr, "pelorin-search: the window's program %s is not installed\n", PELORIN_SEARCH_WINDOW);
            return SearchCommand::kUnreadableStore;
        }
#if defined(Q_OS_UNIX)
        ::execv(QFile::encodeName(program).constData(), argv);
        std::perror("pelorin-search: cannot start the window");
        return SearchCommand::kUnreadableStore;
#else
        return QProcess::execute(program, QCoreApplication::arguments().mid(1));
#endif
    }
    SearchCommand command;
    if (!command.Parse(SearchCommand::Arguments(argc, argv)))
        return command.Answer();
    return command.Run();
}
