// SPDX-License-Identifier: GPL-3.0-or-later
// data.dat bytes: decoded and walked alike, a record put in front of them, and the purge rule over
// their dates. (The store on a file is fuzz_storereplay's.)
#include "FuzzSupport.h"
#include "base/NegatedFile.h"
#include "store/MessageStoreFormat.h"

using namespace MessageStoreFormat;

namespace {
bool IsDigits(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameRecord(const Message& a, const Message& b, qsizetype shift) {
    return a.mailbox == b.mailbox && a.matched == b.matched && a.number == b.number && a.body == b.body &&
           a.time == b.time && a.begin == b.begin + shift && a.end == b.end + shift;
}

bool SameRecords(const QList<Message>& a, const QList<Message>& b, qsizetype shift = 0) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [shift](const Message& x, const Message& y) { return SameRecord(x, y, shift); });
}

QList<Message> CheckedDecode(QByteArrayView stored) {
    const QList<Message> messages = Decode(stored);
    qsizetype previousEnd = 0;
    for (const Message& m : messages) {
        FUZZ_CHECK(m.begin >= previousEnd && m.begin < m.end && m.end <= stored.size());
        FUZZ_CHECK(m.mailbox >= 1 && m.mailbox <= 7);
        FUZZ_CHECK(!m.number.isEmpty() && IsDigits(m.number));
        FUZZ_CHECK(m.time.size() == 14 && IsDigits(m.time));
        FUZZ_CHECK(!m.body.contains('\r'));
        previousEnd = m.end;
    }
    return messages;
}

QDate DateOf(const Message& m) {
    return QDate(m.time.first(4).toInt(), m.time.sliced(4, 2).toInt(), m.time.sliced(6, 2).toInt());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store's own bytes come first; what the input picks besides is taken from its end.
    FuzzSupport::Picks provider(data, size);
    const int retention = provider.InRange(1, 30);
    const int mailbox = provider.InRange(1, 7);
    const bool matched = provider.Bool();
    // Counted messages are numbered from 1; a number 0 reads as "no message yet".
    const qint64 counter = provider.InRange<qint64>(1, 999999999999);
    const qsizetype labelLength = provider.InRange(0, 12);
    const int daysBack = provider.InRange(0, 62);
    const QByteArrayView stored = provider.Rest();

    const QList<Message> messages = CheckedDecode(stored);
    (void)FormatStoredLine(stored);

    // Today is a day at or after the newest record's, so that the purge rule meets every age.
    const QDate newest = messages.isEmpty() ? QDate() : DateOf(messages.first());
    const QDateTime now((newest.isValid() ? newest : QDate(2004, 3, 15)).addDays(daysBack), QTime(12, 0, 0));

    // A record put in front of any bytes is read back as written, and the rest reads as before.
    const QByteArrayView label = stored.first(qMin(labelLength, stored.size()));
    const QByteArrayView text = stored.sliced(label.size()).first(qMin<qsizetype>(40, stored.size() - label.size()));
    const QByteArray record = EncodeRecord(mailbox, matched, counter, label, text, now);
    const QList<Message> withRecord = CheckedDecode(record + stored.toByteArray());
    FUZZ_CHECK(!withRecord.isEmpty() && withRecord.first().end == record.size());
    FUZZ_CHECK(withRecord.first().mailbox == mailbox && withRecord.first().matched == matched);
    FUZZ_CHECK(withRecord.first().number.toLongLong() == counter);
    FUZZ_CHECK(SameRecords(withRecord.sliced(1), messages, record.size()));
    FUZZ_CHECK(withRecord.first().time == now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1());

    // The walk finds the records the decoder finds, with the same fields; the purge's rule for a
    // walk agrees with the rule for one record.
    const PurgeRule rule(now.date(), retention);
    qsizetype pos = 0;
    for (const Message& m : messages) {
        const std::optional<RecordSpan> span = NextRecord(stored, pos);
        FUZZ_CHECK(span && span->begin == m.begin && span->end + 1 == m.end && span->mailbox == m.mailbox);
        FUZZ_CHECK(span->matched == m.matched && span->number == m.number.toLongLong());
        FUZZ_CHECK(RecordAt(stored, m.begin).has_value());
        const int y = m.time.first(4).toInt(), mo = m.time.sliced(4, 2).toInt(), d = m.time.sliced(6, 2).toInt();
        FUZZ_CHECK(span->year == y && span->month == mo && span->day == d);
        FUZZ_CHECK(rule.Keeps(y, mo, d) == KeepOnPurge(now.date(), y, mo, d, retention));
        pos = span->end + 1;
    }
    FUZZ_CHECK(!NextRecord(stored, pos));
    return 0;
}
