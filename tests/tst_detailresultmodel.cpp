// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailResultModel.h"
#include "store/MessageStoreFormat.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

class TestDetailResultModel : public QObject {
    Q_OBJECT

    static QStringList Column(const DetailResultModel& model, int column) {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.append(model.index(row, column).data().toString());
        return values;
    }

private Q_SLOTS:
    // Sorting reorders the rows by the column's value; equal values keep the store's order.
    void sorts_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("time, oldest first")
            << int(DetailResultModel::Time) << int(Qt::AscendingOrder) << QStringList{"0001", "0003", "0002", "0004"};
        QTest::newRow("time, newest first")
            << int(DetailResultModel::Time) << int(Qt::DescendingOrder) << QStringList{"0004", "0002", "0003", "0001"};
        QTest::newRow("mailbox") << int(DetailResultModel::Mailbox) << int(Qt::AscendingOrder)
                                 << QStringList{"0003", "0001", "0004", "0002"};
        QTest::newRow("text") << int(DetailResultModel::Text) << int(Qt::AscendingOrder)
                              << QStringList{"0002", "0001", "0003", "0004"};
    }
    void sorts() {
        QFETCH(int, column);
        QFETCH(int, order);
        const auto at = [](int day, int hour) { return QDateTime(QDate(2024, 2, day), QTime(hour, 0)); };
        // Stored newest first, but number 2 came in across midnight before number 3 was stored late.
        const QByteArray stored = MessageStoreFormat::EncodeRecord(5, false, 4, "ABC", "d", at(29, 1)) +
                                  MessageStoreFormat::EncodeRecord(2, false, 3, "ABC", "c", at(28, 22)) +
                                  MessageStoreFormat::EncodeRecord(5, false, 2, "ABC", "a", at(28, 23)) +
                                  MessageStoreFormat::EncodeRecord(2, false, 1, "ABC", "b", at(28, 8));
        DetailResultModel model;
        model.SetResult(DetailSearch::Run(stored, {}), {}, {});
        QCOMPARE(model.rowCount(), 4);
        model.sort(column, Qt::SortOrder(order));
        QTEST(Column(model, DetailResultModel::Number), "numbers");
    }

    // Generated texts with long shared beginnings, prefixes of one another, ties and double-byte
    // characters, sorted up and down with the keys taken once and without them: byte order of
    // the plain texts, ties in the store's order.
    void textOrder_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("keysTakenOnce");
        for (const int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
            for (const bool once : {false, true})
                QTest::addRow("%s, keys %s", order == Qt::AscendingOrder ? "up" : "down", once ? "once" : "per sort")
                    << order << once;
        }
    }
    void textOrder() {
        QFETCH(int, order);
        QFETCH(bool, keysTakenOnce);
        const QList<QByteArray> pieces = {"a", "b", "abcdefgh", "\xC0\xE4", "\xB2\xD8", "0", "-", " ", "\x7F"};
        QRandomGenerator random(20261217);
        QByteArray stored;
        QList<std::pair<QByteArray, QByteArray>> rows; // text, number; in the store's order
        for (int i = 300; i > 0; --i) {
            QByteArray text = "x";
            for (int p = random.bounded(6); p > 0; --p)
                text += pieces[random.bounded(pieces.size())];
            stored += MessageStoreFormat::EncodeRecord(1 + i % 7, false, i, "LABEL1234", text,
                                                       QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
            rows.append({text, QByteArray::number(i).rightJustified(4, '0')});
        }
        QList<std::pair<QByteArray, QByteArray>> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [order](const auto& a, const auto& b) {
            return order == Qt::AscendingOrder ? a.first < b.first : b.first < a.first;
        });
        QStringList numbers;
        for (const auto& row : expected)
            numbers.append(QString::fromLatin1(row.second));

        DetailResultModel model;
        const DetailSearch search = DetailSearch::Run(stored, {});
        model.SetResult(search, {}, {}, {}, keysTakenOnce ? DetailResultModel::TextSortKeys(search, {}) : nullptr);
        model.sort(DetailResultModel::Text, Qt::SortOrder(order));
        QCOMPARE(Column(model, DetailResultModel::Number), numbers);
    }

    void maskedRows() {
        const QByteArray stored = MessageStoreFormat::EncodeRecord(1, true, 7, "ABC", "tel 0571-88886666",
                                                                   QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        DetailResultModel model;
        model.SetResult(DetailSearch::Run(stored, {}), {}, {});
        QCOMPARE(model.index(0, DetailResultModel::Text).data().toString(), QStringLiteral("tel 0571-88886666"));
        model.SetMasked(true);
        QCOMPARE(model.index(0, DetailResultModel::Text).data().toString(), QStringLiteral("tel *************"));
        QCOMPARE(model.index(0, DetailResultModel::Time).data().toString(), QStringLiteral("2024-03-01 08:00:00"));
        QCOMPARE(model.index(0, DetailResultModel::Attention).data().toString(), QStringLiteral("★"));
    }
};

QTEST_GUILESS_MAIN(TestDetailResultModel)
#include "tst_detailresultmodel.moc"
