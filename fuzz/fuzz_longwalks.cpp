// SPDX-License-Identifier: GPL-3.0-or-later
// Every walk over stored bytes on large inputs: the input, repeated to between 64 KiB and 1 MiB,
// as data.dat for the record walk, the query bar and the detail search, as a journal, and in
// plain form as attentionword.dat and fword.dat. A walk that costs more than linear time makes
// the run slow (run with -timeout); what is found must be sound records inside the data.
#include "FuzzSupport.h"
#include "detailsearch/DetailSearch.h"
#include "messages/AttentionTable.h"
#include "search/MessageQuery.h"
#include "search/SearchHistoryFile.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"

using namespace MessageStoreFormat;

namespace {
// Where a record lies: begin, the number's CR and the closing CR.
bool IsRecordAt(QByteArrayView stored, qsizetype begin, qsizetype numberEnd, qsizetype end) {
    const auto r = RecordAt(stored, begin);
    return r && r->numberEnd == numberEnd && r->end == end;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks the size and the length of the query's characters; the rest repeats.
    const qsizetype target = qsizetype(64 * 1024) * (1 + data[0] % 16);
    const qsizetype characters = 1 + data[0] / 16 % 4;
    const QByteArrayView pattern = FuzzSupport::Bytes(data + 1, size - 1);
    QByteArray bytes;
    bytes.reserve(target + pattern.size());
    while (bytes.size() < target)
        bytes.append(pattern.data(), pattern.size());
    const QByteArrayView stored = bytes;

    qsizetype previousEnd = 0, records = 0;
    for (auto r = NextRecord(stored, 0); r; r = NextRecord(stored, r->end + 1), ++records) {
        FUZZ_CHECK(r->begin >= previousEnd && r->end < stored.size());
        FUZZ_CHECK(IsRecordAt(stored, r->begin, r->numberEnd, r->end));
        previousEnd = r->end + 1;
    }

    const MessageQuery all = MessageQuery::Run(bytes, {});
    FUZZ_CHECK(all.Count() == records);
    const MessageQuery some =
        MessageQuery::Run(bytes, {0, pattern.first(qMin(characters, pattern.size())).toByteArray(), {}});
    FUZZ_CHECK(some.Count() <= records);

    const DetailSearch detail = DetailSearch::Run(bytes, {});
    FUZZ_CHECK(detail.Count() == records);

    const StoreJournal::Entries entries = StoreJournal::Decode(stored);
    FUZZ_CHECK(entries.damagedBytes >= 0 && entries.damagedBytes <= stored.size());
    for (const QByteArray& record : entries.records) {
        const auto r = RecordAt(record, 0);
        FUZZ_CHECK(r && r->end == record.size() - 1);
    }

    for (const AttentionWordFormat::Entry& entry : AttentionWordFormat::Parse(stored))
        FUZZ_CHECK(entry.end <= stored.size() && !entry.value.word.contains('\n') &&
                   !entry.value.soundPath.contains('\n'));
    for (const QByteArray& word : SearchHistoryFile::Parse(stored))
        FUZZ_CHECK(word.size() <= stored.size());
    return 0;
}
