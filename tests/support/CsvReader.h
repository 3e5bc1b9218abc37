// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

namespace TestSupport {

// The rows of a CSV text as RFC 4180 writes them: fields in double quotes may hold commas,
// doubled quotes and line breaks; lines end with CR LF.
QList<QStringList> ReadCsv(const QString& text);

} // namespace TestSupport
