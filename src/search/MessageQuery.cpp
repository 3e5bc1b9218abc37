// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/MessageQuery.h"

#include "base/Gbk.h"
#include "base/Mailboxes.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "store/MessageStoreFormat.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace MessageStoreFormat;

constexpr char kStoredLf = static_cast<char>(0xF6);

// The first occurrence of needle in haystack at or after from, or -1. With SSE2 sixteen places
// are tried at once by their first and last byte, and only those where both fit are compared
// whole: several times faster than memmem on the stored bytes, where the pair is rare.
qsizetype FindFrom(QByteArrayView haystack, qsizetype from, QByteArrayView needle) {
    const qsizetype n = haystack.size();
    const qsizetype k = needle.size();
    if (from < 0 || k == 0 || from + k > n)
        return -1;
    const char* const s = haystack.data();
#if defined(__SSE2__)
    if (k >= 2) {
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i last = _mm_set1_epi8(needle[k - 1]);
        qsizetype i = from;
        for (; i + k - 1 + 16 <= n; i += 16) {
            const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, atFirst), _mm_cmpeq_epi8(last, atLast))));
            while (mask) {
                const qsizetype at = i + std::countr_zero(mask);
                if (std::memcmp(s + at + 1, needle.data() + 1, size_t(k - 2)) == 0)
                    return at;
                mask &= mask - 1;
            }
        }
        from = i; // fewer than 16 places are left
    }
#endif
    const auto end = haystack.end();
    const auto hit = std::search(haystack.begin() + from, end, needle.begin(), needle.end());
    return hit == end ? -1 : hit - haystack.begin();
}

// The last stored LF in [from, to), or -1.
qsizetype LastStartBefore(QByteArrayView stored, qsizetype from, qsizetype to) {
    if (to <= from)
        return -1;
#if defined(__GLIBC__)
    const void* start = memrchr(stored.data() + from, kStoredLf, size_t(to - from));
    return start ? static_cast<const char*>(start) - stored.data() : -1;
#else
    const QByteArrayView part = stored.sliced(from, to - from);
    const qsizetype at = part.lastIndexOf(kStoredLf);
    return at < 0 ? -1 : from + at;
#endif
}

} // namespace

