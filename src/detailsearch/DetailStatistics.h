// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"

#include <QDate>
#include <array>
#include <vector>

class DetailSearch;

// How many of the messages a detail search found fall on each day and in each hour of the day,
// per mailbox.
//
// The day and the hour are the digits of the stored time stamp; the store checks nothing against
// the calendar. A stamp whose date is no real date (month 13, 30 February, year 0) is counted in
// `undatedDays` instead of on a day, and one whose hour is above 23 in `unknownHours` instead of
// in an hour; each message is counted once among the days and once among the hours, so both add
// up to `total`.
struct DetailStatistics {
    using Counts = std::array<qint64, kMailboxCount>; // index k-1 for mailbox k
    static constexpr int kHours = 24;

    QDate firstDay;           // the day of days[0]; null when no message has a real date
    std::vector<Counts> days; // every day from the first to the last found, oldest first
    std::array<Counts, kHours> hours{};
    Counts undatedDays{};
    Counts unknownHours{};
    Counts total{};

    QDate Day(std::size_t index) const { return firstDay.addDays(qint64(index)); }
    static qint64 Sum(const Counts& counts);

    // One pass over the rows.
    static DetailStatistics Of(const DetailSearch& search);
};
