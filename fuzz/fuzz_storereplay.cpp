// SPDX-License-Identifier: GPL-3.0-or-later
// A store left behind by a run that ended any way: data.dat, its journal and a recovery file,
// from the input (the journal and the recovery file either as given or framed from the records
// of their bytes, which a mutated checksum would otherwise hide). The start-up replay makes
// data.dat what the reader for other programs saw, empties the journal, removes the recovery file
// and holds when it runs twice; then today's reload, the purge and a new message on top.
#include "FuzzSupport.h"
#include "base/Clock.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

using namespace MessageStoreFormat;

namespace {
QDate DateOf(const Message& m) {
    return QDate(m.time.first(4).toInt(), m.time.sliced(4, 2).toInt(), m.time.sliced(6, 2).toInt());
}

// The records of bytes as journal entries, behind a base entry for data.dat when asked; the bytes
// after the last record follow as they are, a torn tail.
QByteArray Framed(QByteArrayView bytes, std::optional<StoreJournal::Base> base) {
    QByteArray framed = base ? StoreJournal::EncodeBase(*base) : QByteArray();
    qsizetype end = 0;
    for (const Message& m : Decode(bytes)) {
        framed += StoreJournal::EncodeEntry(bytes.sliced(m.begin, m.end - m.begin));
        end = m.end;
    }
    return framed + bytes.sliced(end).toByteArray();
}

void Remove(const QString& path) {
    QFile::remove(path);
    FUZZ_CHECK(!QFile::exists(path));
}
} // namespace

