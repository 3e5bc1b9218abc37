// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailStatistics.h"

#include "detailsearch/DetailSearch.h"

#include <map>
#include <numeric>

namespace {

constexpr qint64 kLargestStamp = 99999999999999; // 14 digits

} // namespace

qint64 DetailStatistics::Sum(const Counts& counts) {
    return std::accumulate(counts.begin(), counts.end(), qint64(0));
}

DetailStatistics DetailStatistics::Of(const DetailSearch& search) {
    DetailStatistics statistics;
    // Julian day -> counts. Rows come newest first and mostly in time order, so the map is looked
    // up only where the date changes from one row to the next.
    std::map<qint64, Counts> byDay;
    qint64 previousDate = -1;
    Counts* dayCounts = nullptr;
    for (const DetailRow& row : search.Rows()) {
        if (row.mailbox < 1 || row.mailbox > kMailboxCount)
            continue;
        const std::size_t box = row.mailbox - 1;
        ++statistics.total[box];
        const qint64 stamp = search.StampOf(row);

        const bool digits = stamp >= 0 && stamp <= kLargestStamp;
        const qint64 hour = stamp / 10000 % 100;
        ++(digits && hour < kHours ? statistics.hours[std::size_t(hour)] : statistics.unknownHours)[box];

        const qint64 date = digits ? stamp / 1000000 : -1; // YYYYMMDD
        if (date != previousDate || !dayCounts) {
            previousDate = date;
            // QDate knows no year 0.
            const QDate day(int(date / 10000), int(date / 100 % 100), int(date % 100));
            dayCounts = digits && day.isValid() ? &byDay[day.toJulianDay()] : &statistics.undatedDays;
        }
        ++(*dayCounts)[box];
    }
    if (!byDay.empty()) {
        const qint64 first = byDay.begin()->first;
        statistics.firstDay = QDate::fromJulianDay(first);
        statistics.days.resize(std::size_t(byDay.rbegin()->first - first + 1));
        for (const auto& [day, counts] : byDay)
            statistics.days[std::size_t(day - first)] = counts;
    }
    return statistics;
}
