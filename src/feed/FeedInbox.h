// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "feed/FeedPayload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <set>

class SyncedAppender;

// What a receiving desk has taken of each feed, in share.inbox beside the store, so that a
// message delivered again (at least once) is stored once, also across restarts.
//
// A new message is written ahead: appended to the file and synced from a thread of its own, and
// only then handed on (Ready), in the order taken. So once the store has a message, the inbox
// knows it; and a message the inbox has that a crash kept from the store is found at the next
// start (Unconfirmed()) and can be stored then. Per feed it keeps the highest seq taken and the
// lower ones not yet seen (a gap: they may still come); a seq taken before is a duplicate.
//
// The file is a FramedLog with the mark 50 49 42 A5. Entry payloads:
//   'M' seq (8 bytes LE) feed length (1) feed (UTF-8) label length (2 LE) label (GBK) record
//       a message taken (the plain record)
//   'S' seq (8 bytes LE) feed length (1) feed (UTF-8) count (4 LE) count seqs (8 LE each)
//       a feed's highest seq and the seqs below it still missing (heads a rewritten file)
// Entries are read in order; a torn or damaged one is passed over.
class FeedInbox : public QObject {
    Q_OBJECT
public:
    static QString FileName() { return QStringLiteral("share.inbox"); }
    // Missing seqs remembered per feed; a longer gap forgets its oldest ones.
    static constexpr int kMaxMissing = 10000;

    explicit FeedInbox(QString path, QObject* parent = nullptr);
    ~FeedInbox() override;

    // Reads the file. False, with the reason, when it is there but cannot be read: what was
    // taken is then unknown.
    [[nodiscard]] bool Open(QString* error = nullptr);

    // The messages taken since the file was last rewritten, in order: the newest of them may
    // have missed the store.
    const QList<FeedPayload::FeedMessage>& Unconfirmed() const { return m_unconfirmed; }

    // A new message is written ahead and handed on by Ready(); false for one taken before.
    bool Take(FeedPayload::FeedMessage message);

    quint64 Highest(const QString& feed) const;
    // Seqs below the highest of each feed not yet seen.
    qsizetype Missing() const;
    // Bytes of the file, about.
    qint64 FileBytes() const { return m_fileBytes; }
    bool Failing() const { return m_failing; }
    QString LastError() const { return m_lastError; }

    // Rewrites the file as each feed's state, dropping the messages: call it when the store has
    // every message handed on. Nothing happens while a message is on its way to the disk.
    void Compact();

    struct FeedState {
        quint64 highest = 0;
        std::set<quint64> missing;
        bool operator==(const FeedState&) const = default;
    };
    struct Contents {
        QHash<QString, FeedState> feeds;
        QList<FeedPayload::FeedMessage> messages; // since the last states
        qsizetype damagedBytes = 0;
    };
    static Contents Decode(QByteArrayView bytes);
    static QByteArray EncodeMessage(const FeedPayload::FeedMessage& message);
    static QByteArray EncodeState(const QString& feed, const FeedState& state);

Q_SIGNALS:
    // A message taken is on the disk (or cannot be written: it goes on all the same).
    void Ready(const FeedPayload::FeedMessage& message);
    // Missing() or Failing() changed.
    void StateChanged();

private:
    void Written(quint64 upTo, bool ok, const QString& error);
    // Marks seq as taken in state; false when it was taken before.
    static bool Mark(FeedState& state, quint64 seq, qsizetype* missingChange);

    QString m_path;
    QHash<QString, FeedState> m_feeds;
    qsizetype m_missing = 0;
    QList<FeedPayload::FeedMessage> m_unconfirmed;
    QList<FeedPayload::FeedMessage> m_waiting; // taken, not yet on the disk
    quint64 m_taken = 0;                       // marks of the writer: messages taken this run
    quint64 m_handed = 0;                      // of them, handed on
    qint64 m_fileBytes = 0;
    bool m_failing = false;
    QString m_lastError;
    std::unique_ptr<SyncedAppender> m_writer;
};
