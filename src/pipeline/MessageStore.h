#pragma once

#include "base/Mailboxes.h"
#include "pipeline/MessageStoreFormat.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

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
    [[nodiscard]] bool Flush();

    // Drops the messages older than the retention period (1-30 days). False when the file could
    // not be read or rewritten; it is then left as it was.
    [[nodiscard]] bool PurgeOldMessages(int retentionDays);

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
    [[nodiscard]] TodayMessages ReloadToday(const std::array<bool, kMailboxCount>& shown);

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
