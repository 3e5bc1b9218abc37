#pragma once

#include "base/Mailboxes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// data.dat: every counted message, newest first, each byte stored negated. A record in plain
// bytes: LF, the mailbox byte 1-7, '1' or '0' (matched), the number (at least 4 digits), CR, the
// label (space-padded to at least 9 bytes), the text, the local time as 14 digits, CR.
namespace MessageStoreFormat {

// Where one record lies in the stored bytes, and its fixed fields.
struct RecordSpan {
    qsizetype begin = 0;     // its LF
    qsizetype numberEnd = 0; // the CR after the number
    qsizetype end = 0;       // its closing CR
    int mailbox = 0;
    bool matched = false;
    qint64 number = 0;
    int year = 0, month = 0, day = 0;

    qsizetype TimeBegin() const { return end - 14; }
};

// The next sound record at or after pos in the stored bytes. Bytes that do not form a record
// are skipped; a record cut by the end of the data ends the walk (nothing is returned).
std::optional<RecordSpan> NextRecord(QByteArrayView stored, qsizetype pos);

// The record in stored (negated) bytes. Line breaks inside the label or the text are left out:
// they would split the record.
QByteArray EncodeRecord(int mailbox, bool matched, qint64 number, QByteArrayView label, QByteArrayView text,
                        const QDateTime& time);

// A stored body (label and text, the 14 time digits, then CR LF CR LF) as a pane line:
// label and text, a space, 2004年03月15日08:30:05 and the CR LF CR LF.
QByteArray FormatStoredLine(QByteArrayView body);

// Whether the purge keeps a message of y-m-d when today is `today` and the retention is
// `retentionDays`: its age in days must be below the retention, counting at most one month
// boundary.
bool KeepOnPurge(QDate today, int y, int m, int d, int retentionDays);
int DaysInMonth(int month, int year);

// A record decoded to plain fields (tests and readers of the whole store).
struct Message {
    int mailbox = 0;
    bool matched = false;
    QByteArray number;            // as stored
    QByteArray body;              // label and text
    QByteArray time;              // 14 digits
    qsizetype begin = 0, end = 0; // in the stored bytes; end is one past the closing CR
};
QList<Message> Decode(QByteArrayView stored);

} // namespace MessageStoreFormat

// The message store. It keeps the stored image of data.dat in memory and replaces the file
// atomically after each message. A message that cannot be written stays pending in memory and
// goes to the file with the next successful write; the old contents are never written over
// without being known.
class MessageStore {
public:
    explicit MessageStore(QString path);

    const QString& Path() const { return m_path; }

    // Puts one message in front of the store, stamped with Clock::Now(). Returns whether the
    // file now holds it (false: it is pending, see WriteFailing()).
    bool StoreRecord(int mailbox, QByteArrayView labelText, QByteArrayView recordText, qint64 counter, bool matched);

    // Tries again to write pending messages. True when none is left pending.
    bool Flush();

    // Drops the messages older than the retention period (1-30 days). False when the file could
    // not be read or rewritten; it is then left as it was.
    bool PurgeOldMessages(int retentionDays);

    struct TodayMessages {
        bool readable = false; // false: data.dat could not be read; only pending messages are listed
        // The message counter to take over (0: no message today); empty: keep the counter.
        std::optional<qint64> counter;
        // The number the count pane shows, when there was a message today.
        std::optional<qint64> countPaneNumber;
        // Pane texts (GBK): all messages plain (1014) and masked (1017) - those of shown
        // mailboxes - and my information plain (1015) and masked (1018) - every matched one.
        QByteArray all, allMasked, mine, mineMasked;
    };
    // Today's leading run of messages, newest first. shown[i] tells whether mailbox i + 1 is shown.
    TodayMessages ReloadToday(const std::array<bool, kMailboxCount>& shown);

    // The last write failed and messages are waiting in memory.
    bool WriteFailing() const { return m_writeFailing; }
    int PendingCount() const { return m_pendingCount; }
    const QString& LastError() const { return m_lastError; }

    // The stored bytes as they are meant to be on disk (pending messages included).
    QByteArrayView StoredImage() const { return m_image; }

private:
    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified, changed;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp Stamp() const;
    bool Refresh();
    bool WriteImage();

    QString m_path;
    QByteArray m_image;           // stored bytes: pending records, then the file as last read or written
    qsizetype m_pendingBytes = 0; // leading bytes of m_image not yet in the file
    int m_pendingCount = 0;
    bool m_known = false; // the part behind the pending records is the file's current content
    FileStamp m_stamp;    // the file as it was when it was last read or written
    bool m_writeFailing = false;
    QString m_lastError;
};
