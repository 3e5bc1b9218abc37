// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreWriter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

// The message store. It keeps the stored image of data.dat in memory (data.dat mapped, the
// messages not yet in it in front), where the query bar searches it, and hands each new message
// to a StoreWriter, which journals it at once and rewrites data.dat from time to time on a thread
// of its own: storing a message never waits for the disk. After each rewrite the image becomes
// the new file with the messages stored since in front. A message that cannot be written stays
// in memory and goes to disk with the next successful write; the old contents are never written
// over without being known.
class MessageStore : public QObject {
    Q_OBJECT
public:
    explicit MessageStore(QString path, StoreWriter::Timing timing = {});
    // Messages handed over are journaled before the store goes; Close() also writes data.dat.
    ~MessageStore() override;

    const QString& Path() const { return m_path; }

    // Puts one message in front of the store, stamped with Clock::Now(), and hands it to the
    // writer. Returns at once; see WriteFailing() for how the writing goes.
    void StoreRecord(int mailbox, QByteArrayView labelText, QByteArrayView recordText, qint64 counter, bool matched);
    // The same for one record already in stored bytes (MessageStoreFormat::EncodeRecord).
    void StoreEncoded(QByteArray storedRecord);

    // Writes every pending message into data.dat now and waits for it. True when none is left
    // pending.
    [[nodiscard]] bool Flush();

    // At exit: Flush() and stop the writer. False when data.dat could not take everything: the
    // pending messages are then in the journal beside data.dat, which the next start replays
    // (as far as the journal could be written: WriteFailing() tells). Calling it again retries.
    [[nodiscard]] bool Close();

    // After a Close() that failed, when the user gives up: writes the pending messages to the
    // recovery file beside data.dat (data.recovery), which the next start merges into the store
    // before anything reads it. True when the file holds them all (or nothing was pending).
    [[nodiscard]] bool WriteRecoveryFile();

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

    // The journal or data.dat cannot be written; the messages wait in memory meanwhile.
    bool WriteFailing() const { return m_writer.CurrentState().failing; }
    // Messages not yet in data.dat.
    int PendingCount() const { return m_writer.CurrentState().unwritten; }
    // Messages stored so far (by this object) that are on disk, in the journal or in data.dat.
    quint64 SafeCount() const { return m_writer.CurrentState().safe; }
    QString LastError() const { return m_writer.CurrentState().lastError; }

    // Whether the image holds data.dat as it is (read by ReloadToday() or the purge), not only
    // the pending messages.
    bool ImageKnown() const { return m_known; }
    // The stored bytes as they are meant to be on disk (pending messages included).
    QByteArrayView StoredImage() const { return m_image.Bytes(); }
    // The same bytes shared, for a reader on another thread: valid, and as they were, for as long
    // as the result lives, whatever is stored or rewritten meanwhile. Nothing is copied.
    AtomicFile::ReadResult SharedImage() const { return m_image.Share(); }

Q_SIGNALS:
    // WriteFailing() or LastError() changed.
    void StateChanged();

private:
    bool Refresh();
    void OnWriterStateChanged();
    void TakeRewritten();

    QString m_path;
    StoreWriter m_writer;
    StoreImage m_image;            // stored bytes: newer records, then the file as last read or written
    bool m_known = false;          // the part behind the newer records is the file's current content
    quint64 m_externalChanges = 0; // the writer's count of outside changes the image has taken in
    quint64 m_stored = 0;          // records handed to the writer
    quint64 m_baseHolds = 0;       // how many of them the file part of the image holds
    QList<qsizetype> m_newerSizes; // the sizes of the others, oldest first
};
