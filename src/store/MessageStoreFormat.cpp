// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MessageStoreFormat.h"

#include "base/Gbk.h"
#include "base/Mailboxes.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

#include <QVarLengthArray>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Plain LF and CR as they are stored.
constexpr char kStoredLf = static_cast<char>(0xF6);
constexpr char kStoredCr = static_cast<char>(0xF3);
constexpr int kNumberWidth = 4;
constexpr qsizetype kMaxNumberDigits = 18; // more would not fit the counter

QByteArray WithoutLineBreaks(QByteArrayView bytes) {
    QByteArray out(bytes.data(), bytes.size());
    out.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return out;
}

const QByteArray& DateWord(int index) {
    static const QByteArray words[] = {Gbk::FromUnicode(u"年"), Gbk::FromUnicode(u"月"), Gbk::FromUnicode(u"日")};
    return words[index];
}

} // namespace

namespace MessageStoreFormat {

namespace {

enum class Probe { Record, NotRecord, NoRecordBehind };

// Whether a sound record begins at begin (a stored LF). The fixed fields are checked before the
// closing CR is looked for, and the number's CR must follow its at most kMaxNumberDigits digits:
// a start byte that begins no record costs only the bytes up to the next CR. NoRecordBehind
// says that neither this start byte nor any later one can begin a record, since the data ends
// before the CRs they would need.
Probe ProbeRecord(const char* data, const char* last, const char* begin, RecordSpan& span) {
    if (last - begin < 3)
        return Probe::NoRecordBehind;
    span.mailbox = static_cast<unsigned char>(NegatedFile::Byte(begin[kMailboxOffset]));
    const char matched = NegatedFile::Byte(begin[kMatchedOffset]);
    if (span.mailbox < 1 || span.mailbox > kMailboxCount || (matched != '0' && matched != '1'))
        return Probe::NotRecord;
    span.matched = matched == '1';
    const char* const digitsBegin = begin + kCounterOffset;
    const char* const digitsLast = std::min(last, digitsBegin + kMaxNumberDigits + 1);
    const char* numberEnd = digitsBegin;
    while (numberEnd < digitsLast && 0xD0u - static_cast<unsigned char>(*numberEnd) <= 9)
        ++numberEnd;
    if (numberEnd == last)
        return Probe::NoRecordBehind; // the digits run to the end of the data
    const qsizetype digits = numberEnd - digitsBegin;
    if (*numberEnd != kStoredCr || digits < 1 || digits > kMaxNumberDigits)
        return Probe::NotRecord;
    // No stored LF lies among the fixed fields, so this CR closes the number of no other start
    // byte: each stretch between two CRs is searched once whatever the damage.
    const char* const end =
        static_cast<const char*>(std::memchr(numberEnd + 1, kStoredCr, size_t(last - numberEnd - 1)));
    if (!end)
        return Probe::NoRecordBehind;
    if (end - numberEnd - 1 < kTimeDigits)
        return Probe::NotRecord;
    const char* const t = end - kTimeDigits;
    span.number = StoredDecimal({digitsBegin, digits});
    span.year = int(StoredDecimal({t, 4}));
    span.month = int(StoredDecimal({t + 4, 2}));
    span.day = int(StoredDecimal({t + 6, 2}));
    if (span.year < 0 || span.month < 0 || span.day < 0 || StoredDecimal({t + 8, 6}) < 0)
        return Probe::NotRecord;
    span.begin = begin - data;
    span.numberEnd = numberEnd - data;
    span.end = end - data;
    return Probe::Record;
}

// The first start byte at or after from that a mailbox byte and a matched flag follow, or nullptr:
// no other can begin a record, nor one without those two bytes behind it. Damage such as a long
// run of start bytes is passed sixteen bytes at a time.
const char* NextStart(const char* from, const char* last) {
    constexpr char kStoredOne = NegatedFile::Byte('1'), kStoredZero = NegatedFile::Byte('0');
    constexpr unsigned char kLowestMailbox = static_cast<unsigned char>(NegatedFile::Byte(7)); // 1 is 0xFF
    const auto starts = [&](const char* p) {
        return p[0] == kStoredLf && static_cast<unsigned char>(p[1]) >= kLowestMailbox &&
               (p[2] == kStoredOne || p[2] == kStoredZero);
    };
    if (last - from < 3)
        return nullptr;
    const char* const end = last - 2;
    // Most records follow one another directly.
    if (starts(from))
        return from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(kStoredLf);
    const __m128i lowestMailbox = _mm_set1_epi8(static_cast<char>(kLowestMailbox));
    const __m128i one = _mm_set1_epi8(kStoredOne), zero = _mm_set1_epi8(kStoredZero);
    for (; end - from >= 16; from += 16) {
        const auto at = [from](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)); };
        const __m128i mailbox = at(1), flag = at(2);
        const __m128i hits =
            _mm_and_si128(_mm_cmpeq_epi8(at(0), lf),
                          _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(mailbox, lowestMailbox), mailbox),
                                        _mm_or_si128(_mm_cmpeq_epi8(flag, one), _mm_cmpeq_epi8(flag, zero))));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hits)))
            return from + std::countr_zero(mask);
    }
