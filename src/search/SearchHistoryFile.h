// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AtomicFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// fword.dat: the character strings the query bar has searched for, in the order they were first
// used, each once. Stored negated; in plain bytes every entry is LF, the string (GBK), CR.
namespace SearchHistoryFile {

// The entries of the plain file bytes. Bytes outside an entry and an entry cut by the end of the
// file are passed over.
QList<QByteArray> Parse(QByteArrayView plain);

// Reads the history (a missing file is created empty). Empty optional: it could not be read.
struct LoadResult {
    std::optional<QList<QByteArray>> entries;
    QString error;
};
[[nodiscard]] LoadResult Load(const QString& path);

enum class RememberResult {
    Added,       // appended to the file
    Known,       // the file already holds it; nothing written
    NotStorable, // empty, or a line break would split the entry; nothing written
    Failed,      // the file could not be read or replaced; it is as it was
};
// Appends the string as a new entry unless the file already holds it. The rest of the file is
// kept byte for byte.
[[nodiscard]] RememberResult Remember(const QString& path, QByteArrayView text, QString* error = nullptr);

} // namespace SearchHistoryFile
