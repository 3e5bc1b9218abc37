// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreJournal.h"
#include "store/StoreImage.h"

#include "base/FramedLog.h"

#include "base/DataDirectory.h"
#include "store/MessageStoreFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

namespace {

constexpr char kMark[] = {'\x50', '\x4A', '\x52', '\xA5'};
constexpr qsizetype kMarkSize = sizeof(kMark);
constexpr qsizetype kHeaderSize = kMarkSize + 8; // mark, length, check
constexpr char kBaseTag[] = {'\0', 'B', 'A', 'S', 'E'};
constexpr qsizetype kBaseSize = sizeof(kBaseTag) + 12;
constexpr qsizetype kBaseHead = 64 * 1024; // the bytes of data.dat the base's check covers
// A record holds a text of at most 1021 bytes; anything far longer is damage.
constexpr quint32 kMaxRecordSize = 64 * 1024;

using FramedLog::Crc32;

// Whether the bytes are one whole data.dat record and nothing else: only a record at their
// start is looked at, never one further in.
bool IsOneRecord(QByteArrayView record) {
    if (record.isEmpty() || record.back() != static_cast<char>(0xF3)) // a record ends in a stored CR
        return false;
    const auto span = MessageStoreFormat::RecordAt(record, 0);
    return span && span->end == record.size() - 1;
}

} // namespace

