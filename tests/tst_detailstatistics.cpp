// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailSearch.h"
#include "detailsearch/DetailStatistics.h"
#include "support/TestSupport.h"

#include <QTest>

namespace {

using Counts = DetailStatistics::Counts;

// The statistics of a store given newest first as (mailbox, time digits).
DetailStatistics Of(const QList<std::pair<int, const char*>>& messages,
                    quint8 mailboxes = DetailConditions::kAllMailboxes) {
    QByteArray stored;
    for (const auto& [mailbox, digits] : messages)
        stored += TestSupport::StoredRecord(mailbox, digits);
    DetailConditions conditions;
    conditions.mailboxes = mailboxes;
    return DetailStatistics::Of(DetailSearch::Run(stored, conditions));
}

Counts C(std::initializer_list<qint64> leading) {
    Counts counts{};
    std::copy(leading.begin(), leading.end(), counts.begin());
    return counts;
}

qint64 SumOfDays(const DetailStatistics& s) {
    qint64 sum = DetailStatistics::Sum(s.undatedDays);
    for (const Counts& day : s.days)
        sum += DetailStatistics::Sum(day);
    return sum;
}

qint64 SumOfHours(const DetailStatistics& s) {
    qint64 sum = DetailStatistics::Sum(s.unknownHours);
    for (const Counts& hour : s.hours)
        sum += DetailStatistics::Sum(hour);
    return sum;
}

} // namespace

class TestDetailStatistics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Counts per mailbox on each day from the first to the last, the empty days between them
    // included, and per hour over the whole result; only the mailboxes searched are counted.
    void countsPerDayAndHourPerMailbox() {
        const QList<std::pair<int, const char*>> store = {
            {1, "20260202083000"}, {2, "20260202000000"}, {3, "20260130230000"},
            {1, "20260130085959"}, {1, "20260130081500"}, {4, "20260130081500"},
        };
        const DetailStatistics s = Of(store, DetailConditions::kAllMailboxes & ~DetailConditions::MailboxBit(4));
        QCOMPARE(s.firstDay, QDate(2026, 1, 30));
        QCOMPARE(s.days.size(), std::size_t(4));
        QCOMPARE(s.days[0], C({2, 0, 1}));
        QCOMPARE(s.days[1], Counts{});
        QCOMPARE(s.days[2], Counts{});
        QCOMPARE(s.Day(3), QDate(2026, 2, 2));
        QCOMPARE(s.days[3], C({1, 1}));
        for (int hour = 0; hour < DetailStatistics::kHours; ++hour) {
            const Counts expected = hour == 0 ? C({0, 1}) : hour == 8 ? C({3}) : hour == 23 ? C({0, 0, 1}) : Counts{};
            QCOMPARE(s.hours[hour], expected);
        }
        QCOMPARE(s.total, C({3, 1, 1}));
        QCOMPARE(s.undatedDays, Counts{});
        QCOMPARE(s.unknownHours, Counts{});
    }

    void daySpan_data() {
        QTest::addColumn<QList<QByteArray>>("stamps"); // newest first, as stored
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("days");
        QTest::newRow("one day") << QList<QByteArray>{"20260315235959", "20260315000000"} << QDate(2026, 3, 15) << 1;
        QTest::newRow("leap February") << QList<QByteArray>{"20240301000000", "20240228120000"} << QDate(2024, 2, 28)
                                       << 3;
        QTest::newRow("common February") << QList<QByteArray>{"20260301000000", "20260228120000"} << QDate(2026, 2, 28)
                                         << 2;
        QTest::newRow("year end") << QList<QByteArray>{"20270101000000", "20261231235959"} << QDate(2026, 12, 31) << 2;
        // The clock was set back: an older message stored in front of newer ones.
        QTest::newRow("out of order") << QList<QByteArray>{"20260310080000", "20260320080000", "20260305080000"}
                                      << QDate(2026, 3, 5) << 16;
    }
    void daySpan() {
        QFETCH(QList<QByteArray>, stamps);
        QFETCH(QDate, first);
        QFETCH(int, days);
        QList<std::pair<int, const char*>> store;
        for (const QByteArray& stamp : stamps)
            store.append({5, stamp.constData()});
        const DetailStatistics s = Of(store);
        QCOMPARE(s.firstDay, first);
        QCOMPARE(int(s.days.size()), days);
        QVERIFY(DetailStatistics::Sum(s.days.front()) > 0);
        QVERIFY(DetailStatistics::Sum(s.days.back()) > 0);
        QCOMPARE(SumOfDays(s), qint64(stamps.size()));
    }

    // The store does not check its stamps against the calendar: a date that is no real date is
    // counted apart from the days, an hour above 23 apart from the hours, and nothing is lost.
    void stampsThatAreNoRealTime_data() {
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<QDate>("day"); // null: not a real date
        QTest::addColumn<int>("hour");  // -1: not an hour of the day
        QTest::newRow("month 13") << QByteArray("20261315083000") << QDate() << 8;
        QTest::newRow("month 0") << QByteArray("20260015083000") << QDate() << 8;
        QTest::newRow("day 0") << QByteArray("20260300120000") << QDate() << 12;
        QTest::newRow("30 February") << QByteArray("20260230120000") << QDate() << 12;
        QTest::newRow("29 February, common year") << QByteArray("21000229120000") << QDate() << 12;
        QTest::newRow("29 February, leap year") << QByteArray("20240229120000") << QDate(2024, 2, 29) << 12;
        QTest::newRow("year 0") << QByteArray("00000101120000") << QDate() << 12;
        QTest::newRow("hour 24") << QByteArray("20260316240000") << QDate(2026, 3, 16) << -1;
        QTest::newRow("all nines") << QByteArray("99999999999999") << QDate() << -1;
    }
    void stampsThatAreNoRealTime() {
        QFETCH(QByteArray, stamp);
        QFETCH(QDate, day);
        QFETCH(int, hour);
        const DetailStatistics s = Of({{2, "20260316100000"}, {3, stamp.constData()}, {6, "20260316230000"}});
        QCOMPARE(s.total, C({0, 1, 1, 0, 0, 1}));
        QCOMPARE(SumOfDays(s), qint64(3));
        QCOMPARE(SumOfHours(s), qint64(3));
        QCOMPARE(s.undatedDays, day.isValid() ? Counts{} : C({0, 0, 1}));
        if (day.isValid())
            QCOMPARE(s.days[std::size_t(s.firstDay.daysTo(day))][2], qint64(1));
        QCOMPARE(s.unknownHours, hour < 0 ? C({0, 0, 1}) : Counts{});
        if (hour >= 0)
            QCOMPARE(s.hours[hour][2], qint64(1));
        QCOMPARE(s.days.back(), day == QDate(2026, 3, 16) ? C({0, 1, 1, 0, 0, 1}) : C({0, 1, 0, 0, 0, 1}));
    }

    void emptyResult() {
        const DetailStatistics s = Of({});
        QVERIFY(s.firstDay.isNull());
        QVERIFY(s.days.empty());
        QCOMPARE(SumOfHours(s), qint64(0));
        QCOMPARE(s.total, Counts{});
    }
};

QTEST_GUILESS_MAIN(TestDetailStatistics)
#include "tst_detailstatistics.moc"
