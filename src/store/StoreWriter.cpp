// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreWriter.h"

#include "base/AtomicFile.h"
#include "base/DataDirectory.h"
#include "base/FramedLog.h"
#include "base/Logging.h"
#include "store/StoreJournal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

FileStamp FileStamp::Of(const QString& path) {
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
        stamp.changed = info.metadataChangeTime();
    }
    return stamp;
}

// Lives on the writer's thread; every file of the store is touched here only.
class StoreWriter::Worker : public QObject {
public:
    Worker(StoreWriter& owner, QString dataPath, Timing timing)
        : m_owner(owner), m_dataPath(std::move(dataPath)), m_journalPath(StoreJournal::PathFor(m_dataPath)),
          m_recoveryPath(StoreJournal::RecoveryPathFor(m_dataPath)), m_timing(timing), m_timer(this) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
        m_clock.start();
    }

    // Takes over what the window thread handed over and journals it.
    void Drain() {
        Start();
        QList<QByteArray> records;
        {
            QMutexLocker lock(&m_owner.m_mutex);
            records.swap(m_owner.m_inbox);
        }
        if (records.isEmpty())
            return;
        const qint64 now = m_clock.elapsed();
        if (m_unwritten.isEmpty())
            m_firstUnwrittenAt = now;
        m_lastArrivalAt = now;
        m_handedOver += quint64(records.size());
        m_unwritten += records;
        Journal();
        Schedule();
        Publish();
    }

    Loaded Load() {
        Drain();
        Loaded loaded;
        qsizetype pending = 0;
        for (const QByteArray& record : m_unwritten)
            pending += record.size();
        const FileStamp before = FileStamp::Of(m_dataPath);
        QString error;
        // Its pages are entered as they are first touched: before the window is painted only
        // today's messages are read; the purge, after the paint, walks the rest once.
        std::optional<StoreImage> stored =
            StoreImage::Open(m_dataPath, StoreImage::RoomFor(before.size) + pending, StoreImage::Pages::OnFirstTouch,
                             AtomicFile::MissingFile::CreateEmpty, &error);
        if (!stored) {
            qCWarning(lcStore).noquote() << "cannot read" << m_dataPath << ":" << error;
            m_lastError = error;
            loaded.image = StoreImage(StoreImage::RoomFor(0) + pending);
            for (const QByteArray& record : m_unwritten)
                loaded.image.Prepend(record);
            Publish();
            return loaded;
        }
        Seen(before, stored->Bytes());
        loaded.readable = true;
        const QByteArray front =
            StoreJournal::Front(stored->Bytes(), m_unwritten, m_replayPending ? m_journalBase : std::nullopt);
        // The journal of an earlier run is replayed into data.dat before anyone reads it.
        if (m_replayPending && !m_unwritten.isEmpty())
            WriteData(stored->Bytes());
        m_replayPending = false;
        stored->Prepend(front);
        loaded.image = std::move(*stored);
        loaded.externalChanges = m_externalChanges;
        {
            QMutexLocker lock(&m_owner.m_mutex);
            m_owner.m_rewritten.reset(); // the store takes this image instead
        }
        Schedule();
        Publish();
        return loaded;
    }

    bool Replace(QByteArrayView image) {
        Drain();
        QString error;
        const bool ok = AtomicFile::Write(m_dataPath, image, &error);
        if (ok)
            Written(StoreJournal::BaseOf(image));
        else
            Fail(m_dataFailing, DataFile::kMessages, error);
        Schedule();
        Publish();
        return ok;
    }

    bool Flush() {
        Drain();
        if (!m_unwritten.isEmpty()) {
            if (const AtomicFile::ReadResult stored = ReadForRewrite(); stored.ok())
                WriteData(*stored.bytes);
            // What data.dat could not take waits in the journal for the next start.
            if (!m_unwritten.isEmpty())
                Journal();
        }
        Schedule();
        Publish();
        return m_unwritten.isEmpty();
    }

    void StopTimer() { m_timer.stop(); }