namespace StoreJournal {

Base BaseOf(QByteArrayView stored) {
    return BaseOf(stored, {});
}

Base BaseOf(QByteArrayView front, QByteArrayView rest) {
    const QByteArrayView head = front.first(qMin(front.size(), kBaseHead));
    return Base{front.size() + rest.size(), Crc32(head, rest.first(qMin(rest.size(), kBaseHead - head.size())))};
}

QByteArray EncodeBase(const Base& base) {
    QByteArray payload(kBaseTag, sizeof(kBaseTag));
    char number[8];
    qToLittleEndian(quint64(base.size), number);
    payload.append(number, 8);
    qToLittleEndian(base.headCheck, number);
    payload.append(number, 4);
    return EncodeEntry(payload);
}

QString PathFor(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(DataFile::kJournal);
}

QString RecoveryPathFor(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(DataFile::kRecovery);
}

QByteArray EncodeEntry(QByteArrayView record) {
    return FramedLog::Encode({kMark[0], kMark[1], kMark[2], kMark[3]}, record);
}

Entries Decode(QByteArrayView journal) {
    Entries entries;
    QSet<QByteArray> seen; // an append retried after a failed flush may have reached the disk twice
    const QByteArrayView mark(kMark, kMarkSize);
    qsizetype pos = 0;
    while (pos < journal.size()) {
        const qsizetype at = journal.indexOf(mark, pos);
        if (at < 0) {
            entries.damagedBytes += journal.size() - pos;
            break;
        }
        entries.damagedBytes += at - pos;
        bool sound = journal.size() - at >= kHeaderSize;
        quint32 length = 0;
        if (sound) {
            length = qFromLittleEndian<quint32>(journal.data() + at + kMarkSize);
            sound = length <= kMaxRecordSize && journal.size() - at - kHeaderSize >= qsizetype(length);
        }
        QByteArrayView record;
        bool base = false;
        if (sound) {
            // The shape first, the check last: a damaged header costs no more than the bytes it
            // claims that really form a record, so damage is read in linear time.
            record = journal.sliced(at + kHeaderSize, length);
            base = record.size() == kBaseSize && record.startsWith(QByteArrayView(kBaseTag, sizeof(kBaseTag)));
            const quint32 check = qFromLittleEndian<quint32>(journal.data() + at + kMarkSize + 4);
            sound = (base || IsOneRecord(record)) && check == Crc32(journal.sliced(at + kMarkSize, 4), record);
        }
        if (sound && base) {
            if (!entries.base && entries.records.isEmpty())
                entries.base = Base{qint64(qFromLittleEndian<quint64>(record.data() + sizeof(kBaseTag))),
                                    qFromLittleEndian<quint32>(record.data() + sizeof(kBaseTag) + 8)};
            pos = at + kHeaderSize + length;
            continue;
        }
        if (!sound) {
            // Damaged or torn: look for the next mark behind this one.
            entries.damagedBytes += qMin(journal.size() - at, qsizetype(1));
            pos = at + 1;
            continue;
        }
        const QByteArray bytes = record.toByteArray();
        if (!seen.contains(bytes)) {
            seen.insert(bytes);
            entries.records.append(bytes);
        }
        pos = at + kHeaderSize + length;
    }
    return entries;
}

qsizetype AppliedCount(QByteArrayView stored, const QList<QByteArray>& records, const std::optional<Base>& base) {
    if (base && BaseOf(stored) == *base)
        return 0;
    const auto newest = MessageStoreFormat::RecordAt(stored, 0);
    if (!newest)
        return 0;
    const QByteArrayView first = stored.first(newest->end + 1);
    for (qsizetype j = records.size() - 1; j >= 0; --j) {
        if (records[j] != first)
            continue;
        // data.dat must hold this record and every older journaled one in front, newest first.
        qsizetype pos = 0;
        for (qsizetype i = j; i >= 0; --i) {
            if (!stored.sliced(pos).startsWith(records[i]))
                return 0;
            pos += records[i].size();
        }
        return j + 1;
    }
    return 0;
}

QByteArray Front(QByteArrayView stored, const QList<QByteArray>& records, const std::optional<Base>& base) {
    const qsizetype applied = AppliedCount(stored, records, base);
    qsizetype size = 0;
    for (qsizetype i = applied; i < records.size(); ++i)
        size += records[i].size();
    QByteArray front;
    front.reserve(size);
    for (qsizetype i = records.size() - 1; i >= applied; --i)
        front += records[i];
    return front;
}

QByteArray Apply(QByteArrayView stored, const QList<QByteArray>& records, const std::optional<Base>& base) {
    const QByteArray front = Front(stored, records, base);
    QByteArray out(front.size() + stored.size(), Qt::Uninitialized);
    std::copy(stored.begin(), stored.end(), std::copy(front.cbegin(), front.cend(), out.data()));
    return out;
}

Entries DecodeWithRecovery(QByteArrayView journal, QByteArrayView recovery) {
    if (recovery.isEmpty())
        return Decode(journal);
    // A recovery file repeats the journal's records and goes on behind them; read together, the
    // decoder's check for repeated records keeps each once, and a base comes from the journal
    // when it holds records.
    QByteArray both;
    both.reserve(journal.size() + recovery.size());
    both.append(journal.data(), journal.size());
    both.append(recovery.data(), recovery.size());
    return Decode(both);
}

AtomicFile::ReadResult ReadStoreImage(const QString& dataPath, Access access) {
    using AtomicFile::MissingFile;
    const QString journalPath = PathFor(dataPath);
    const QString recoveryPath = RecoveryPathFor(dataPath);
    AtomicFile::ReadResult result;
    // The program may rewrite data.dat and empty the journal between the two reads. A journal
    // that still begins as it did before data.dat was read was not emptied meanwhile, so it
    // holds every record that data.dat might lack; otherwise read again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const AtomicFile::ReadResult before = AtomicFile::ReadAll(journalPath, MissingFile::ReadEmpty);
        // The program takes a recovery file into the journal before it removes it.
        const AtomicFile::ReadResult recovery = AtomicFile::ReadAll(recoveryPath, MissingFile::ReadEmpty);
        // Mapped, the records the journal adds go into room in front of the mapping: the file
        // is not copied either way.
        std::optional<StoreImage> image;
        AtomicFile::ReadResult stored;
        if (access == Access::Mapped) {
            const qsizetype room = StoreImage::RoomFor(0) + before.bytes.value_or(QByteArray()).size() +
                                   recovery.bytes.value_or(QByteArray()).size();
            image = StoreImage::Open(dataPath, room, StoreImage::Pages::Entered, MissingFile::ReadEmpty, &stored.error);
            if (image)
                stored.bytes = QByteArray(); // read; the bytes are the image's
        } else {
            stored = AtomicFile::ReadAll(dataPath, MissingFile::ReadEmpty);
        }
        const AtomicFile::ReadResult after = AtomicFile::ReadAll(journalPath, MissingFile::ReadEmpty);
        if (!stored.ok())
            return stored;
        for (const AtomicFile::ReadResult* read : {&after, &recovery}) {
            if (!read->ok()) {
                result.error = read->error;
                return result;
            }
        }
        if (before.ok() && after.bytes->startsWith(*before.bytes)) {
            const Entries entries = DecodeWithRecovery(*after.bytes, *recovery.bytes);
            if (image) {
                image->Prepend(Front(image->Bytes(), entries.records, entries.base));
                return image->Share();
            }
            // Most of the time the journal is empty: the store is then data.dat as read, no copy.
            if (entries.records.isEmpty())
                return stored;
            result.bytes = Apply(*stored.bytes, entries.records, entries.base);
            return result;
        }
    }
    result.error = QStringLiteral("the store kept changing while it was read");
    return result;
}

} // namespace StoreJournal
