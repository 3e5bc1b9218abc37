// SPDX-License-Identifier: GPL-3.0-or-later
// Journal bytes beside data.dat bytes: decoded, applied, and read back through the reader for
// other programs.
#include "FuzzSupport.h"
#include "base/Clock.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"

#include <QFile>

using namespace MessageStoreFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::ScratchDir().filePath(QStringLiteral("data.dat"));

    // The input is the journal; its last bytes pick how data.dat looks beside it.
    FuzzSupport::Picks provider(data, size);
    const int storedRecords = provider.InRange(0, 3);
    const bool appendSound = provider.Bool();
    const QByteArrayView journal = provider.Rest();

    const StoreJournal::Entries entries = StoreJournal::Decode(journal);
    FUZZ_CHECK(entries.damagedBytes >= 0 && entries.damagedBytes <= journal.size());
    qsizetype recordBytes = 0;
    for (const QByteArray& record : entries.records) {
        // Each is one whole record, found in the journal.
        const QList<Message> decoded = Decode(record);
        FUZZ_CHECK(decoded.size() == 1 && decoded.first().begin == 0 && decoded.first().end == record.size());
        FUZZ_CHECK(journal.contains(record));
        recordBytes += record.size();
    }
    FUZZ_CHECK(recordBytes <= journal.size());

    const QDateTime now(QDate(2004, 3, 15), QTime(12, 0, 0));
    QByteArray stored;
    for (int i = 0; i < storedRecords; ++i)
        stored += EncodeRecord(1 + i, false, 100 + i, "box", "stored", now);

    // Applying puts what is missing in front and keeps data.dat's bytes behind it.
    const QByteArray applied = StoreJournal::Apply(stored, entries.records, entries.base);
    FUZZ_CHECK(applied.endsWith(stored));
    const qsizetype already = StoreJournal::AppliedCount(stored, entries.records, entries.base);
    FUZZ_CHECK(already >= 0 && already <= entries.records.size());
    // Applying twice changes nothing: a replay interrupted before the journal was emptied
    // duplicates no message.
    FUZZ_CHECK(StoreJournal::Apply(applied, entries.records) == applied);

    // A sound entry appended behind any damage is still read.
    QByteArray extended = journal.toByteArray();
    const QByteArray fresh = EncodeRecord(7, true, 999999, "tail", "appended", now);
    if (appendSound)
        extended += StoreJournal::EncodeEntry(fresh);
    const StoreJournal::Entries more = StoreJournal::Decode(extended);
    FUZZ_CHECK(!appendSound || more.records.contains(fresh));

    // The reader for other programs sees the same and writes nothing.
    FUZZ_CHECK(FuzzSupport::WriteFile(path, stored));
    FUZZ_CHECK(FuzzSupport::WriteFile(StoreJournal::PathFor(path), journal));
    const AtomicFile::ReadResult image = StoreJournal::ReadStoreImage(path);
    FUZZ_CHECK(image.ok() && *image.bytes == applied);
    QFile::remove(StoreJournal::PathFor(path));
    QFile::remove(path);
    const AtomicFile::ReadResult empty = StoreJournal::ReadStoreImage(path);
    FUZZ_CHECK(empty.ok() && empty.bytes->isEmpty() && !QFile::exists(path));
    return 0;
}
