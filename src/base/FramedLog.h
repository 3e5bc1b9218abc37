// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <array>
#include <functional>
#include <optional>

// An append-only file of entries that survives a torn write: each entry is a 4-byte mark, the
// payload's length (4 bytes, little endian), the CRC-32 of the length bytes and the payload
// (4 bytes, little endian), then the payload. The mark lets a reader find the next entry behind
// a damaged one; the check recognises a torn or damaged entry, which is passed over.
namespace FramedLog {

using Mark = std::array<char, 4>;

QByteArray Encode(const Mark& mark, QByteArrayView payload);

// The CRC-32 of a followed by b.
quint32 Crc32(QByteArrayView a, QByteArrayView b = {});

// Calls take(payload) for every sound entry in order; take returns false for a payload it does
// not recognise, which then counts as damage. Returns the bytes that formed no taken entry.
// Never reads past the end.
qsizetype Decode(QByteArrayView bytes, const Mark& mark, quint32 maxPayload,
                 const std::function<bool(QByteArrayView payload)>& take);

// The whole file (a missing one is empty); nothing, with the reason, when it cannot be read.
std::optional<QByteArray> ReadFile(const QString& path, QString* error);

// Waits until the file's written bytes are on the disk.
bool SyncToDisk(QFile& file);

} // namespace FramedLog
