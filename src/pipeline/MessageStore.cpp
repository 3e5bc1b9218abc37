#include "pipeline/MessageStore.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

#include <QFileInfo>

using namespace MessageStoreFormat;

namespace {
constexpr char kLineEnd[] = "\r\n\r\n";
}

MessageStore::MessageStore(QString path) : m_path(std::move(path)) {}

MessageStore::FileStamp MessageStore::Stamp() const {
    const QFileInfo info(m_path);
    FileStamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
        stamp.changed = info.metadataChangeTime();
    }
    return stamp;
}

// Makes the part of the image behind the pending records the file's current content: read
// again only when the file is not the one last read or written (the query bar only reads it,
// but a user may restore or remove it).
bool MessageStore::Refresh() {
    const FileStamp stamp = Stamp();
    if (m_known && stamp == m_stamp)
        return true;
    m_known = false;
    AtomicFile::ReadResult read = AtomicFile::ReadAll(m_path, AtomicFile::MissingFile::CreateEmpty);
    if (!read.ok()) {
        m_lastError = read.error;
        return false;
    }
    m_image.truncate(m_pendingBytes);
    m_image += *read.bytes;
    m_stamp = Stamp();
    m_known = true;
    return true;
}

bool MessageStore::WriteImage() {
    QString error;
    if (!AtomicFile::Write(m_path, m_image, &error)) {
        m_lastError = error;
        return false;
    }
    m_stamp = Stamp();
    m_known = true;
    m_pendingBytes = 0;
    m_pendingCount = 0;
    m_writeFailing = false;
    m_lastError.clear();
    return true;
}

bool MessageStore::StoreRecord(int mailbox, QByteArrayView labelText, QByteArrayView recordText, qint64 counter,
                               bool matched) {
    const QByteArray record = EncodeRecord(mailbox, matched, counter, labelText, recordText, Clock::Now());
    m_image.prepend(record);
    m_pendingBytes += record.size();
    ++m_pendingCount;
    return Flush();
}

bool MessageStore::Flush() {
    if (m_pendingCount == 0)
        return true;
    // Never write over contents that could not be read: the pending messages wait instead.
    if (!Refresh() || !WriteImage()) {
        m_writeFailing = true;
        return false;
    }
    return true;
}

bool MessageStore::PurgeOldMessages(int retentionDays) {
    if (!Refresh())
        return false;
    const QDate today = Clock::Now().date();
    qsizetype pos = 0;
    while (const auto span = NextRecord(m_image, pos)) {
        if (!KeepOnPurge(today, span->year, span->month, span->day, retentionDays)) {
            // Everything from here on is older: drop it unread.
            const qsizetype keep = span->begin;
            QString error;
            if (!AtomicFile::Write(m_path, QByteArrayView(m_image).first(keep), &error)) {
                m_lastError = error;
                return false;
            }
            m_image.truncate(keep);
            m_stamp = Stamp();
            m_pendingBytes = 0;
            m_pendingCount = 0;
            m_writeFailing = false;
            return true;
        }
        pos = span->end + 1;
    }
    return true;
}

MessageStore::TodayMessages MessageStore::ReloadToday(const std::array<bool, kMailboxCount>& shown) {
    TodayMessages result;
    result.readable = Refresh();
    const QByteArrayView image =
        result.readable ? QByteArrayView(m_image) : QByteArrayView(m_image).first(m_pendingBytes);
    const QDate today = Clock::Now().date();
    qint64 counter = 0;
    qsizetype pos = 0;
    bool any = false;
    while (const auto span = NextRecord(image, pos)) {
        if (span->year != today.year() || span->month != today.month() || span->day != today.day())
            break;
        any = true;
        pos = span->end + 1;
        const QByteArray number = NegatedFile::Negate(image.sliced(span->begin + 3, span->numberEnd - span->begin - 3));
        if (counter == 0) {
            counter = span->number;
            result.countPaneNumber = span->number;
        }
        const QByteArray prefix = number + "  ";
        const QByteArray labelAndText =
            NegatedFile::Negate(image.sliced(span->numberEnd + 1, span->TimeBegin() - span->numberEnd - 1));
        const QByteArray tail = NegatedFile::Negate(image.sliced(span->TimeBegin(), kTimeDigits)) + kLineEnd;
        const QByteArray plain = prefix + FormatStoredLine(labelAndText + tail);
        const QByteArray masked = prefix + FormatStoredLine(MaskPhoneNumbers(labelAndText) + tail);
        if (shown[span->mailbox - 1]) {
            result.all += plain;
            result.allMasked += masked;
        }
        if (span->matched) {
            result.mine += plain;
            result.mineMasked += masked;
        }
    }
    if (result.readable || any)
        result.counter = counter;
    return result;
}
