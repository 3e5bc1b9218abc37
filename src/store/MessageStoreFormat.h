// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <optional>

// data.dat: every counted message, newest first, each byte stored negated. A record in plain
// bytes: LF, the mailbox byte 1-7, '1' or '0' (matched), the number (at least 4 digits), CR, the
// label (space-padded to at least 9 bytes), the text, the local time as 14 digits, CR.
namespace MessageStoreFormat {

inline constexpr int kTimeDigits = 14;

// The fixed places of a record: from its LF, the mailbox byte, the matched flag and the number's
// digits (which run to the CR after them). The body follows that CR: the label, space-padded to
// kLabelWidth bytes at least, then the text; messages are searched from the label's ninth byte
// on (kRegionInBody). The 14 time digits end the record before its closing CR; the day of the
// month lies kDayOffset and kDayOffset - 1 bytes before that CR.
inline constexpr qsizetype kMailboxOffset = 1;
inline constexpr qsizetype kMatchedOffset = 2;
inline constexpr qsizetype kCounterOffset = 3;
inline constexpr qsizetype kLabelWidth = 9;
inline constexpr qsizetype kRegionInBody = 8;
inline constexpr qsizetype kRegionOffset = 1 + kRegionInBody; // from the CR after the number
inline constexpr qsizetype kDayOffset = 8;

// The fields of the record whose LF, CR after the number and closing CR lie at begin, numberEnd
// and end of the bytes (stored or plain alike). Every reader of records goes through these.
inline char MailboxByte(QByteArrayView bytes, qsizetype begin) {
    return bytes[begin + kMailboxOffset];
}
inline QByteArrayView CounterDigits(QByteArrayView bytes, qsizetype begin, qsizetype numberEnd) {
    return bytes.sliced(begin + kCounterOffset, numberEnd - begin - kCounterOffset);
}
// The label and the text.
inline QByteArrayView Body(QByteArrayView bytes, qsizetype numberEnd, qsizetype end) {
    return bytes.sliced(numberEnd + 1, end - kTimeDigits - numberEnd - 1);
}
inline QByteArrayView TimeDigits(QByteArrayView bytes, qsizetype end) {
    return bytes.sliced(end - kTimeDigits, kTimeDigits);
}
inline QByteArrayView DayDigits(QByteArrayView bytes, qsizetype end) {
    return bytes.sliced(end - kDayOffset, 2);
}

// Where one record lies in the stored bytes, and its fixed fields.
struct RecordSpan {
    qsizetype begin = 0;     // its LF
    qsizetype numberEnd = 0; // the CR after the number
    qsizetype end = 0;       // its closing CR
    int mailbox = 0;
    bool matched = false;
    qint64 number = 0;
    int year = 0, month = 0, day = 0;

    qsizetype TimeBegin() const { return end - kTimeDigits; }
};

// The next sound record at or after pos in the stored bytes. Bytes that do not form a record
// are skipped; a record cut by the end of the data ends the walk (nothing is returned).
// The walk costs time in proportion to the bytes it passes, whatever they hold.
std::optional<RecordSpan> NextRecord(QByteArrayView stored, qsizetype pos);
// The sound record that begins exactly at pos, or nothing; looks at no other start byte.
std::optional<RecordSpan> RecordAt(QByteArrayView stored, qsizetype pos);
// The record of the walk whose body holds the start byte at pos, or nothing (the byte then begins
// a record of the walk or lies in none). Only a damaged store holds a start byte inside a
// record. floor is a place the walk passes between records at or before pos; only the bytes
// from there are looked at, and in a sound store only the few before pos.
std::optional<RecordSpan> WalkRecordHolding(QByteArrayView stored, qsizetype pos, qsizetype floor);

// The decimal value of stored digits, or -1 when one of them is not a digit. Every record read
// goes through it: inline.
inline qint64 StoredDecimal(QByteArrayView stored) {
    qint64 value = 0;
    for (char c : stored) {
        // A stored digit is 0xD0 - its value.
        const unsigned digit = 0xD0u - static_cast<unsigned char>(c);
        if (digit > 9)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// Where the label ends in a record's body (label and text, plain or stored as the label is):
// a label longer than kLabelWidth is known only by the mailbox's current name.
qsizetype LabelEnd(QByteArrayView body, QByteArrayView currentLabel);

// The local time of 14 plain time digits (yyyyMMddHHmmss); invalid when they are no real time.
QDateTime StampTime(QByteArrayView digits);

// The record in stored (negated) bytes. Line breaks inside the label or the text are left out:
// they would split the record.
QByteArray EncodeRecord(int mailbox, bool matched, qint64 number, QByteArrayView label, QByteArrayView text,
                        const QDateTime& time);

// A stored body (label and text, the 14 time digits, then CR LF CR LF) as a pane line:
// label and text, a space, 2004年03月15日08:30:05 and the CR LF CR LF.
QByteArray FormatStoredLine(QByteArrayView body);
// The same appended to out from its parts: the label and text, the 14 time digits and the line end.
void AppendStoredLine(QByteArray& out, QByteArrayView labelAndText, QByteArrayView time, QByteArrayView lineEnd);

// Whether the purge keeps a message of y-m-d when today is `today` and the retention is
// `retentionDays`: its age in days must be below the retention, counting at most one month
// boundary.
bool KeepOnPurge(QDate today, int y, int m, int d, int retentionDays);

// The same rule with today's date taken apart once, for a walk over many records.
class PurgeRule {
public:
    PurgeRule(QDate today, int retentionDays);
    bool Keeps(int y, int m, int d) const;

private:
    int m_year, m_month, m_day, m_retentionDays;
};
int DaysInMonth(int month, int year);

// A record decoded to plain fields (tests and readers of the whole store).
struct Message {
    int mailbox = 0;
    bool matched = false;
    QByteArray number;            // as stored
    QByteArray body;              // label and text
    QByteArray time;              // 14 digits
    qsizetype begin = 0, end = 0; // in the stored bytes; end is one past the closing CR
};
QList<Message> Decode(QByteArrayView stored);

} // namespace MessageStoreFormat
