// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Appends to a file and syncs it to the disk from a thread of its own, so the owner's thread
// never waits for the disk. Each piece handed over carries a mark (a growing number of the
// owner's choosing, 0 for none); Written() tells on the owner's thread how far the marks are on
// the disk. A piece that cannot be written is kept and tried again a few seconds later (or with
// the next piece); Written() then says so, with the mark all the same, so the owner never waits
// for a disk that does not come back.
class SyncedAppender : public QObject {
    Q_OBJECT
public:
    explicit SyncedAppender(QString path, QObject* parent = nullptr);
    // Writes (or tries once more) everything handed over before the thread ends.
    ~SyncedAppender() override;

    void Append(QByteArray bytes, quint64 mark = 0);
    // Replaces the file atomically; bytes hold everything of the file still needed, also what
    // was appended and is not yet written.
    void Rewrite(QByteArray bytes);

Q_SIGNALS:
    // The pieces marked up to upTo are on the disk (ok), or could not be written (error). Sent
    // when a mark moves on and when writing starts or stops failing.
    void Written(quint64 upTo, bool ok, const QString& error);

private:
    struct Job {
        bool rewrite = false;
        QByteArray bytes;
        quint64 mark = 0;
    };
    void Queue(Job job);
    void Run();

    QString m_path;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stop = false;
};
