// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"
#include "store/MessageStoreFormat.h"
#include "support/DamagedStores.h"
#include "support/TestSupport.h"
#include "support/ThreePassQuery.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}

struct Msg {
    int mailbox;
    qint64 number;
    QByteArray label;
    QByteArray text;
    QDateTime time;
};

QByteArray StoreOf(const QList<Msg>& messages) {
    QByteArray stored;
    for (const Msg& m : messages)
        stored += MessageStoreFormat::EncodeRecord(m.mailbox, false, m.number, m.label, m.text, m.time);
    return stored;
}

QDateTime At(int day, int hour = 8) {
    return QDateTime(QDate(2004, 3, day), QTime(hour, 30, 5));
}

} // namespace

class TestMessageQuery : public QObject {
    Q_OBJECT

    QByteArray m_store;

private Q_SLOTS:
    void initTestCase() {
        m_store = StoreOf({
            {3, 12, G(u"货运信息"), G(u"杭州到上海 电话0571-88886666 联系人老王12345"), At(15)},
            {1, 11, "ABCDEFGHxyz", "plain text 3000", At(5)},
            {3, 10, G(u"三号信箱"), "mailbox three on the fifth", At(5, 7)},
            {2, 9, "short", "goods wanted", At(25)},
            {3, 8, "123456789", "tail", At(4)},
        });
    }

    void conditions_data() {
        QTest::addColumn<int>("mailbox");
        QTest::addColumn<QByteArray>("characters");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("everything, newest first")
            << 0 << QByteArray() << QByteArray() << QList<qint64>{12, 11, 10, 9, 8};
        QTest::newRow("mailbox 3") << 3 << QByteArray() << QByteArray() << QList<qint64>{12, 10, 8};
        QTest::newRow("mailbox 3 on a 5th") << 3 << QByteArray() << QByteArray("05") << QList<qint64>{10};
        QTest::newRow("day typed as one character") << 0 << QByteArray() << QByteArray("5") << QList<qint64>{};
        QTest::newRow("day 25") << 0 << QByteArray() << QByteArray("25") << QList<qint64>{9};
        QTest::newRow("unknown mailbox means all") << 9 << QByteArray() << QByteArray("05") << QList<qint64>{11, 10};
        QTest::newRow("chinese characters") << 0 << G(u"上海") << QByteArray() << QList<qint64>{12};
        QTest::newRow("case counts") << 0 << QByteArray("PLAIN") << QByteArray() << QList<qint64>{};
        // "ABCDEFGHxyz": x is the ninth byte of the label.
        QTest::newRow("from the ninth label byte") << 0 << QByteArray("xyz") << QByteArray() << QList<qint64>{11};
        QTest::newRow("only in the first eight label bytes")
            << 0 << QByteArray("GH") << QByteArray() << QList<qint64>{};
        QTest::newRow("across label and text") << 0 << QByteArray("9tail") << QByteArray() << QList<qint64>{8};
        QTest::newRow("not into the time stamp") << 0 << QByteArray("3000") << QByteArray() << QList<qint64>{11};
        QTest::newRow("time stamp digits never match") << 0 << QByteArray("200403") << QByteArray() << QList<qint64>{};
        // 货运信息 is C3 BB D4 CB D0 C5 CF A2: its ninth byte is the first of the text.
        QTest::newRow("second byte of a double-byte character")
            << 0 << Gbk::FromUnicode(u"州").sliced(1) + Gbk::FromUnicode(u"到") << QByteArray() << QList<qint64>{12};
        QTest::newRow("all three") << 3 << QByteArray("fifth") << QByteArray("05") << QList<qint64>{10};
        QTest::newRow("all three, wrong day") << 3 << QByteArray("fifth") << QByteArray("06") << QList<qint64>{};
        QTest::newRow("line break never matches") << 0 << QByteArray("tail\r") << QByteArray() << QList<qint64>{};
    }
    void conditions() {
        QFETCH(int, mailbox);
        QFETCH(QByteArray, characters);
        QFETCH(QByteArray, day);
        QFETCH(QList<qint64>, numbers);
        const MessageQuery query = MessageQuery::Run(m_store, {mailbox, characters, day});
        QList<qint64> found;
        for (qsizetype i = 0; i < query.Count(); ++i)
            found.append(query.Entry(i, MessageQuery::Text::Plain).split(' ').first().toLongLong());
        QCOMPARE(found, numbers);
        QCOMPARE(MessageQuery::CountOnly(m_store, {mailbox, characters, day}), numbers.size());
        QCOMPARE(query.FullText(MessageQuery::Text::Plain),
                 ThreePassQuery::Query(m_store, mailbox, characters, day, false));
    }