#endif
    for (; from < end; ++from) {
        if (starts(from))
            return from;
    }
    return nullptr;
}

} // namespace

std::optional<RecordSpan> RecordAt(QByteArrayView stored, qsizetype pos) {
    RecordSpan span;
    if (pos < 0 || pos >= stored.size() || stored[pos] != kStoredLf ||
        ProbeRecord(stored.data(), stored.data() + stored.size(), stored.data() + pos, span) != Probe::Record)
        return std::nullopt;
    return span;
}

namespace {

// The one place that could begin a record holding pos in its body, or -1. A record holds exactly
// two CRs, the number's and its closing one, and no LF among its fixed fields, so a record
// whose body holds pos has its number's CR as the last CR before pos, and its mailbox byte
// where the digits before that CR (the matched flag's included) end.
qsizetype HoldingCandidate(QByteArrayView stored, qsizetype pos, qsizetype floor) {
    const char* const data = stored.data();
    const qsizetype cr = pos > floor ? stored.sliced(floor, pos - floor).lastIndexOf(kStoredCr) : -1;
    if (cr < 0)
        return -1;
    const qsizetype numberEnd = floor + cr;
    const qsizetype lowest = std::max(floor + 1, numberEnd - 1 - (kMaxNumberDigits + 1));
    qsizetype mailbox = numberEnd - 1;
    while (mailbox >= lowest && 0xD0u - static_cast<unsigned char>(data[mailbox]) <= 9)
        --mailbox;
    if (mailbox < lowest || data[mailbox - 1] != kStoredLf)
        return -1;
    return mailbox - 1;
}

} // namespace

std::optional<RecordSpan> WalkRecordHolding(QByteArrayView stored, qsizetype pos, qsizetype floor) {
    // Each record of this chain is the only one that could hold the place before it. The last
    // is held by none, so the walk begins a record there; going forward, a record of the chain
    // begins one of the walk exactly when the one after it does not.
    QVarLengthArray<RecordSpan, 4> chain;
    for (qsizetype at = pos;;) {
        const qsizetype begin = HoldingCandidate(stored, at, floor);
        const auto span = begin >= 0 ? RecordAt(stored, begin) : std::nullopt;
        if (!span)
            break;
        chain.append(*span);
        at = begin;
    }
    if (chain.size() % 2 == 0)
        return std::nullopt;
    return chain.front();
}

std::optional<RecordSpan> NextRecord(QByteArrayView stored, qsizetype pos) {
    // The purge walks every record of the store at start-up: plain pointers here.
    const char* const data = stored.data();
    const char* const last = data + stored.size();
    const char* from = data + qMax<qsizetype>(pos, 0);
    while (from < last) {
        const char* const begin = NextStart(from, last);
        if (!begin)
            return std::nullopt;
        RecordSpan span;
        switch (ProbeRecord(data, last, begin, span)) {
        case Probe::Record:
            return span;
        case Probe::NoRecordBehind:
            return std::nullopt;
        case Probe::NotRecord:
            // Junk that happens to look like a record's front: the next start byte is tried, and
            // this one is never looked at again.
            from = begin + 1;
            break;
        }
    }
    return std::nullopt;
}

