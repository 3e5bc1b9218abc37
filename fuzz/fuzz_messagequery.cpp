// SPDX-License-Identifier: GPL-3.0-or-later
// data.dat bytes (stored form) searched with conditions the input picks: the query stays inside
// the data, finds only sound records that pass every condition, and - where no record holds a
// start byte inside it - exactly the records a walk from the front finds passing.
#include "FuzzSupport.h"
#include "base/NegatedFile.h"
#include "search/MessageQuery.h"
#include "store/MessageStoreFormat.h"

using namespace MessageStoreFormat;

namespace {

bool Passes(QByteArrayView stored, const RecordSpan& r, const QueryConditions& c) {
    if (c.mailbox >= 1 && c.mailbox <= 7 && r.mailbox != c.mailbox)
        return false;
    if (!c.day.isEmpty()) {
        const QByteArray day = NegatedFile::Negate(stored.sliced(r.end - 8, 2));
        if (c.day.size() < 2 || day != c.day.first(2))
            return false;
    }
    if (c.characters.isEmpty())
        return true;
    const qsizetype regionBegin = r.numberEnd + 9;
    const qsizetype regionEnd = r.TimeBegin();
    if (regionEnd - regionBegin < c.characters.size())
        return false;
    return NegatedFile::Negate(stored.sliced(regionBegin, regionEnd - regionBegin)).contains(c.characters);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks provider(data, size);
    QueryConditions conditions;
    conditions.mailbox = provider.InRange(0, 9);
    conditions.characters = provider.Front(provider.InRange(0, 5)).toByteArray();
    conditions.day = provider.Front(provider.InRange(0, 3)).toByteArray();
    const QByteArray stored = provider.Rest().toByteArray();

    const MessageQuery query = MessageQuery::Run(stored, conditions);

    // Exactly what a walk from the front finds passing, on any store: a start byte inside a
    // record (damage) never begins a row of its own.
    QList<RecordSpan> expected;
    qsizetype pos = 0;
    while (const auto r = NextRecord(stored, pos)) {
        if (Passes(stored, *r, conditions))
            expected.append(*r);
        pos = r->end + 1;
    }
    FUZZ_CHECK(query.Count() == expected.size());

    const MessageQuery compact = query.Compacted();
    FUZZ_CHECK(compact.Count() == query.Count());
    const QByteArray plain = query.FullText(MessageQuery::Text::Plain);
    FUZZ_CHECK(plain.startsWith(query.CountLine()));
    FUZZ_CHECK(compact.FullText(MessageQuery::Text::Plain) == plain);
    for (qsizetype i = 0; i < query.Count(); ++i) {
        const QByteArray entry = query.Entry(i, MessageQuery::Text::Plain);
        const QByteArray masked = query.Entry(i, MessageQuery::Text::Masked);
        FUZZ_CHECK(entry.endsWith("\r\n\r\n") && masked.size() == entry.size());
        // The same record as the walk's: its counter and body begin the entry.
        const RecordSpan& r = expected[i];
        const QByteArray number =
            NegatedFile::Negate(QByteArrayView(stored).sliced(r.begin + 3, r.numberEnd - r.begin - 3));
        const QByteArray body =
            NegatedFile::Negate(QByteArrayView(stored).sliced(r.numberEnd + 1, r.TimeBegin() - r.numberEnd - 1));
        FUZZ_CHECK(entry.startsWith(number + "  " + body + ' '));
    }
    return 0;
}
