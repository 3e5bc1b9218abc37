// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreImage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>

// How a file looked when it was last read or written; another stamp means someone else changed it.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified, changed;
    bool operator==(const FileStamp&) const = default;
    static FileStamp Of(const QString& path);
};

// Puts the messages of the store on disk from a thread of its own, so that the window thread never
// waits for the disk. Each message is first appended to the journal beside data.dat and flushed to
// the disk: from then on it survives a killed process and a power loss. data.dat, which keeps
// every message newest first, is rewritten whole and atomically from the journaled messages and
// the file's current contents: at most once a rewrite interval while messages keep arriving, a
// few seconds after they stop, and when asked to (at exit); then the journal is emptied. What
// cannot be written stays in memory and is written with the next success.
class StoreWriter : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // data.dat is rewritten at most this often while messages keep arriving, so a reader of
        // data.dat alone sees each message within about this time.
        std::chrono::milliseconds rewriteInterval = std::chrono::minutes(1);
        // Messages that stop coming are written to data.dat this long after the last one.
        std::chrono::milliseconds quietDelay = std::chrono::seconds(3);
        // A failed write is tried again after this long.
        std::chrono::milliseconds retryDelay = std::chrono::seconds(5);
    };

    struct State {
        bool failing = false;        // the journal or data.dat could not be written
        int unwritten = 0;           // messages not yet in data.dat
        quint64 safe = 0;            // messages handed over that are on disk (journal or data.dat)
        QString lastError;           // why the last write or read failed
        FileStamp stamp;             // data.dat as the writer last read or wrote it
        quint64 externalChanges = 0; // times data.dat was found changed by another program
    };

    explicit StoreWriter(QString dataPath);
    StoreWriter(QString dataPath, Timing timing);
    // Journals what was handed over before the thread ends.
    ~StoreWriter() override;

    // Hands one record (stored bytes) over; returns at once.
    void Append(QByteArray record);

    // The calls below wait for the writer's thread, after the records handed over before them.

    struct Loaded {
        bool readable = false;
        // Readable: the stored bytes with the messages not yet in data.dat in front. Otherwise
        // only those messages.
        StoreImage image;
        quint64 externalChanges = 0;
    };
    // Maps data.dat. The first time also replays the journal into data.dat.
    Loaded Load();
    // Replaces data.dat by image, which holds every message handed over so far (the purge).
    bool Replace(QByteArrayView image);

    // data.dat as the writer last wrote it, and how many of the records handed over so far (the
    // first ones) it holds: an image of it with the newer ones in front is the store. Nothing
    // once taken, or when a Load() has come since.
    struct Rewritten {
        StoreImage image;
        quint64 holds = 0;
        quint64 externalChanges = 0;
    };
    std::optional<Rewritten> TakeRewritten();
    // Writes every message handed over into data.dat now. False when it could not: the messages
    // are then in the journal, as far as it can be written.
    bool Flush();
    // Flush(), and on success stops the thread until the next Append.
    bool Close();
    // Writes the messages not yet in data.dat to the recovery file beside it (see
    // StoreJournal::RecoveryPathFor). True when it holds them or none was pending.
    bool WriteRecovery();

    State CurrentState() const;

Q_SIGNALS:
    // The failing state, its reason or data.dat's outside changes moved (emitted from the
    // writer's thread).
    void StateChanged();
    // data.dat was rewritten: TakeRewritten() has it (emitted from the writer's thread).
    void Rewrote();

private:
    class Worker;
    template <typename F> auto RunOnWorker(F f);
    void EnsureRunning();
    void Stop();

    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
    mutable QMutex m_mutex; // guards m_inbox, m_state and m_rewritten
    QList<QByteArray> m_inbox;
    State m_state;
    std::optional<Rewritten> m_rewritten;
    friend class Worker;
};
