// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <string>

namespace BenchSupport {

inline constexpr int kDays = 30;
inline constexpr int kPerDay = 20'000;

// A 30-day store of 600,000 freight messages, 20,000 a day, newest first, today's at the front,
// generated once per process with a fixed seed into a temporary data.dat.
struct GeneratedStore {
    QTemporaryDir dir;
    QString path;      // data.dat
    QByteArray stored; // its bytes
};
const GeneratedStore& Store();

// A data directory for running the program on the generated store: its data.dat and a config.ini
// that names and shows all seven mailboxes as its records are labelled.
void PrepareDataDirectory(const QString& path);

// Keeps each benchmark's real time per iteration and prints time ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    // Runs the benchmarks the command line selects with this reporter, then prints the heading of
    // the ratios that follow.
    void RunSelected();
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints "what  a/b" when both were run.
    void PrintRatio(const char* what, const char* a, const char* b) const;
};

} // namespace BenchSupport
