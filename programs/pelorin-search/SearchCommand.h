// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/MessageQuery.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// pelorin-search's command-line query: the query bar's conditions and a time range as options,
// its result text, only the count, or the messages as CSV on standard output. It only reads: a missing data.dat is an
// empty store.
class SearchCommand {
public:
    static constexpr int kUnreadableStore = 1;
    static constexpr int kUsageError = 2;

    SearchCommand();

    // Gives the application object the program's name and version.
    static void NameProgram();

    // The arguments as the locale's encoding writes them (the program's name first). Needs the
    // application object.
    static QStringList Arguments(int argc, char** argv);

    // The data folder the window is to read (empty: the default one), or nothing when the
    // arguments ask for the command-line query: any of its modes, --help, or anything else the
    // window does not take. Needs no application object.
    static std::optional<QString> WindowDataDir(const QStringList& arguments);

    // Reads the arguments (the program's name first). False: nothing to run; Answer() prints
    // the help or what is wrong and gives the exit status.
    [[nodiscard]] bool Parse(const QStringList& arguments);
    int Answer() const;

    // Runs the query over the store of the data directory and writes the result; the exit status.
    int Run() const;

private:
    bool Fail(const QString& error);

    QCommandLineParser m_parser;
    QCommandLineOption m_dataDir;
    QCommandLineOption m_print;
    QCommandLineOption m_count;
    QCommandLineOption m_csv;
    QCommandLineOption m_from;
    QCommandLineOption m_to;
    QCommandLineOption m_masked;
    QCommandLineOption m_mailbox;
    QCommandLineOption m_text;
    QCommandLineOption m_day;
    QCommandLineOption m_help;
    QString m_error;
    bool m_parsed = false;
    QueryConditions m_conditions;
    TimeRange m_range;
};
