// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FramedLog.h"

#include "base/AtomicFile.h"

#include <QtEndian>
#include <zlib.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr qsizetype kHeaderSize = 12; // mark, length, check

} // namespace

namespace FramedLog {

// A missing file gives empty bytes. On failure the bytes are nullopt, and the reason goes to error
// when it is non-null.
std::optional<QByteArray> ReadFile(const QString& path, QString* error) {
    AtomicFile::ReadResult read = AtomicFile::ReadAll(path, AtomicFile::MissingFile::ReadEmpty);
    if (!read.ok() && error)
        *error = read.error;
    return std::move(read.bytes);
}

quint32 Crc32(QByteArrayView a, QByteArrayView b) {
    // zlib takes a null buffer as a request for the initial value: an empty part (often null)
    // must not be handed on, or it wipes out the check of the other.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const QByteArrayView part : {a, b})
        if (!part.isEmpty())
            crc = crc32(crc, reinterpret_cast<const Bytef*>(part.data()), uInt(part.size()));
    return quint32(crc);
}

// The check covers the length bytes as well as the payload, so a damaged length is caught too; a
// 5-byte payload gives a 17-byte entry.
QByteArray Encode(const Mark& mark, QByteArrayView payload) {
    QByteArray entry;
    entry.reserve(kHeaderSize + payload.size());
    entry.append(mark.data(), 4);
    char length[4];
    qToLittleEndian(quint32(payload.size()), length);
    entry.append(length, 4);
    char check[4];
    qToLittleEndian(Crc32(QByteArrayView(length, 4), payload), check);
    entry.append(check, 4);
    entry.append(payload.data(), payload.size());
    return entry;
}

qsizetype Decode(QByteArrayView bytes, const Mark& mark, quint32 maxPayload,
                 const std::function<bool(QByteArrayView payload)>& take) {
    const QByteArrayView markView(mark.data(), 4);
    qsizetype damaged = 0;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Bytes skipped before the next mark count as damage.
        const qsizetype at = bytes.indexOf(markView, pos);
        if (at < 0) {
            damaged += bytes.size() - pos;
            break;
        }
        damaged += at - pos;
        // A header that would run past the end is unsound.
        bool sound = bytes.size() - at >= kHeaderSize;
        quint32 length = 0;
        if (sound) {
            length = qFromLittleEndian<quint32>(bytes.data() + at + 4);
            // The maxPayload bound rejects a damaged length before it is used; the second test
            // keeps the payload slice inside the bytes.
            sound = length <= maxPayload && bytes.size() - at - kHeaderSize >= qsizetype(length);
        }
        if (sound) {
            const QByteArrayView payload = bytes.sliced(at + kHeaderSize, length);
            const quint32 check = qFromLittleEndian<quint32>(bytes.data() + at + 8);
            // The && means take is never called for an entry whose check fails.
            sound = check == Crc32(bytes.sliced(at + 4, 4), payload) && take(payload);
        }
        if (!sound) {
            // Damaged or torn: look for the next mark behind this one.
            damaged += 1;
            // Only one byte is counted here; the rest are rescanned. A torn 12-byte header at the
            // end with no later mark counts 1 here and 11 from the next search.
            pos = at + 1;
            continue;
        }
        // Jumps over the whole entry, so a mark inside a payload is never read as an entry's
        // start.
        pos = at + kHeaderSize + length;
    }
    return damaged;
}

// fdatasync on Linux skips metadata that is not needed to read the data back; _commit on Windows,
// fsync elsewhere.
bool SyncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace FramedLog