    void resultTexts() {
        const MessageQuery query = MessageQuery::Run(m_store, {3, {}, {}});
        const QByteArray plain = query.FullText(MessageQuery::Text::Plain);
        const QByteArray entry = G(u"0012  货运信息 杭州到上海 电话0571-88886666 联系人老王12345 "
                                   u"2004年03月15日08:30:05\r\n\r\n");
        QVERIFY(plain.startsWith(G(u"共搜索到3条信息。\r\n") + entry));
        QCOMPARE(query.Entry(0, MessageQuery::Text::Plain), entry);
        // The phone number is masked, a five-digit run and the time stamp stay.
        QCOMPARE(query.Entry(0, MessageQuery::Text::Masked),
                 G(u"0012  货运信息 杭州到上海 电话************* 联系人老王12345 2004年03月15日08:30:05\r\n\r\n"));
        // A label of digits is masked; the counter in front is not part of the masked line.
        const MessageQuery nines = MessageQuery::Run(StoreOf({{3, 123456, "123456789", "x", At(4)}}), {});
        QCOMPARE(nines.Entry(0, MessageQuery::Text::Masked), G(u"123456  *********x 2004年03月04日08:30:05\r\n\r\n"));
    }

    void emptyStore() {
        for (const QByteArray& stored : {QByteArray(), QByteArray("\xf6\x03\xd0")}) {
            const MessageQuery query = MessageQuery::Run(stored, {});
            QCOMPARE(query.Count(), 0);
            QCOMPARE(query.FullText(MessageQuery::Text::Masked), G(u"共搜索到0条信息。\r\n"));
        }
    }

    // Junk between records, a record without its fields and a record cut by the end of the file:
    // the sound records are found, nothing is read past the end.
    void damagedStore() {
        const QByteArray a = StoreOf({{1, 2, "label", "first xyz", At(5)}});
        const QByteArray b = StoreOf({{2, 1, "label", "second xyz", At(5)}});
        const QByteArray stored = NegatedFile::Negate("junk\nxyz\r") + a + NegatedFile::Negate("xyz") + b + a.first(20);
        for (const QByteArray& characters : {QByteArray(), QByteArray("xyz")}) {
            const MessageQuery query = MessageQuery::Run(stored, {0, characters, "05"});
            QCOMPARE(query.Count(), 2);
            QCOMPARE(MessageQuery::CountOnly(stored, {0, characters, "05"}), 2);
            QVERIFY(query.Entry(1, MessageQuery::Text::Plain).contains("second xyz"));
        }
    }

    // Long damaged stretches holding the characters, with and without start bytes, around records
    // of two mailboxes: exactly the sound records are found.
    void damagedStretchesHoldingTheCharacters() {
        const QByteArray a = StoreOf({{1, 2, "label", "first xyz", At(5)}});
        const QByteArray b = StoreOf({{2, 1, "label", "second xyz", At(5)}});
        const QByteArray stored = NegatedFile::Negate(QByteArray("\nxyz").repeated(3000)) + a +
                                  NegatedFile::Negate(QByteArray("xyz").repeated(3000)) + b +
                                  NegatedFile::Negate(QByteArray("\n\x01"
                                                                 "0001\rxyz")
                                                          .repeated(3000));
        QCOMPARE(MessageQuery::Run(stored, {0, "xyz", {}}).Count(), 2);
        const MessageQuery second = MessageQuery::Run(stored, {2, "xyz", {}});
        QCOMPARE(second.Count(), 1);
        QVERIFY(second.Entry(0, MessageQuery::Text::Plain).contains("second xyz"));
    }

