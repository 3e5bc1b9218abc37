// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AtomicFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The journal beside data.dat: the records stored since data.dat was last rewritten, oldest
// first, each exactly as it goes into data.dat (negated). An entry is the 4-byte mark
// 50 4A 52 A5, the record's length (4 bytes, little endian), the CRC-32 of the length bytes and
// the record (4 bytes, little endian), then the record. The mark lets a reader find the next entry
// behind a damaged one; the check recognises a torn or damaged entry, which is dropped.
namespace StoreJournal {

// The journal that belongs to a data.dat: data.journal in the same folder.
QString PathFor(const QString& dataPath);

// The recovery file beside data.dat: data.recovery, in the journal's format. It holds the
// messages that neither data.dat nor the journal could take at exit; the next start merges it
// into the journal and removes it.
QString RecoveryPathFor(const QString& dataPath);

QByteArray EncodeEntry(QByteArrayView record);

// data.dat as it was when the journal was begun: its size and the check of its first bytes. A
// data.dat that still matches holds none of the journal's records. Its entry's payload is a zero
// byte, "BASE", the size (8 bytes) and the check (4 bytes), little endian.
struct Base {
    qint64 size = 0;
    quint32 headCheck = 0;
    bool operator==(const Base&) const = default;
};
Base BaseOf(QByteArrayView stored);
// The base of the bytes front followed by rest, without putting them together.
Base BaseOf(QByteArrayView front, QByteArrayView rest);
QByteArray EncodeBase(const Base& base);

struct Entries {
    std::optional<Base> base;
    QList<QByteArray> records;  // sound entries, oldest first, each record once
    qsizetype damagedBytes = 0; // bytes that formed no sound entry (a torn tail, damage)
};
// Every sound entry whose record is one whole data.dat record. Never reads past the end.
Entries Decode(QByteArrayView journal);

// How many of the journal's records (oldest first) data.dat already holds: a rewrite puts every
// record journaled so far in front of data.dat, so data.dat's newest record tells where its
// rewrite stood. Those behind it in the journal are not in data.dat yet.
// A data.dat that still matches the journal's base holds none of them.
qsizetype AppliedCount(QByteArrayView stored, const QList<QByteArray>& records,
                       const std::optional<Base>& base = std::nullopt);

// The records that are not yet in the stored bytes, newest first: what goes in front of them.
QByteArray Front(QByteArrayView stored, const QList<QByteArray>& records,
                 const std::optional<Base>& base = std::nullopt);

// The stored bytes with the records that are not yet in them put in front, newest first.
QByteArray Apply(QByteArrayView stored, const QList<QByteArray>& records,
                 const std::optional<Base>& base = std::nullopt);

// The journal and the recovery file read as one: each record once, the journal's first.
Entries DecodeWithRecovery(QByteArrayView journal, QByteArrayView recovery);

// The store as data.dat, its journal and a recovery file make it, for readers outside the
// program: what the program shows. Only reads; a missing file counts as empty and is not created.
// Mapped: data.dat is mapped instead of copied (a StoreImage, the journal's records in front), for
// a reader that scans it once; the bytes are then valid only while the result lives. The journal
// and the recovery file are small and always read.
enum class Access { Copied, Mapped };
AtomicFile::ReadResult ReadStoreImage(const QString& dataPath, Access access = Access::Copied);

} // namespace StoreJournal
