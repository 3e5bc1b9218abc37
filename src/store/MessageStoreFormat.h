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
std::optional<RecordSpan> NextRecord(QByteArrayView stored, qsizetype pos);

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