private:
    // The records of the last run's journal are the first unwritten ones.
    void Start() {
        if (m_started)
            return;
        m_started = true;
        const AtomicFile::ReadResult journal = AtomicFile::ReadAll(m_journalPath, AtomicFile::MissingFile::ReadEmpty);
        if (!journal.ok()) {
            qCWarning(lcStore) << "cannot read the journal" << m_journalPath << journal.error;
            return;
        }
        const AtomicFile::ReadResult recovery = AtomicFile::ReadAll(m_recoveryPath, AtomicFile::MissingFile::ReadEmpty);
        if (!recovery.ok())
            qCWarning(lcStore) << "cannot read the recovery file" << m_recoveryPath << recovery.error;
        const QByteArray recovered = recovery.bytes.value_or(QByteArray());
        const StoreJournal::Entries entries = StoreJournal::DecodeWithRecovery(*journal.bytes, recovered);
        if (entries.damagedBytes > 0)
            qCWarning(lcStore) << "journal" << m_journalPath << ": dropped" << entries.damagedBytes
                               << "bytes that form no sound entry";
        m_unwritten = entries.records;
        m_journalBase = entries.base;
        m_journaled = m_unwritten.size();
        m_firstUnwrittenAt = m_lastArrivalAt = m_clock.elapsed();
        if (!recovered.isEmpty())
            TakeInRecovery(entries);
    }

    // The recovery file's messages become the journal's, so that they go the way of every
    // journaled message; the file is removed once the journal holds them.
    void TakeInRecovery(const StoreJournal::Entries& entries) {
        qCInfo(lcStore) << "merging the recovery file" << m_recoveryPath << "into the journal";
        QString error;
        if (!AtomicFile::Write(m_journalPath, JournalOf(entries.base, m_unwritten), &error)) {
            // The journal is appended to as usual; the recovery file stays until data.dat holds it all.
            qCWarning(lcStore) << "cannot merge the recovery file into the journal:" << error;
            m_journaled = 0;
            return;
        }
        RemoveRecovery();
    }

    static QByteArray JournalOf(const std::optional<StoreJournal::Base>& base, const QList<QByteArray>& records) {
        QByteArray bytes;
        if (base)
            bytes += StoreJournal::EncodeBase(*base);
        for (const QByteArray& record : records)
            bytes += StoreJournal::EncodeEntry(record);
        return bytes;
    }

    void RemoveRecovery() {
        QFile recovery(m_recoveryPath);
        if (recovery.exists() && !recovery.remove())
            qCWarning(lcStore) << "cannot remove the recovery file" << m_recoveryPath << recovery.errorString();
    }

public:
    // Writes every message not yet in data.dat to the recovery file beside it, which the next
    // start merges in.
    bool WriteRecovery() {
        Drain();
        if (m_unwritten.isEmpty())
            return true;
        QString error;
        const bool ok = AtomicFile::Write(m_recoveryPath, JournalOf(m_journalBase, m_unwritten), &error);
        if (ok) {
            qCInfo(lcStore) << m_unwritten.size() << "messages not in data.dat were written to" << m_recoveryPath;
        } else {
            qCWarning(lcStore).noquote() << "cannot write the recovery file" << m_recoveryPath << ":" << error;
            m_lastError = error;
        }
        Publish();
        return ok;
    }

