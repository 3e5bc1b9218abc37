// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace AtomicFile {

// AtomicFile::Write for a file that holds a secret (a password): the new file is readable and
// writable by its owner only, from before its first byte is written.
[[nodiscard]] bool WriteOwnerOnly(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace AtomicFile
