// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <limits>
#include <optional>

// A span of stored time stamps, both ends included. A stored time stamp is the 14 digits the
// store writes (year, month, day, hour, minute, second, no separators); the store keeps no
// other date. Like the purge, each field is read as the decimal number it holds and nothing is
// checked against the calendar; the digits read as one number (2004-03-15 08:30:05 is
// 20040315083005) order the stamps as the fields do, so a range is two such numbers.
struct TimeRange {
    static constexpr qint64 kEarliest = 0;
    static constexpr qint64 kLatest = std::numeric_limits<qint64>::max();

    qint64 from = kEarliest;
    qint64 to = kLatest;

    bool IsBounded() const { return from != kEarliest || to != kLatest; }
    bool Contains(qint64 stamp) const { return stamp >= from && stamp <= to; }

    // The stamp of a day's first or last second, or of a minute's.
    static qint64 Stamp(QDate date, int hour = 0, int minute = 0, int second = 0);
    // The days from first to last, whole.
    static TimeRange Days(QDate first, QDate last);

    // "YYYY-MM-DD" or "YYYY-MM-DD hh:mm". As the lower end it means the first second of that day or
    // minute, as the upper end the last, so --to 2004-03-15 takes in the whole of that day.
    enum class End { From, To };
    static std::optional<qint64> Parse(const QString& text, End end);
};

// The time stamp of the record whose closing CR is at end in the stored (negated) bytes; -1 when
// the 14 bytes before it are not all digits.
qint64 StoredTimeStamp(QByteArrayView stored, qsizetype end);