private:
    // data.dat mapped for a rewrite, which only passes its bytes on, or nothing when it cannot be
    // read; it is never written over then. The bytes stay valid while the result lives: data.dat
    // is only ever replaced by renaming, which leaves the mapped file as it was.
    AtomicFile::ReadResult ReadForRewrite() {
        const FileStamp before = FileStamp::Of(m_dataPath);
        QString error;
        const std::optional<StoreImage> image =
            StoreImage::Open(m_dataPath, 0, StoreImage::Pages::Entered, AtomicFile::MissingFile::CreateEmpty, &error);
        if (!image) {
            Fail(m_dataFailing, DataFile::kMessages, error);
            return {};
        }
        Seen(before, image->Bytes());
        return image->Share();
    }

    // data.dat was read as bytes; before is its stamp from just before the read.
    void Seen(FileStamp before, QByteArrayView bytes) {
        if (!before.exists)
            before = FileStamp::Of(m_dataPath); // the read created it
        if (m_stampKnown && before != m_stamp) {
            ++m_externalChanges;
            qCInfo(lcStore) << m_dataPath << "was changed by another program; new messages go in front of it";
        }
        m_stamp = before;
        m_stampKnown = true;
        m_base = StoreJournal::BaseOf(bytes);
    }

    // Puts the unwritten messages in front of stored and replaces data.dat by the result, passing
    // stored on as it is.
    void WriteData(QByteArrayView stored) {
        const QByteArray front = StoreJournal::Front(stored, m_unwritten, m_journalBase);
        if (front.isEmpty()) {
            Written(StoreJournal::BaseOf(stored)); // a rewrite that was not followed by emptying the journal
            return;
        }
        QString error;
        const bool ok = AtomicFile::WriteStreamed(
            m_dataPath,
            [&](const AtomicFile::Sink& sink) {
                sink(front);
                sink(stored);
            },
            &error);
        if (!ok) {
            Fail(m_dataFailing, DataFile::kMessages, error);
            return;
        }
        Written(StoreJournal::BaseOf(front, stored));
    }

    // data.dat holds every message handed over: the journal is emptied.
    void Written(const StoreJournal::Base& written) {
        // Before the journal is emptied, so that a reader who saw the recovery file sees the
        // journal change too.
        RemoveRecovery();
        m_base = written;
        m_journalBase.reset();
        m_stamp = FileStamp::Of(m_dataPath);
        m_stampKnown = true;
        m_unwritten.clear();
        m_journaled = 0;
        m_dataFailing = m_journalFailing = false;
        m_lastError.clear();
        m_lastRewriteAt = m_clock.elapsed();
        m_rewritten = true;
        OfferRewritten();
        if (!m_journal.isOpen() && QFileInfo::exists(m_journalPath)) {
            m_journal.setFileName(m_journalPath);
            if (!m_journal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                qCWarning(lcStore) << "cannot open the journal to empty it:" << m_journal.errorString();
        }
        // Left full, the journal only repeats what data.dat holds: a replay skips it.
        if (m_journal.isOpen() && (!m_journal.resize(0) || !FramedLog::SyncToDisk(m_journal)))
            qCWarning(lcStore) << "cannot empty the journal:" << m_journal.errorString();
    }

    // The store takes the file just written as its image, so that its memory holds no more than
    // the messages that came since, and the file it had mapped before, now replaced, is let go.
    // Its pages are entered here, at most once a rewrite interval, so that the query bar's next
    // search runs at the speed of memory instead of entering them page by page.
    void OfferRewritten() {
        QString error;
        std::optional<StoreImage> image =
            StoreImage::Open(m_dataPath, StoreImage::RoomFor(m_stamp.size), StoreImage::Pages::Entered,
                             AtomicFile::MissingFile::Fail, &error);
        if (!image) {
            qCWarning(lcStore).noquote() << "cannot map" << m_dataPath << "after writing it:" << error;
            return;
        }
        {
            QMutexLocker lock(&m_owner.m_mutex);
            m_owner.m_rewritten = Rewritten{std::move(*image), m_handedOver, m_externalChanges};
        }
        Q_EMIT m_owner.Rewrote();
    }

    // Appends the messages that are only in memory to the journal and waits for the disk.
    void Journal() {
        if (m_journaled >= m_unwritten.size())
            return;
        // A journal taken away or replaced meanwhile would swallow the messages: open the one at
        // the path.
        const QFileInfo onDisk(m_journalPath);
        if (m_journal.isOpen() && (!onDisk.isFile() || onDisk.size() != m_journal.size())) {
            m_journal.close();
            m_journaled = 0; // the new journal gets every message data.dat lacks
        }
        if (!m_journal.isOpen()) {
            m_journal.setFileName(m_journalPath);
            if (!m_journal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                Fail(m_journalFailing, QStringLiteral("journal"), m_journal.errorString());
                return;
            }
        }
        QByteArray entries;
        // A journal begins with what data.dat held then, so that a replay knows data.dat lacks
        // all of it while data.dat is still the same.
        if (m_journal.size() == 0 && m_base) {
            m_journalBase = m_base;
            entries += StoreJournal::EncodeBase(*m_base);
        }
        for (qsizetype i = m_journaled; i < m_unwritten.size(); ++i)
            entries += StoreJournal::EncodeEntry(m_unwritten[i]);
        const qint64 sizeBefore = m_journal.size();
        if (m_journal.write(entries) != entries.size() || !FramedLog::SyncToDisk(m_journal)) {
            // A write cut short (a full disk) leaves no error behind in QFile.
            const int error = errno;
            Fail(m_journalFailing, QStringLiteral("journal"),
                 m_journal.error() != QFileDevice::NoError ? m_journal.errorString() : qt_error_string(error));
            // A torn entry would be dropped by a reader anyway; cut it off where possible.
            if (!m_journal.resize(sizeBefore))
                qCWarning(lcStore) << "cannot cut a torn entry off the journal:" << m_journal.errorString();
            m_journal.close();
            return;
        }
        m_journaled = m_unwritten.size();
        m_journalFailing = false;
        if (!m_dataFailing)
            m_lastError.clear();
    }

    void Fail(bool& flag, const QString& what, const QString& error) {
        if (!flag || m_lastError != error)
            qCWarning(lcStore).noquote() << "cannot write the store's" << what << ":" << error;
        flag = true;
        m_lastError = error;
    }

    void OnTimer() {
        Drain();
        Journal();
        if (!m_unwritten.isEmpty() && m_clock.elapsed() >= Due()) {
            if (const AtomicFile::ReadResult stored = ReadForRewrite(); stored.ok())
                WriteData(*stored.bytes);
        }
        Schedule();
        Publish();
    }

    // When data.dat is to be rewritten next: a few seconds after the messages stop, but no later
    // than an interval after the oldest unwritten one, and never sooner than an interval after
    // the last rewrite; after a failure, once the retry delay has passed.
    qint64 Due() const {
        const qint64 interval = m_timing.rewriteInterval.count();
        if (m_dataFailing || m_journalFailing)
            return m_failedAt + m_timing.retryDelay.count();
        const qint64 wanted =
            qMin(m_lastArrivalAt + qint64(m_timing.quietDelay.count()), m_firstUnwrittenAt + interval);
        return m_rewritten ? qMax(m_lastRewriteAt + interval, wanted) : wanted;
    }

    void Schedule() {
        if (m_unwritten.isEmpty()) {
            m_timer.stop();
            return;
        }
        if (m_dataFailing || m_journalFailing) {
            if (m_timer.isActive() && m_retryScheduled)
                return;
            m_failedAt = m_clock.elapsed();
        }
        m_retryScheduled = m_dataFailing || m_journalFailing;
        m_timer.start(int(qMax<qint64>(0, Due() - m_clock.elapsed())));
    }

    void Publish() {
        State state;
        state.failing = m_dataFailing || m_journalFailing;
        state.unwritten = int(m_unwritten.size());
        state.safe = m_handedOver - quint64(m_unwritten.size() - m_journaled);
        state.lastError = m_lastError;
        state.stamp = m_stamp;
        state.externalChanges = m_externalChanges;
        bool changed = false;
        {
            QMutexLocker lock(&m_owner.m_mutex);
            const State& old = m_owner.m_state;
            changed = old.failing != state.failing || old.lastError != state.lastError ||
                      old.externalChanges != state.externalChanges;
            m_owner.m_state = state;
        }
        if (changed)
            Q_EMIT m_owner.StateChanged();
    }

    StoreWriter& m_owner;
    const QString m_dataPath;
    const QString m_journalPath;
    const QString m_recoveryPath;
    const Timing m_timing;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QFile m_journal;

    bool m_started = false;
    bool m_replayPending = true;
    QList<QByteArray> m_unwritten; // oldest first: messages not yet in data.dat
    qsizetype m_journaled = 0;     // how many of them are in the journal
    quint64 m_handedOver = 0;
    bool m_dataFailing = false, m_journalFailing = false, m_retryScheduled = false;
    QString m_lastError;
    FileStamp m_stamp;
    bool m_stampKnown = false;
    std::optional<StoreJournal::Base> m_base;        // data.dat as last read or written
    std::optional<StoreJournal::Base> m_journalBase; // data.dat as the journal began
    quint64 m_externalChanges = 0;
    bool m_rewritten = false;
    qint64 m_firstUnwrittenAt = 0, m_lastArrivalAt = 0, m_lastRewriteAt = 0, m_failedAt = 0;
};

