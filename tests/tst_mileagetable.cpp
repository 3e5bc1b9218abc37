// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "mileage/MileageTable.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}

// The example file of two highways; sep is the first byte of each section's separator.
QByteArray Example(char sep) {
    const QByteArray end = QByteArray(1, sep) + '\n';
    return G(u"国道A\\国道B\\") + end + G(u"甲,乙,丙\\丁,戊\\") + end + "0,120,300\\0,55\\" + end +
           G(u"省1,省1,省2\\省3,省3\\") + end;
}

// One line per row: "number city between fromStart province"; cells without a distance are "-".
QStringList Lines(const MileageTable& table, qsizetype highway) {
    QStringList lines;
    const QList<MileageTable::Row> rows = table.Rows(highway);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MileageTable::Row& row = rows[i];
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(i)
                     .arg(Gbk::ToUnicode(row.city))
                     .arg(row.hasDistance ? QString::number(row.between) : QStringLiteral("-"))
                     .arg(row.hasDistance ? Gbk::ToUnicode(row.fromStart) : QStringLiteral("-"))
                     .arg(Gbk::ToUnicode(row.province))
                     .trimmed();
    }
    return lines;
}

QStringList Names(const MileageTable& table) {
    QStringList names;
    for (const QByteArray& name : table.HighwayNames())
        names << Gbk::ToUnicode(name);
    return names;
}

const QStringList kExampleA = {u"0 甲 0 0 省1"_qs, u"1 乙 120 120 省1"_qs, u"2 丙 180 300 省2"_qs};
const QStringList kExampleB = {u"0 丁 0 0 省3"_qs, u"1 戊 55 55 省3"_qs};
} // namespace

class TestMileageTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        const QStringList ab = {u"国道A"_qs, u"国道B"_qs};
        QTest::newRow("CR LF") << Example('\r') << ab << kExampleA << kExampleB;
        QTest::newRow("0x13 LF") << Example(0x13) << ab << kExampleA << kExampleB;
        // Only the LF is looked at after another byte: the byte before it ends the section.
        QTest::newRow("any byte before LF") << Example('x') << ab << kExampleA << kExampleB;
        QTest::newRow("first value not 0") << G(u"国道\\\r\n甲,乙\\\r\n50,80\\\r\n省\\\r\n") << QStringList{u"国道"_qs}
                                           << QStringList{u"0 甲 50 50 省"_qs, u"1 乙 30 80"_qs} << QStringList{};
        QTest::newRow("short groups") << G(u"A\\B\\\r\n甲,乙,丙\\丁\\\r\n0,7\\\r\n省\\\r\n") << QStringList{"A", "B"}
                                      << QStringList{u"0 甲 0 0 省"_qs, u"1 乙 7 7"_qs, u"2 丙 - -"_qs}
                                      << QStringList{u"0 丁 - -"_qs};
        QTest::newRow("trailing comma adds nothing")
            << G(u"A\\\r\n甲,乙,\\\r\n0,10,\\\r\n省,省,\\\r\n") << QStringList{"A"}
            << QStringList{u"0 甲 0 0 省"_qs, u"1 乙 10 10 省"_qs} << QStringList{};
        QTest::newRow("values beyond the cities ignored")
            << QByteArray("A\\\r\nx\\\r\n5,9,12\\\r\np,q\\\r\n") << QStringList{"A"} << QStringList{"0 x 5 5 p"}
            << QStringList{};
        QTest::newRow("value without digits is 0, text kept")
            << QByteArray("A\\\r\nx,y,z\\\r\n40,km, 12km\\\r\n") << QStringList{"A"}
            << QStringList{"0 x 40 40", "1 y -40 km", "2 z 12  12km"} << QStringList{};
        QTest::newRow("empty group") << QByteArray("A\\B\\\r\n\\x\\\r\n\\3\\\r\n\\p\\\r\n") << QStringList{"A", "B"}
                                     << QStringList{} << QStringList{"0 x 3 3 p"};
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("only names, no separator")
            << QByteArray("A\\B") << QStringList{"A"} << QStringList{} << QStringList{};
        QTest::newRow("cut inside the cities") << QByteArray("A\\B\\\r\nx,y\\z") << QStringList{"A", "B"}
                                               << QStringList{"0 x - -", "1 y - -"} << QStringList{};
        QTest::newRow("cut inside a separator")
            << QByteArray("A\\\r\nx\\\r") << QStringList{"A"} << QStringList{"0 x - -"} << QStringList{};
        QTest::newRow("separators only") << QByteArray("\x13\n\x13\n\x13\n\x13\n\x13\n") << QStringList{}
                                         << QStringList{} << QStringList{};
        QTest::newRow("huge values do not overflow")
            << QByteArray("A\\\r\nx,y\\\r\n-99999999999999999999999,99999999999999999999999\\\r\n") << QStringList{"A"}
            << QStringList{"0 x -9007199254740992 -99999999999999999999999",
                           "1 y 18014398509481984 99999999999999999999999"}
            << QStringList{};
    }
    void parse() {
        QFETCH(QByteArray, plain);
        QFETCH(QStringList, names);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        const MileageTable table = MileageTable::Parse(plain);
        QCOMPARE(Names(table), names);
        QCOMPARE(Lines(table, 0), first);
        QCOMPARE(Lines(table, 1), second);
        QCOMPARE(Lines(table, 2), QStringList());
        QCOMPARE(Lines(table, -1), QStringList());
    }

    // Every prefix of a file reads without passing its end.
    void everyCut() {
        const QByteArray plain = Example('\r');
        for (qsizetype n = 0; n <= plain.size(); ++n) {
            const MileageTable table = MileageTable::Parse(plain.left(n));
            QVERIFY(table.HighwayNames().size() <= 2);
            QVERIFY(Lines(table, 0).size() <= 3);
        }
    }

    void load() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.cst"));
        // A missing file is an empty table, and no empty file is left to hide a delivered one.
        auto table = MileageTable::Load(path);
        QVERIFY(table);
        QVERIFY(table->HighwayNames().isEmpty());
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(TestSupport::WriteFile(path, NegatedFile::Negate(Example(0x13))));
        table = MileageTable::Load(path);
        QVERIFY(table);
        QCOMPARE(Names(*table), (QStringList{u"国道A"_qs, u"国道B"_qs}));
        QCOMPARE(Lines(*table, 1), kExampleB);

        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
        QVERIFY(!MileageTable::Load(dir.filePath(QStringLiteral("folder"))));
    }

    void encode() {
        const QList<MileageTable::Highway> highways = {
            {G(u"国道A"), {G(u"甲"), G(u"乙"), G(u"丙")}, {"0", "120", "300"}, {G(u"省1"), G(u"省1"), G(u"省2")}},
            {G(u"国道B"), {G(u"丁"), G(u"戊")}, {"0", "55"}, {G(u"省3"), G(u"省3")}},
        };
        QCOMPARE(MileageTable::Encode(highways), std::optional<QByteArray>(Example('\r')));
        QCOMPARE(MileageTable::Encode({}), std::optional<QByteArray>("\r\n\r\n\r\n\r\n"));

        for (const QByteArray& bad : {QByteArray("a\\b"), QByteArray("a,b"), QByteArray("a\nb"), QByteArray("a\x13")}) {
            QString error;
            QVERIFY(!MileageTable::Encode({{"A", {bad}, {"0"}, {"p"}}}, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(!MileageTable::Encode({{bad, {}, {}, {}}}));
        }
    }

    void fromTsv_data() {
        QTest::addColumn<QByteArray>("tsv");
        QTest::addColumn<bool>("ok");
        QTest::newRow("comments and blank lines") << QByteArray("# x\n\nA\tx/p/0\ty/q/5\r\n") << true;
        QTest::newRow("two parts") << QByteArray("A\tx/0\n") << false;
        QTest::newRow("km not a number") << QByteArray("A\tx/p/12km\n") << false;
        // The table would read these back as another distance.
        QTest::newRow("km after a blank") << QByteArray("A\tx/p/\v12\n") << false;
        QTest::newRow("km with a plus") << QByteArray("A\tx/p/+12\n") << false;
        QTest::newRow("km too large") << QByteArray("A\tx/p/9007199254740993\n") << false;
        // A highway's last city would be lost.
        QTest::newRow("no city") << QByteArray("A\tx/p/0\t/q/5\n") << false;
        QTest::newRow("comma in a city") << QByteArray("A\tx,y/p/0\n") << false;
        QTest::newRow("backslash in a name") << QByteArray("A\\B\tx/p/0\n") << false;
        QTest::newRow("not GBK") << QByteArray("A\t\xf0\x9f\x98\x80/p/0\n") << false;
    }
    void fromTsv() {
        QFETCH(QByteArray, tsv);
        QFETCH(bool, ok);
        QString error;
        const auto highways = MileageTable::FromTsv(tsv, &error);
        const auto plain = highways ? MileageTable::Encode(*highways, &error) : std::nullopt;
        QCOMPARE(plain.has_value(), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (ok)
            QCOMPARE(Lines(MileageTable::Parse(*plain), 0), (QStringList{"0 x 0 0 p", "1 y 5 5 q"}));
    }

    // The delivered table holds exactly the highways of its source, read here on their own.
    void deliveredTable() {
        const auto table = MileageTable::Load(QStringLiteral(PELORIN_MILEAGE_CST));
        QVERIFY(table);
        const QString source = QString::fromUtf8(TestSupport::ReadFile(QStringLiteral(PELORIN_MILEAGE_TSV)));
        QStringList names;
        QList<QStringList> expected;
        for (const QString& line : source.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QLatin1Char('\t'));
            names << fields.takeFirst();
            QStringList rows;
            qint64 previous = 0;
            for (const QString& field : fields) {
                const QStringList parts = field.split(QLatin1Char('/'));
                QCOMPARE(parts.size(), 3);
                const qint64 km = parts[2].toLongLong();
                rows << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(rows.size())
                            .arg(parts[0])
                            .arg(km - previous)
                            .arg(parts[2], parts[1]);
                previous = km;
            }
            expected << rows;
        }
        QCOMPARE(names.size(), 14);
        QCOMPARE(Names(*table), names);
        for (qsizetype h = 0; h < names.size(); ++h)
            QCOMPARE(Lines(*table, h), expected[h]);
    }
};

QTEST_GUILESS_MAIN(TestMileageTable)
#include "tst_mileagetable.moc"
