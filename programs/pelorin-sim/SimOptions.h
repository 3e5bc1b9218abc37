// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Simulator.h"

#include <QCommandLineParser>
#include <optional>

// pelorin-sim's command line.
namespace SimOptions {

// The options, --help among them, and the program's description.
void Add(QCommandLineParser& parser);

// The options the parsed command line gives, or nothing (and why in *error) when one is wrong.
// The file of --replay is not read here.
std::optional<Simulator::Options> Read(const QCommandLineParser& parser, QString* error = nullptr);

} // namespace SimOptions