qsizetype LabelEnd(QByteArrayView body, QByteArrayView currentLabel) {
    if (currentLabel.size() > kLabelWidth && body.startsWith(currentLabel))
        return currentLabel.size();
    return qMin(kLabelWidth, body.size());
}

QDateTime StampTime(QByteArrayView digits) {
    return QDateTime::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMddHHmmss"));
}

QByteArray EncodeRecord(int mailbox, bool matched, qint64 number, QByteArrayView label, QByteArrayView text,
                        const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    QByteArray record;
    record.reserve(label.size() + text.size() + 32);
    record += '\n';
    record += static_cast<char>(mailbox);
    record += matched ? '1' : '0';
    record += PaddedNumber(number, kNumberWidth);
    record += '\r';
    record += PaddedRight(WithoutLineBreaks(label), kLabelWidth);
    record += WithoutLineBreaks(text);
    record += PaddedNumber(date.year(), 4);
    record += PaddedNumber(date.month(), 2);
    record += PaddedNumber(date.day(), 2);
    record += PaddedNumber(clock.hour(), 2);
    record += PaddedNumber(clock.minute(), 2);
    record += PaddedNumber(clock.second(), 2);
    record += '\r';
    NegatedFile::NegateInPlace(record);
    return record;
}

QByteArray FormatStoredLine(QByteArrayView body) {
    constexpr qsizetype kTail = kTimeDigits + 4; // the time and CR LF CR LF
    if (body.size() < kTail)
        return body.toByteArray();
    const qsizetype textLength = body.size() - kTail;
    QByteArray line;
    line.reserve(body.size() + 12);
    AppendStoredLine(line, body.first(textLength), body.sliced(textLength, kTimeDigits),
                     body.sliced(textLength + kTimeDigits));
    return line;
}

void AppendStoredLine(QByteArray& out, QByteArrayView labelAndText, QByteArrayView time, QByteArrayView lineEnd) {
    out += labelAndText;
    out += ' ';
    out += time.sliced(0, 4);
    out += DateWord(0);
    out += time.sliced(4, 2);
    out += DateWord(1);
    out += time.sliced(6, 2);
    out += DateWord(2);
    out += time.sliced(8, 2);
    out += ':';
    out += time.sliced(10, 2);
    out += ':';
    out += time.sliced(12, 2);
    out += lineEnd;
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool KeepOnPurge(QDate today, int y, int m, int d, int retentionDays) {
    return PurgeRule(today, retentionDays).Keeps(y, m, d);
}

PurgeRule::PurgeRule(QDate today, int retentionDays)
    : m_year(today.year()), m_month(today.month()), m_day(today.day()), m_retentionDays(retentionDays) {}

bool PurgeRule::Keeps(int y, int m, int d) const {
    const int Y = m_year, M = m_month, D = m_day;
    if (Y - y == 1)
        return M == 1 && m == 12 && D - d + 31 < m_retentionDays;
    if (Y != y)
        return false;
    if (M - m == 1)
        return m >= 1 && D - d + DaysInMonth(m, y) < m_retentionDays;
    if (M == m)
        return D - d < m_retentionDays;
    return false;
}

QList<Message> Decode(QByteArrayView stored) {
    QList<Message> messages;
    qsizetype pos = 0;
    while (const auto span = NextRecord(stored, pos)) {
        Message message;
        message.mailbox = span->mailbox;
        message.matched = span->matched;
        message.number = NegatedFile::Negate(CounterDigits(stored, span->begin, span->numberEnd));
        message.body = NegatedFile::Negate(Body(stored, span->numberEnd, span->end));
        message.time = NegatedFile::Negate(TimeDigits(stored, span->end));
        message.begin = span->begin;
        message.end = span->end + 1;
        messages.append(std::move(message));
        pos = span->end + 1;
    }
    return messages;
}

} // namespace MessageStoreFormat
