#pragma once

#include "app/LaunchOptions.h"

#include <QCommandLineParser>
#include <QStringList>

// The program's own options. They are read before the window system is reached, so a wrong
// option or a missing display ends the program with a plain message on the terminal.
class CommandLine {
public:
    static constexpr int kUsageError = 2;
    static constexpr int kNoDisplay = 1;

    CommandLine();

    // Reads the arguments (the program's name first). False: the program ends at once with the
    // status Answer() gives.
    [[nodiscard]] bool Parse(const QStringList& arguments);
    LaunchOptions Options() const;

    // Prints the help or the version (standard output) or the usage error (standard error) and
    // returns the exit status. Needs the application object, which names the program.
    int Answer() const;

    static QStringList Arguments(int argc, char** argv);

    // True when the window system the program would use needs a display and none is named.
    static bool DisplayMissing();
    // The one line printed when no display can be reached.
    static QString NoDisplayMessage();
    static void PrintError(const QString& line);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_dataDir;
    QCommandLineOption m_device;
    QCommandLineOption m_demo;
    QCommandLineOption m_noSplash;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    bool m_parsed = false;
    QString m_error;
};
