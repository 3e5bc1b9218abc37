// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The national highway mileage data of config.cst (stored negated). The plain content has four
// sections, each ended by a two-byte separator (0x13 or CR, then LF): the highway names, then one
// group per highway of its cities, of their distances from the start and of their provinces.
// Each name and group is ended by a backslash; the values of a group are separated by commas.
// All texts are GBK bytes.
class MileageTable {
public:
    // One highway as delivered: the three lists run in parallel, one entry per city.
    struct Highway {
        QByteArray name;
        QList<QByteArray> cities;
        QList<QByteArray> distances;
        QList<QByteArray> provinces;
        bool operator==(const Highway&) const = default;
    };

    // One line of the table shown for a highway. A distance or province group shorter than the
    // city list leaves the rest of its cells empty (hasDistance false, province empty).
    struct Row {
        QByteArray city;
        bool hasDistance = false;
        QByteArray fromStart; // the distance text exactly as stored
        qint64 between = 0;   // this distance minus the previous one of the group (0 before the first)
        QByteArray province;
    };

    // Reads as far as the bytes are sound: a missing section or group is empty, nothing is read
    // past the end.
    static MileageTable Parse(QByteArrayView plain);
    // Reads the negated file; a missing file gives an empty table and is not created. Empty
    // optional when the file exists but cannot be read.
    [[nodiscard]] static std::optional<MileageTable> Load(const QString& path);

    // The plain content for these highways, sections ended by CR LF. Empty optional (and the
    // reason in *error) when a text contains a byte the format keeps for itself.
    [[nodiscard]] static std::optional<QByteArray> Encode(const QList<Highway>& highways, QString* error = nullptr);

    // The highways as read from a tab-separated source in UTF-8: one highway a line, its name and
    // then one "city/province/km" field per city; lines starting with '#' and empty lines are
    // comments. Texts are converted to GBK. Empty optional (and the reason in *error) when a line
    // is malformed.
    [[nodiscard]] static std::optional<QList<Highway>> FromTsv(QByteArrayView utf8, QString* error = nullptr);

    const QList<QByteArray>& HighwayNames() const { return m_names; }
    QList<Row> Rows(qsizetype highway) const;
    // Decimal value of a distance text: leading digits after blanks and a sign; none gives 0.
    static qint64 Value(QByteArrayView text);

private:
    QList<QByteArray> m_names;
    // Per section 2..4, the groups in highway order; each group split into its values.
    QList<QList<QByteArray>> m_cities, m_distances, m_provinces;
};