template <typename F> auto StoreWriter::RunOnWorker(F f) {
    EnsureRunning();
    using Result = decltype(f());
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(m_worker.get(), f, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            m_worker.get(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

StoreWriter::StoreWriter(QString dataPath) : StoreWriter(std::move(dataPath), Timing{}) {}

StoreWriter::StoreWriter(QString dataPath, Timing timing)
    : m_worker(std::make_unique<Worker>(*this, std::move(dataPath), timing)) {
    m_thread.setObjectName(QStringLiteral("StoreWriter"));
    m_worker->moveToThread(&m_thread);
    EnsureRunning();
}

StoreWriter::~StoreWriter() {
    if (m_thread.isRunning()) {
        RunOnWorker([this] { m_worker->Drain(); });
        Stop();
    }
}

void StoreWriter::Stop() {
    // The timer belongs to the thread and is stopped there.
    RunOnWorker([this] { m_worker->StopTimer(); });
    m_thread.quit();
    m_thread.wait();
}

void StoreWriter::EnsureRunning() {
    if (!m_thread.isRunning())
        m_thread.start();
}

void StoreWriter::Append(QByteArray record) {
    EnsureRunning();
    bool wake = false;
    {
        QMutexLocker lock(&m_mutex);
        wake = m_inbox.isEmpty();
        m_inbox.append(std::move(record));
    }
    // One call takes all that arrived meanwhile: a burst is journaled with one flush.
    if (wake)
        QMetaObject::invokeMethod(
            m_worker.get(), [w = m_worker.get()] { w->Drain(); }, Qt::QueuedConnection);
}

StoreWriter::Loaded StoreWriter::Load() {
    return RunOnWorker([this] { return m_worker->Load(); });
}

bool StoreWriter::Replace(QByteArrayView image) {
    return RunOnWorker([this, &image] { return m_worker->Replace(image); });
}

std::optional<StoreWriter::Rewritten> StoreWriter::TakeRewritten() {
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_rewritten, std::nullopt);
}

bool StoreWriter::Flush() {
    return RunOnWorker([this] { return m_worker->Flush(); });
}

bool StoreWriter::WriteRecovery() {
    return RunOnWorker([this] { return m_worker->WriteRecovery(); });
}

bool StoreWriter::Close() {
    if (!Flush())
        return false;
    Stop();
    return true;
}

StoreWriter::State StoreWriter::CurrentState() const {
    QMutexLocker lock(&m_mutex);
    return m_state;
}