// The store's writer thread reports to the store through the event loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // The store reports damage it passes over; a line per input only slows the fuzzer.
    QLoggingCategory::setFilterRules(QStringLiteral("pelorin.store.info=false\npelorin.store.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::ScratchDir().filePath(QStringLiteral("data.dat"));
    const QString journalPath = StoreJournal::PathFor(path);
    const QString recoveryPath = StoreJournal::RecoveryPathFor(path);

    FuzzSupport::Picks picks(data, size);
    const quint8 shownBits = picks.Any<quint8>();
    const int retention = picks.InRange(1, 30);
    const int mailbox = picks.InRange(1, 7);
    const bool matched = picks.Bool();
    const qint64 counter = picks.InRange<qint64>(1, 999999999999);
    const quint8 framing = picks.Any<quint8>();
    const QByteArray stored = picks.Front(picks.Any<quint16>()).toByteArray();
    const QByteArrayView journalBytes = picks.Front(picks.Any<quint16>());
    const QByteArrayView recoveryBytes = picks.Rest();
    const std::optional<StoreJournal::Base> base =
        framing & 4 ? std::optional(StoreJournal::BaseOf(stored)) : std::nullopt;
    const QByteArray journal = framing & 1 ? Framed(journalBytes, base) : journalBytes.toByteArray();
    const QByteArray recovery = framing & 2 ? Framed(recoveryBytes, {}) : recoveryBytes.toByteArray();

    Remove(path);
    Remove(journalPath);
    Remove(recoveryPath);
    FUZZ_CHECK(FuzzSupport::WriteFile(path, stored));
    if (!journal.isEmpty())
        FUZZ_CHECK(FuzzSupport::WriteFile(journalPath, journal));
    if (!recovery.isEmpty())
        FUZZ_CHECK(FuzzSupport::WriteFile(recoveryPath, recovery));

    // What a reader outside the program sees, without changing a file.
    const AtomicFile::ReadResult seen = StoreJournal::ReadStoreImage(path);
    FUZZ_CHECK(seen.ok() && seen.bytes->endsWith(stored));
    FUZZ_CHECK(FuzzSupport::ReadFile(path) == stored && FuzzSupport::ReadFile(journalPath) == journal &&
               FuzzSupport::ReadFile(recoveryPath) == recovery);
    const QByteArray image = *seen.bytes;
    const QList<Message> messages = Decode(image);
    if (base && (framing & 1) && recovery.isEmpty()) {
        // data.dat is the one the journal began on: every journaled record goes in front, newest first.
        QList<QByteArray> records;
        for (const Message& m : Decode(journalBytes)) {
            const QByteArray record = journalBytes.sliced(m.begin, m.end - m.begin).toByteArray();
            if (!records.contains(record))
                records.prepend(record);
        }
        FUZZ_CHECK(image == records.join() + stored);
    }

    const QDate newest = messages.isEmpty() ? QDate() : DateOf(messages.first());
    const QDateTime now(newest.isValid() ? newest : QDate(2004, 3, 15), QTime(12, 0, 0));
    Clock::SetSourceForTesting([now] { return now; });
    std::array<bool, kMailboxCount> shown;
    for (int k = 0; k < kMailboxCount; ++k)
        shown[size_t(k)] = shownBits & (1u << k);

    // The counter goes on from the newest numbered message of today's leading run.
    qint64 expected = 0;
    for (qsizetype i = 0; i < messages.size() && DateOf(messages[i]) == now.date() && expected == 0; ++i)
        expected = messages[i].number.toLongLong();
    const bool anyToday = !messages.isEmpty() && DateOf(messages.first()) == now.date();

    for (int run = 0; run < 2; ++run) {
        // The start-up replay, twice: the second start finds only data.dat, and the same image.
        MessageStore store(path);
        const MessageStore::TodayMessages today = store.ReloadToday(shown);
        FUZZ_CHECK(today.readable && today.counter);
        FUZZ_CHECK(store.StoredImage() == image && FuzzSupport::ReadFile(path) == image);
        // The journal holds nothing more to replay (bytes of no sound entry may stay until the
        // next rewrite), and the recovery file is gone.
        FUZZ_CHECK(StoreJournal::Decode(FuzzSupport::ReadFile(journalPath)).records.isEmpty());
        FUZZ_CHECK(!QFile::exists(recoveryPath));
        FUZZ_CHECK(*today.counter == expected);
        FUZZ_CHECK(today.countPaneNumber == (anyToday ? std::optional<qint64>(expected) : std::nullopt));
        FUZZ_CHECK(anyToday || (today.all.isEmpty() && today.mine.isEmpty()));
        if (run == 0) {
            FUZZ_CHECK(store.Close());
            continue;
        }

        // The purge keeps the leading run of records young enough, byte for byte, and nothing else.
        FUZZ_CHECK(store.PurgeOldMessages(retention));
        const QByteArray purged = FuzzSupport::ReadFile(path);
        FUZZ_CHECK(image.startsWith(purged) && store.StoredImage() == purged);
        const QList<Message> kept = Decode(purged);
        FUZZ_CHECK(kept.size() <= messages.size());
        for (qsizetype i = 0; i < messages.size() && i <= kept.size(); ++i) {
            const QByteArray& t = messages[i].time;
            const bool keep =
                KeepOnPurge(now.date(), t.first(4).toInt(), t.sliced(4, 2).toInt(), t.sliced(6, 2).toInt(), retention);
            FUZZ_CHECK(keep == (i < kept.size()));
        }

        // A new message goes in front of what the file holds, which stays as it was.
        const QByteArrayView label = QByteArrayView(image).first(qMin<qsizetype>(12, image.size()));
        const QByteArrayView text =
            QByteArrayView(image).sliced(label.size()).first(qMin<qsizetype>(40, image.size() - label.size()));
        store.StoreRecord(mailbox, label, text, counter, matched);
        FUZZ_CHECK(store.Close());
        FUZZ_CHECK(FuzzSupport::ReadFile(path) == EncodeRecord(mailbox, matched, counter, label, text, now) + purged);
        const MessageStore::TodayMessages after = store.ReloadToday(shown);
        FUZZ_CHECK(after.counter == counter && after.countPaneNumber == counter);
    }
    Clock::SetSourceForTesting({});
    return 0;
}
