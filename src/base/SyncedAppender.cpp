// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SyncedAppender.h"

#include "base/AtomicFile.h"
#include "base/FramedLog.h"
#include "base/Logging.h"

#include <QFile>
#include <chrono>

namespace {
// How long the writer waits before trying unwritten bytes again, unless a new job wakes it sooner.
constexpr auto kRetryDelay = std::chrono::seconds(5);
}

SyncedAppender::SyncedAppender(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {
    m_thread = std::thread([this] { Run(); });
}

// Sets the flag under the lock so the wait's predicate sees it; the join lets Run handle the
// queued jobs before the object goes.
SyncedAppender::~SyncedAppender() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SyncedAppender::Append(QByteArray bytes, quint64 mark) {
    Queue(Job{false, std::move(bytes), mark});
}

void SyncedAppender::Rewrite(QByteArray bytes) {
    Queue(Job{true, std::move(bytes), 0});
}

void SyncedAppender::Queue(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SyncedAppender::Run() {
    QFile file(m_path);
    QByteArray unwritten; // appended bytes not yet on the disk
    bool failing = false;
    for (;;) {
        std::deque<Job> jobs;
        bool stop = false;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [&] { return m_stop || !m_jobs.empty(); };
            // With nothing pending the thread sleeps until a job or stop arrives; with unwritten
            // bytes it wakes after kRetryDelay at the latest to retry.
            if (unwritten.isEmpty())
                m_wake.wait(lock, ready);
            else
                m_wake.wait_for(lock, kRetryDelay, ready);
            // One swap takes the whole batch, so the disk work runs without the lock and Append
            // never waits for it.
            jobs.swap(m_jobs);
            stop = m_stop;
        }
        quint64 upTo = 0;
        QString error;
        for (Job& job : jobs) {
            // qMax ignores a Rewrite's mark of 0; the batch's highest mark is reported even when
            // its bytes fail.
            upTo = qMax(upTo, job.mark);
            if (!job.rewrite) {
                unwritten += job.bytes;
                continue;
            }
            // The new contents hold everything still needed, written or not.
            file.close();
            if (AtomicFile::Write(m_path, job.bytes, &error))
                unwritten.clear();
            else
                qCWarning(lcStore) << m_path << "not rewritten (appending to the old one):" << error;
        }
        bool ok = true;
        if (!unwritten.isEmpty()) {
            // Unbuffered, so write hands the bytes straight to the system and the sync covers
            // them.
            ok = file.isOpen() || file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
            ok = ok && file.write(unwritten) == unwritten.size() && FramedLog::SyncToDisk(file);
            if (ok) {
                unwritten.clear();
            } else {
                error = file.errorString();
                file.close(); // opened again for the next try: the folder may have come back
            }
        }
        // Signals when a mark moved or the state changed: ok false while not failing starts
        // failure, and ok true while failing reports recovery.
        if (upTo || ok == failing) {
            failing = !ok;
            // Queued, so Written runs on the thread this object lives in, not the writer's.
            QMetaObject::invokeMethod(
                this, [this, upTo, ok, error] { Q_EMIT Written(upTo, ok, error); }, Qt::QueuedConnection);
        }
        if (stop)
            return;
    }
}
