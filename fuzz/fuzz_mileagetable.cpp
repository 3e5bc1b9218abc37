// SPDX-License-Identifier: GPL-3.0-or-later
// The mileage table: config.cst bytes (plain, after negation) read as the window shows them, and
// a tab-separated source (the converter's input) read, written to the file's form and read back.
// The last byte picks which.
#include "FuzzSupport.h"
#include "mileage/MileageTable.h"

namespace {
bool NoneHolds(const QList<QByteArray>& values, QByteArrayView reserved) {
    return std::none_of(values.begin(), values.end(), [&](const QByteArray& value) {
        return std::any_of(reserved.begin(), reserved.end(), [&](char c) { return value.contains(c); });
    });
}

void CheckFile(QByteArrayView plain) {
    const MileageTable table = MileageTable::Parse(plain);
    FUZZ_CHECK(NoneHolds(table.HighwayNames(), "\\"));
    // Every highway and one beyond: as many rows as cities, distances summed up again.
    for (qsizetype h = -1; h <= table.HighwayNames().size(); ++h) {
        const QList<MileageTable::Row> rows = table.Rows(h);
        FUZZ_CHECK(h >= 0 || rows.isEmpty());
        qint64 sum = 0;
        bool distances = true;
        for (const MileageTable::Row& row : rows) {
            FUZZ_CHECK(!row.city.contains(',') && !row.city.contains('\\'));
            FUZZ_CHECK(!row.province.contains(',') && !row.province.contains('\\'));
            // Distances fill the rows from the top.
            FUZZ_CHECK(distances || !row.hasDistance);
            distances = row.hasDistance;
            if (row.hasDistance) {
                sum += row.between;
                FUZZ_CHECK(sum == MileageTable::Value(row.fromStart));
            }
        }
    }
}

void CheckSource(QByteArrayView utf8) {
    QString error;
    const std::optional<QList<MileageTable::Highway>> highways = MileageTable::FromTsv(utf8, &error);
    FUZZ_CHECK(highways.has_value() == error.isEmpty());
    if (!highways)
        return;
    const std::optional<QByteArray> plain = MileageTable::Encode(*highways, &error);
    if (!plain)
        return;
    // Whatever the file takes, the window shows as the source said.
    const MileageTable table = MileageTable::Parse(*plain);
    FUZZ_CHECK(table.HighwayNames().size() == highways->size());
    for (qsizetype h = 0; h < highways->size(); ++h) {
        const MileageTable::Highway& highway = highways->at(h);
        FUZZ_CHECK(table.HighwayNames()[h] == highway.name);
        const QList<MileageTable::Row> rows = table.Rows(h);
        FUZZ_CHECK(rows.size() == highway.cities.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            FUZZ_CHECK(rows[r].city == highway.cities[r] && rows[r].province == highway.provinces[r]);
            FUZZ_CHECK(rows[r].hasDistance && rows[r].fromStart == highway.distances[r]);
            FUZZ_CHECK(MileageTable::Value(rows[r].fromStart) == highway.distances[r].toLongLong());
        }
    }
    FUZZ_CHECK(MileageTable::Encode(*highways) == plain);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    if (picks.Bool())
        CheckSource(picks.Rest());
    else
        CheckFile(picks.Rest());
    return 0;
}
