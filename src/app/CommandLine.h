// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The one line the program prints when no display can be reached.
    static QString NoDisplayMessage(const QString& program = QStringLiteral("pelorin"));
    static void PrintError(const QString& line);

    // While it lives, a fatal message of the toolkit (a display that does not answer while the
    // application object reaches the window system) ends the program with NoDisplayMessage() and
    // kNoDisplay instead of an abort.
    class ConnectGuard {
    public:
        explicit ConnectGuard(const QString& program);
        ~ConnectGuard();
        ConnectGuard(const ConnectGuard&) = delete;
        ConnectGuard& operator=(const ConnectGuard&) = delete;
    };

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_dataDir;
    QCommandLineOption m_device;
    QCommandLineOption m_demo;
    QCommandLineOption m_noSplash;
    QCommandLineOption m_share;
    QCommandLineOption m_remote;
    QCommandLineOption m_feed;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    bool m_parsed = false;
    QString m_error;
};