    // A start byte inside a record never begins a row of its own, and a record holding one is
    // still found by characters behind it.
    void startByteInsideARecord_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("characters");
        QTest::addColumn<int>("mailbox");
        QTest::addColumn<QList<QByteArray>>("rows");
        for (const DamagedStores::Case& c : DamagedStores::Cases())
            QTest::newRow(c.name) << c.stored << c.characters << c.mailbox << c.rows;
    }
    void startByteInsideARecord() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, characters);
        QFETCH(int, mailbox);
        QFETCH(QList<QByteArray>, rows);
        const MessageQuery query = MessageQuery::Run(stored, {mailbox, characters, {}});
        QCOMPARE(query.Count(), rows.size());
        QCOMPARE(MessageQuery::CountOnly(stored, {mailbox, characters, {}}), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY2(query.Entry(i, MessageQuery::Text::Plain).contains(rows[i]),
                     query.Entry(i, MessageQuery::Text::Plain));
    }

    void compactedKeepsTheTexts() {
        const MessageQuery query = MessageQuery::Run(m_store, {3, {}, {}});
        const MessageQuery compact = query.Compacted();
        QCOMPARE(compact.Count(), 3);
        QCOMPARE(compact.FullText(MessageQuery::Text::Masked), query.FullText(MessageQuery::Text::Masked));
    }

    void chunkedText() {
        const MessageQuery query = MessageQuery::Run(m_store, {});
        QByteArray joined;
        int pieces = 0;
        query.WriteText(
            MessageQuery::Text::Plain, [&](QByteArrayView piece) { joined += piece, ++pieces; }, 100);
        QCOMPARE(joined, query.FullText(MessageQuery::Text::Plain));
        QVERIFY(pieces > 1);
    }

    void mailboxChoice_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mailbox");
        QTest::newRow("所有") << G(u"所有") << 0;
        QTest::newRow("3") << QByteArray("3") << 3;
        QTest::newRow("12") << QByteArray("12") << 12;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void mailboxChoice() {
        QFETCH(QByteArray, text);
        QFETCH(int, mailbox);
        QCOMPARE(QueryConditions::MailboxChoice(text), mailbox);
    }

    // Generated stores against the three-pass reference: random mailboxes, labels shorter and
    // longer than nine bytes, double-byte characters, digit runs, one- and two-character days.
    void agreesWithThreePasses() {
        QRandomGenerator random(20041503);
        const QList<QByteArray> pieces = {"a", "b", "1", "5", "0", "-", G(u"信"), G(u"息"), G(u"州"), " "};
        auto randomText = [&](int maxPieces) {
            QByteArray text;
            const int n = random.bounded(maxPieces + 1);
            for (int i = 0; i < n; ++i)
                text += pieces[random.bounded(pieces.size())];
            return text;
        };
        for (int round = 0; round < 40; ++round) {
            QList<Msg> messages;
            const int count = random.bounded(1, 40);
            for (int i = 0; i < count; ++i) {
                QByteArray text = randomText(12);
                if (text.isEmpty())
                    text = "z";
                messages.append({random.bounded(1, 8), count - i, randomText(8), text,
                                 QDateTime(QDate(2004, random.bounded(1, 13), random.bounded(1, 29)),
                                           QTime(random.bounded(24), random.bounded(60), random.bounded(60)))});
            }
            const QByteArray stored = StoreOf(messages);
            for (int q = 0; q < 25; ++q) {
                const int mailbox = random.bounded(9);
                QByteArray characters = random.bounded(3) == 0 ? QByteArray() : randomText(3);
                // Sometimes only the second byte of a double-byte character and what follows.
                if (random.bounded(4) == 0 && characters.size() > 1 && characters[0] & 0x80)
                    characters.remove(0, 1);
                const QList<QByteArray> days = {{}, "5", "05", "15", "1", QByteArray::number(random.bounded(10, 29))};
                const QByteArray day = days[random.bounded(days.size())];
                const MessageQuery query = MessageQuery::Run(stored, {mailbox, characters, day});
                for (const MessageQuery::Text kind : {MessageQuery::Text::Plain, MessageQuery::Text::Masked}) {
                    const QByteArray expected =
                        ThreePassQuery::Query(stored, mailbox, characters, day, kind == MessageQuery::Text::Masked);
                    if (query.FullText(kind) != expected)
                        QFAIL(qPrintable(QStringLiteral("round %1 query %2: mailbox %3, characters %4, day %5")
                                             .arg(round)
                                             .arg(q)
                                             .arg(mailbox)
                                             .arg(QString::fromLatin1(characters.toHex()), QString::fromLatin1(day))));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMessageQuery)
#include "tst_messagequery.moc"
