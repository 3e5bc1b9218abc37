// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class SyncedAppender;

// The messages of a feed that the broker has not yet acknowledged, kept in share.outbox beside
// the store so that none is lost to a broker that is away, a killed program or a power loss.
//
// Each message gets the feed's next sequence number (the last one given + 1, also across
// restarts). It is appended to the file and synced to the disk from a thread of the outbox's
// own; PublishableSeq() tells the window thread when it may be published. An acknowledged message is
// recorded as such (no sync needed: at worst it is published again) and the file is rewritten
// atomically without the acknowledged ones when they take most of it.
//
// The file is a FramedLog with the mark 50 4F 42 A5. Entry payloads:
//   'M' seq (8 bytes LE) topic length (2 bytes LE) topic (UTF-8) message payload
//   'A' seq (8 bytes LE)    the message seq was acknowledged
//   'S' seq (8 bytes LE)    the last sequence number given (heads a rewritten file)
//   'R' record              the newest stored record the feed has accounted for: the store's
//                           newest when sharing started, then each message's own beside its 'M'
//   'C' seq (8 bytes LE)    sharing ended the normal way (seq: the last given)
// So a start after a program that died while sharing finds the stored records newer than the
// last 'R': stored, but killed before their message reached the outbox.
// A file that cannot be written is reported (Failing()); its messages stay in memory, may be
// published all the same and are written with the next success.
class Outbox : public QObject {
    Q_OBJECT
public:
    struct Entry {
        quint64 seq = 0;
        QString topic;
        QByteArray payload;
        bool operator==(const Entry&) const = default;
    };

    static QString FileName() { return QStringLiteral("share.outbox"); }
    static constexpr qint64 kDefaultCapacity = 64 * 1024 * 1024; // bytes of waiting payloads

    explicit Outbox(QString path, qint64 capacity = kDefaultCapacity);
    // Waits until everything handed to the writer is on the disk (or failed).
    ~Outbox() override;

    // Reads the file. False, with the reason, when it is there but cannot be read: the next
    // sequence number is then unknown and nothing may be given one.
    [[nodiscard]] bool Open(QString* error = nullptr);

    quint64 NextSeq() const { return m_lastSeq + 1; }
    // Whether the waiting messages fill the outbox, so a new one cannot be taken.
    bool IsFull() const { return m_pendingBytes >= m_capacity; }
    // Takes a message numbered NextSeq(), whose stored record is record. False when the outbox
    // is full (nothing taken).
    bool Add(const QString& topic, QByteArray payload, QByteArrayView record = {});
    // The newest stored record the feed has accounted for (sharing starts).
    void AccountFor(QByteArrayView record);
    // Sharing ends the normal way.
    void Close();
    // As the file was opened: the last record accounted for, and whether sharing had ended the
    // normal way.
    QByteArray AccountedRecord() const { return m_opened.accountedRecord; }
    bool ClosedCleanly() const { return m_opened.closed; }
    // The broker has the message: it leaves the outbox. Unknown numbers are passed over.
    void Acknowledge(quint64 seq);

    // The messages waiting for an acknowledgement, in order of seq.
    const std::map<quint64, Entry>& Pending() const { return m_pending; }
    // Messages up to this number are on the disk, or could not be written and wait in memory:
    // either way they may be published now.
    quint64 PublishableSeq() const { return m_publishable; }
    bool Failing() const { return m_failing; }
    QString LastError() const { return m_lastError; }
    // Messages refused because the outbox was full, since it was opened.
    quint64 Refused() const { return m_refused; }

    // Encoding of the file, for readers and tests.
    struct Contents {
        quint64 lastSeq = 0;
        std::map<quint64, Entry> pending;
        QByteArray accountedRecord;
        bool closed = false;
        qsizetype damagedBytes = 0;
    };
    static Contents Decode(QByteArrayView bytes);
    static QByteArray EncodeMessage(const Entry& entry);
    static QByteArray EncodeAck(quint64 seq);
    static QByteArray EncodeLastSeq(quint64 seq);
    static QByteArray EncodeRecord(QByteArrayView record);
    static QByteArray EncodeClosed(quint64 lastSeq);

Q_SIGNALS:
    // PublishableSeq() moved on.
    void Publishable();
    // Failing(), LastError() or the pending count changed.
    void StateChanged();

private:
    void Written(quint64 upTo, bool ok, const QString& error);
    void CompactIfWorthIt();

    QString m_path;
    qint64 m_capacity;
    quint64 m_lastSeq = 0;
    std::map<quint64, Entry> m_pending;
    qint64 m_pendingBytes = 0;
    qint64 m_fileBytes = 0; // about: what the file holds once the writer is done
    quint64 m_publishable = 0;
    bool m_failing = false;
    QString m_lastError;
    quint64 m_refused = 0;
    QByteArray m_accountedRecord; // the newest, for a rewrite
    struct {
        QByteArray accountedRecord;
        bool closed = false;
    } m_opened;
    std::unique_ptr<SyncedAppender> m_writer;
};