int QueryConditions::MailboxChoice(QByteArrayView text) {
    // As atoi would: leading digits, anything else ends the number.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > kMailboxCount)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

void MessageQuery::ForEachRecordHolding(QByteArrayView stored, QByteArrayView storedNeedle, quint8 mailboxes,
                                        const std::function<void(const MessageStoreFormat::RecordSpan&)>& found) {
    const auto mailboxWanted = [mailboxes](char storedMailbox) {
        const unsigned mailbox = static_cast<unsigned char>(NegatedFile::Byte(storedMailbox));
        return mailbox >= 1 && mailbox <= unsigned(kMailboxCount) && (mailboxes >> (mailbox - 1)) & 1u;
    };
    if (storedNeedle.isEmpty()) {
        qsizetype pos = 0;
        while (const auto r = MessageStoreFormat::NextRecord(stored, pos)) {
            if (mailboxWanted(MailboxByte(stored, r->begin)))
                found(*r);
            pos = r->end + 1;
        }
        return;
    }

    // Driven by the occurrences of the needle in the stored bytes: only the records they fall in
    // are looked at.
    const qsizetype g = storedNeedle.size();
    qsizetype walked = 0;     // every record before this has been decided
    qsizetype from = 0;       // where the next occurrence is looked for
    qsizetype scanned = 0;    // the start bytes before this have been looked for ...
    qsizetype lastStart = -1; // ... and this is the last of them
    for (;;) {
        const qsizetype hit = FindFrom(stored, from, storedNeedle);
        if (hit < 0)
            break;
        // The last start byte in [walked, hit). The occurrences come in order, so each stretch
        // is looked through once however many occurrences a damaged stretch holds.
        const qsizetype nearer = LastStartBefore(stored, std::max(walked, scanned), hit);
        qsizetype begin = nearer >= 0 ? nearer : (lastStart >= walked ? lastStart : -1);
        scanned = hit;
        lastStart = begin;
        // A start byte inside a record of the walk (a damaged store) begins none: the occurrence
        // then lies in that record, if anywhere.
        const auto holder = begin >= 0 ? MessageStoreFormat::WalkRecordHolding(stored, begin, walked) : std::nullopt;
        if (holder)
            begin = holder->begin;
        // An occurrence in a record of a mailbox not asked for decides nothing: no need to find
        // the record's end. Most occurrences end here when one mailbox is asked for. (A start
        // byte without a mailbox byte begins no record.)
        if (begin < 0 || !mailboxWanted(MailboxByte(stored, begin))) {
            // The walk passes the start byte (or the record holding it) between records.
            if (holder)
                walked = holder->end + 1;
            else if (begin >= 0)
                walked = begin;
            from = std::max(hit + 1, walked);
            continue;
        }
        const auto r = holder ? holder : MessageStoreFormat::RecordAt(stored, begin);
        if (!r) { // that start byte begins no record, so the occurrence lies in none; it is not tried again
            walked = begin + 1;
            from = hit + 1;
            continue;
        }
        const qsizetype regionBegin = r->numberEnd + kRegionOffset;
        const qsizetype regionEnd = r->TimeBegin();
        if (hit >= regionBegin && hit + g <= regionEnd) {
            found(*r);
            walked = from = r->end + 1;
        } else if (hit < regionBegin && regionBegin + g <= regionEnd) {
            from = regionBegin;
        } else {
            walked = r->end + 1;
            from = std::max(walked, hit + 1);
        }
    }
}

void MessageQuery::ForEachRecordPassing(QByteArrayView stored, QByteArrayView storedNeedle, quint8 mailboxes,
                                        QByteArrayView day, const TimeRange& range,
                                        const std::function<void(const MessageStoreFormat::RecordSpan&)>& found) {
    const bool dayGiven = !day.isEmpty();
    // A one-character day is compared with its terminating NUL: it never matches.
    if (dayGiven && day.size() < 2)
        return;
    const char day0 = dayGiven ? NegatedFile::Byte(day[0]) : 0;
    const char day1 = dayGiven ? NegatedFile::Byte(day[1]) : 0;
    const bool bounded = range.IsBounded();
    if (!dayGiven && !bounded) {
        ForEachRecordHolding(stored, storedNeedle, mailboxes, found);
        return;
    }
    ForEachRecordHolding(stored, storedNeedle, mailboxes, [&](const MessageStoreFormat::RecordSpan& r) {
        if (dayGiven && (DayDigits(stored, r.end)[0] != day0 || DayDigits(stored, r.end)[1] != day1))
            return;
        if (bounded && !range.Contains(StoredTimeStamp(stored, r.end)))
            return;
        found(r);
    });
}

namespace {

// Calls keep for each record that passes every condition, in order.
void ForEachMatch(QByteArrayView stored, const QueryConditions& conditions, const TimeRange& range,
                  const std::function<void(const MessageStoreFormat::RecordSpan&)>& keep) {
    const bool oneMailbox = conditions.mailbox >= 1 && conditions.mailbox <= kMailboxCount;
    MessageQuery::ForEachRecordPassing(stored, NegatedFile::Negate(conditions.characters),
                                       oneMailbox ? MailboxBit(conditions.mailbox) : kEveryMailbox, conditions.day,
                                       range, keep);
}

} // namespace

MessageQuery MessageQuery::Run(const QByteArray& storedBytes, const QueryConditions& conditions,
                               const TimeRange& range) {
    MessageQuery query;
    query.m_stored = storedBytes;
    ForEachMatch(storedBytes, conditions, range, [&](const MessageStoreFormat::RecordSpan& r) {
        query.m_records.push_back({r.begin, r.numberEnd, r.end});
    });
    return query;
}

qsizetype MessageQuery::CountOnly(QByteArrayView stored, const QueryConditions& conditions, const TimeRange& range) {
    qsizetype count = 0;
    ForEachMatch(stored, conditions, range, [&](const MessageStoreFormat::RecordSpan&) { ++count; });
    return count;
}

MessageQuery MessageQuery::Compacted() const {
    MessageQuery copy;
    qsizetype size = 0;
    for (const Record& r : m_records)
        size += r.end + 1 - r.begin;
    copy.m_stored.reserve(size);
    copy.m_records.reserve(m_records.size());
    for (const Record& r : m_records) {
        const qsizetype at = copy.m_stored.size();
        copy.m_stored.append(m_stored.constData() + r.begin, r.end + 1 - r.begin);
        copy.m_records.push_back({at, at + (r.numberEnd - r.begin), at + (r.end - r.begin)});
    }
    return copy;
}

QByteArray MessageQuery::CountLine(qsizetype count) {
    return Gbk::FromUnicode(QStringLiteral("共搜索到%1条信息。\r\n").arg(count));
}

QByteArray MessageQuery::Entry(qsizetype index, Text kind) const {
    const Record& r = m_records[size_t(index)];
    return Entry(m_stored, r.begin, r.numberEnd, r.end, kind);
}

QByteArray MessageQuery::Entry(QByteArrayView stored, qsizetype begin, qsizetype numberEnd, qsizetype end, Text kind) {
    const Record r{begin, numberEnd, end};
    QByteArray entry = NegatedFile::Negate(CounterDigits(stored, r.begin, r.numberEnd));
    entry += "  ";
    // Label, text and time stamp, in the form the stored lines take everywhere.
    QByteArray body = NegatedFile::Negate(stored.sliced(r.numberEnd + 1, r.end - r.numberEnd - 1));
    if (kind == Text::Masked) {
        const qsizetype textLength = body.size() - kTimeDigits;
        body = MaskPhoneNumbers(QByteArrayView(body).first(textLength)).append(QByteArrayView(body).sliced(textLength));
    }
    body += "\r\n\r\n";
    entry += MessageStoreFormat::FormatStoredLine(body);
    return entry;
}

void MessageQuery::WriteText(Text kind, const std::function<void(QByteArrayView)>& sink, qsizetype chunkBytes) const {
    QByteArray chunk = CountLine();
    // Room for a chunk, or for the whole text when it is shorter: an entry is its record's bytes
    // and a few more.
    qsizetype estimate = chunk.size();
    for (size_t i = 0; i < m_records.size() && estimate < chunkBytes; ++i)
        estimate += m_records[i].end + 1 - m_records[i].begin + 32;
    chunk.reserve(qMin(estimate, chunkBytes) + 4096);
    for (qsizetype i = 0; i < Count(); ++i) {
        chunk += Entry(i, kind);
        if (chunk.size() >= chunkBytes) {
            sink(chunk);
            chunk.resize(0);
        }
    }
    if (!chunk.isEmpty())
        sink(chunk);
}

QByteArray MessageQuery::FullText(Text kind) const {
    QByteArray text;
    WriteText(kind, [&](QByteArrayView piece) { text += piece; });
    return text;
}
