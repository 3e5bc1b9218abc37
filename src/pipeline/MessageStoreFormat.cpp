#include "pipeline/MessageStoreFormat.h"

#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

namespace {

// Plain LF and CR as they are stored.
constexpr char kStoredLf = static_cast<char>(0xF6);
constexpr char kStoredCr = static_cast<char>(0xF3);
constexpr int kNumberWidth = 4;
constexpr int kLabelWidth = 9;
constexpr qsizetype kMaxNumberDigits = 18; // more would not fit the counter

char Plain(char stored) {
    return static_cast<char>(static_cast<unsigned char>(0u - static_cast<unsigned char>(stored)));
}

// The decimal value of the stored digits, or -1 when one of them is not a digit.
qint64 StoredDecimal(QByteArrayView stored) {
    qint64 value = 0;
    for (char c : stored) {
        const char p = Plain(c);
        if (p < '0' || p > '9')
            return -1;
        value = value * 10 + (p - '0');
    }
    return value;
}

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
    while (pos < stored.size()) {
        const qsizetype begin = stored.indexOf(kStoredLf, pos);
        if (begin < 0)
            return std::nullopt;
        const qsizetype numberEnd = stored.indexOf(kStoredCr, begin + 1);
        if (numberEnd < 0)
            return std::nullopt;
        const qsizetype end = stored.indexOf(kStoredCr, numberEnd + 1);
        if (end < 0)
            return std::nullopt;

        RecordSpan span;
        span.begin = begin;
        span.numberEnd = numberEnd;
        span.end = end;
        const qsizetype digits = numberEnd - (begin + 3);
        bool sound = digits >= 1 && digits <= kMaxNumberDigits && end - numberEnd - 1 >= kTimeDigits;
        if (sound) {
            span.mailbox = static_cast<unsigned char>(Plain(stored[begin + 1]));
            const char matched = Plain(stored[begin + 2]);
            span.matched = matched == '1';
            span.number = StoredDecimal(stored.sliced(begin + 3, digits));
            const qsizetype t = span.TimeBegin();
            span.year = int(StoredDecimal(stored.sliced(t, 4)));
            span.month = int(StoredDecimal(stored.sliced(t + 4, 2)));
            span.day = int(StoredDecimal(stored.sliced(t + 6, 2)));
            sound = span.mailbox >= 1 && span.mailbox <= 7 && (matched == '0' || matched == '1') && span.number >= 0 &&
                    span.year >= 0 && span.month >= 0 && span.day >= 0 && StoredDecimal(stored.sliced(t + 8, 6)) >= 0;
        }
        if (sound)
            return span;
        // Not a record: junk that happens to hold a start byte. Look for the next start.
        pos = begin + 1;
    }
    return std::nullopt;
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
    const QByteArrayView time = body.sliced(textLength, kTimeDigits);
    QByteArray line;
    line.reserve(body.size() + 12);
    line += body.first(textLength);
    line += ' ';
    line += time.sliced(0, 4);
    line += DateWord(0);
    line += time.sliced(4, 2);
    line += DateWord(1);
    line += time.sliced(6, 2);
    line += DateWord(2);
    line += time.sliced(8, 2);
    line += ':';
    line += time.sliced(10, 2);
    line += ':';
    line += time.sliced(12, 2);
    line += body.sliced(textLength + kTimeDigits);
    return line;
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool KeepOnPurge(QDate today, int y, int m, int d, int retentionDays) {
    const int Y = today.year(), M = today.month(), D = today.day();
    if (Y - y == 1)
        return M == 1 && m == 12 && D - d + 31 < retentionDays;
    if (Y != y)
        return false;
    if (M - m == 1)
        return m >= 1 && D - d + DaysInMonth(m, y) < retentionDays;
    if (M == m)
        return D - d < retentionDays;
    return false;
}

QList<Message> Decode(QByteArrayView stored) {
    QList<Message> messages;
    qsizetype pos = 0;
    while (const auto span = NextRecord(stored, pos)) {
        Message message;
        message.mailbox = span->mailbox;
        message.matched = span->matched;
        message.number = NegatedFile::Negate(stored.sliced(span->begin + 3, span->numberEnd - span->begin - 3));
        message.body = NegatedFile::Negate(stored.sliced(span->numberEnd + 1, span->TimeBegin() - span->numberEnd - 1));
        message.time = NegatedFile::Negate(stored.sliced(span->TimeBegin(), kTimeDigits));
        message.begin = span->begin;
        message.end = span->end + 1;
        messages.append(std::move(message));
        pos = span->end + 1;
    }
    return messages;
}

} // namespace MessageStoreFormat
