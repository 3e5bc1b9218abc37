// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MessageStoreFormat.h"

#include "base/Gbk.h"
#include "base/Mailboxes.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

#include <cstring>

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

std::optional<RecordSpan> NextRecord(QByteArrayView stored, qsizetype pos) {
    // The purge walks every record of the store at start-up: plain pointers and memchr here.
    const char* const data = stored.data();
    const char* const last = data + stored.size();
    // Most searches end within a few bytes: look there before calling memchr.
    const auto find = [last](const char* from, char c) -> const char* {
        for (const char* near = std::min(from + 8, last); from < near; ++from)
            if (*from == c)
                return from;
        return from < last ? static_cast<const char*>(std::memchr(from, c, size_t(last - from))) : nullptr;
    };
    const char* from = data + qMax<qsizetype>(pos, 0);
    while (from < last) {
        const char* const begin = find(from, kStoredLf);
        if (!begin)
            return std::nullopt;
        const char* const numberEnd = find(begin + 1, kStoredCr);
        if (!numberEnd)
            return std::nullopt;
        const char* const end = find(numberEnd + 1, kStoredCr);
        if (!end)
            return std::nullopt;

        RecordSpan span;
        span.begin = begin - data;
        span.numberEnd = numberEnd - data;
        span.end = end - data;
        const qsizetype digits = numberEnd - (begin + kCounterOffset);
        bool sound = digits >= 1 && digits <= kMaxNumberDigits && end - numberEnd - 1 >= kTimeDigits;
        if (sound) {
            span.mailbox = static_cast<unsigned char>(NegatedFile::Byte(begin[kMailboxOffset]));
            const char matched = NegatedFile::Byte(begin[kMatchedOffset]);
            span.matched = matched == '1';
            span.number = StoredDecimal({begin + kCounterOffset, digits});
            const char* const t = end - kTimeDigits;
            span.year = int(StoredDecimal({t, 4}));
            span.month = int(StoredDecimal({t + 4, 2}));
            span.day = int(StoredDecimal({t + 6, 2}));
            sound = span.mailbox >= 1 && span.mailbox <= kMailboxCount && (matched == '0' || matched == '1') &&
                    span.number >= 0 && span.year >= 0 && span.month >= 0 && span.day >= 0 &&
                    StoredDecimal({t + 8, 6}) >= 0;
        }
        if (sound)
            return span;
        // Not a record: junk that happens to hold a start byte. Look for the next start.
        from = begin + 1;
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
