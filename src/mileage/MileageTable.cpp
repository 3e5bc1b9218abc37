// SPDX-License-Identifier: GPL-3.0-or-later
#include "mileage/MileageTable.h"

#include "base/AtomicFile.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/NegatedFile.h"

#include <algorithm>

namespace {
constexpr char kGroupEnd = '\\';
constexpr char kValueSeparator = ',';
constexpr char kAltSectionEnd = 0x13;
constexpr int kSectionCount = 4;
const QByteArray kSectionEnd = QByteArrayLiteral("\r\n");

// A section ends at the first byte that is 0x13 or is followed by LF; the next one starts two
// bytes later. A section that finds no end runs to the end of the bytes.
QList<QByteArrayView> Sections(QByteArrayView plain) {
    QList<QByteArrayView> sections;
    qsizetype start = 0;
    while (sections.size() < kSectionCount && start < plain.size()) {
        qsizetype end = start;
        while (end < plain.size() && plain[end] != kAltSectionEnd &&
               !(end + 1 < plain.size() && plain[end + 1] == '\n'))
            ++end;
        sections.append(plain.sliced(start, end - start));
        start = end + 2;
    }
    while (sections.size() < kSectionCount)
        sections.append(QByteArrayView());
    return sections;
}

// Names and groups are ended by a backslash; a piece the end of the section cuts off before its
// backslash is not sound and is left out.
QList<QByteArray> EndedPieces(QByteArrayView section) {
    QList<QByteArray> pieces = section.toByteArray().split(kGroupEnd);
    pieces.removeLast();
    return pieces;
}

// The values of a group; a comma right before its end adds nothing.
QList<QByteArray> Values(const QByteArray& group) {
    QList<QByteArray> values = group.split(kValueSeparator);
    if (values.last().isEmpty())
        values.removeLast();
    return values;
}

QList<QList<QByteArray>> Groups(QByteArrayView section) {
    QList<QList<QByteArray>> groups;
    for (const QByteArray& group : EndedPieces(section))
        groups.append(Values(group));
    return groups;
}

QList<QByteArray> GroupAt(const QList<QList<QByteArray>>& groups, qsizetype index) {
    return index >= 0 && index < groups.size() ? groups.at(index) : QList<QByteArray>();
}

bool SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// Converts to GBK, refusing what GBK cannot hold and the bytes that structure the file.
std::optional<QByteArray> ToFileText(const QString& text, QString* error) {
    const QByteArray gbk = Gbk::FromUnicode(text);
    if (Gbk::ToUnicode(gbk) != text) {
        SetError(error, QStringLiteral("\"%1\" cannot be written in GBK").arg(text));
        return std::nullopt;
    }
    return gbk;
}

// A distance the table reads back as written: digits after an optional minus, no more than
// MileageTable::Value keeps.
bool IsDistance(const QString& text) {
    const QStringView digits = QStringView(text).sliced(text.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool number = false;
    const qint64 km = text.toLongLong(&number);
    return number && MileageTable::Value(text.toLatin1()) == km;
}

bool CheckText(QByteArrayView text, QString* error) {
    for (const char reserved : {kGroupEnd, kValueSeparator, '\n', kAltSectionEnd}) {
        if (text.contains(reserved))
            return SetError(error, QStringLiteral("\"%1\" holds a byte 0x%2 the file keeps for itself")
                                       .arg(Gbk::ToUnicode(text))
                                       .arg(int(uchar(reserved)), 2, 16, QLatin1Char('0')));
    }
    return true;
}
} // namespace

MileageTable MileageTable::Parse(QByteArrayView plain) {
    const QList<QByteArrayView> sections = Sections(plain);
    MileageTable table;
    table.m_names = EndedPieces(sections[0]);
    table.m_cities = Groups(sections[1]);
    table.m_distances = Groups(sections[2]);
    table.m_provinces = Groups(sections[3]);
    return table;
}

std::optional<MileageTable> MileageTable::Load(const QString& path) {
    // The file is delivered with the program: an empty one created here would hide it.
    const AtomicFile::ReadResult read = AtomicFile::ReadAll(path, AtomicFile::MissingFile::ReadEmpty);
    if (!read.ok()) {
        qCWarning(lcTools) << "cannot read the mileage table" << path << read.error;
        return std::nullopt;
    }
    return Parse(NegatedFile::Negate(*read.bytes));
}

QList<MileageTable::Row> MileageTable::Rows(qsizetype highway) const {
    QList<Row> rows;
    for (const QByteArray& city : GroupAt(m_cities, highway))
        rows.append(Row{city, false, {}, 0, {}});
    const QList<QByteArray> distances = GroupAt(m_distances, highway);
    qint64 previous = 0;
    for (qsizetype i = 0; i < std::min(rows.size(), distances.size()); ++i) {
        const qint64 value = Value(distances[i]);
        rows[i].hasDistance = true;
        rows[i].fromStart = distances[i];
        rows[i].between = value - previous;
        previous = value;
    }
    const QList<QByteArray> provinces = GroupAt(m_provinces, highway);
    for (qsizetype i = 0; i < std::min(rows.size(), provinces.size()); ++i)
        rows[i].province = provinces[i];
    return rows;
}

qint64 MileageTable::Value(QByteArrayView text) {
    // Kept well inside qint64, so the difference of two values never overflows.
    constexpr qint64 kLimit = qint64(1) << 53;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

std::optional<QByteArray> MileageTable::Encode(const QList<Highway>& highways, QString* error) {
    QByteArray names, cities, distances, provinces;
    const auto appendGroup = [&](QByteArray& section, const QList<QByteArray>& values) {
        for (const QByteArray& value : values) {
            if (!CheckText(value, error))
                return false;
        }
        section += values.join(kValueSeparator) + kGroupEnd;
        return true;
    };
    for (const Highway& highway : highways) {
        if (!CheckText(highway.name, error) || !appendGroup(cities, highway.cities) ||
            !appendGroup(distances, highway.distances) || !appendGroup(provinces, highway.provinces))
            return std::nullopt;
        names += highway.name + kGroupEnd;
    }
    return names + kSectionEnd + cities + kSectionEnd + distances + kSectionEnd + provinces + kSectionEnd;
}

std::optional<QList<MileageTable::Highway>> MileageTable::FromTsv(QByteArrayView utf8, QString* error) {
    QList<Highway> highways;
    const QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString reason;
        const auto fail = [&](const QString& why) {
            SetError(error, QStringLiteral("line %1: %2").arg(n + 1).arg(why));
            return std::nullopt;
        };
        const QStringList fields = line.split(QLatin1Char('\t'));
        Highway highway;
        const auto name = ToFileText(fields[0], &reason);
        if (!name)
            return fail(reason);
        highway.name = *name;
        for (qsizetype f = 1; f < fields.size(); ++f) {
            const QStringList parts = fields[f].split(QLatin1Char('/'));
            if (parts.size() != 3 || !IsDistance(parts[2]))
                return fail(QStringLiteral("\"%1\" is not city/province/km").arg(fields[f]));
            // The file cannot tell an empty city at the end of a highway from none.
            if (parts[0].isEmpty())
                return fail(QStringLiteral("\"%1\" names no city").arg(fields[f]));
            const auto city = ToFileText(parts[0], &reason);
            const auto province = ToFileText(parts[1], &reason);
            if (!city || !province)
                return fail(reason);
            highway.cities.append(*city);
            highway.provinces.append(*province);
            highway.distances.append(parts[2].toLatin1());
        }
        highways.append(highway);
    }
    return highways;
}
