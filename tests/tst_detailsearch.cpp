// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "detailsearch/DetailCsv.h"
#include "detailsearch/DetailSearch.h"
#include "store/MessageStoreFormat.h"
#include "support/CsvReader.h"
#include "support/DamagedStores.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}

// A generated message, with where its characters begin (label and text), so the model knows
// the character boundaries without reading GBK.
struct Msg {
    int mailbox = 1;
    bool matched = false;
    qint64 number = 0;
    QByteArray label; // 9 bytes, padded
    QByteArray text;
    QList<qsizetype> boundaries; // in label + text, including its end
    QDateTime time;
};

// Pieces chosen so that matches across characters happen: 'A' is the second byte of 丄 (81 41),
// and 丄 followed by 'A' looks like 'A' 'A' to the byte rule.
const QList<QByteArray> kPieces = {"A", "B", "AB", "7", "0", "-", "\x81\x41", "\xC9\xCF", "\xBA\xA3", " ", ","};

Msg Generate(QRandomGenerator& random, qint64 number, QDateTime time) {
    Msg m;
    m.mailbox = random.bounded(1, 8);
    m.matched = random.bounded(10) == 0;
    m.number = number;
    m.label = "L" + QByteArray::number(m.mailbox);
    m.label.append(QByteArray(9 - m.label.size(), ' '));
    for (qsizetype i = 0; i <= m.label.size(); ++i)
        m.boundaries.append(i);
    const int pieces = random.bounded(0, 14);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray& piece = kPieces[random.bounded(kPieces.size())];
        // Each piece is one character, or two single-byte ones.
        if (piece.size() == 2 && static_cast<unsigned char>(piece[0]) < 0x80)
            m.boundaries.append(m.label.size() + m.text.size() + 1);
        m.text += piece;
        m.boundaries.append(m.label.size() + m.text.size());
    }
    if (m.text.isEmpty()) {
        m.text = "B";
        m.boundaries.append(m.label.size() + 1);
    }
    m.time = time;
    return m;
}

QByteArray StoreOf(const QList<Msg>& messages) {
    QByteArray stored;
    for (const Msg& m : messages)
        stored += MessageStoreFormat::EncodeRecord(m.mailbox, m.matched, m.number, m.label, m.text, m.time);
    return stored;
}

// The conditions read plainly, message by message.
bool ModelContains(const Msg& m, const QByteArray& needle, bool whole) {
    const QByteArray body = m.label + m.text;
    for (qsizetype at = 8; at + needle.size() <= body.size(); ++at) {
        if (body.mid(at, needle.size()) != needle)
            continue;
        if (!whole || (m.boundaries.contains(at) && m.boundaries.contains(at + needle.size())))
            return true;
    }
    return false;
}

bool ModelPasses(const Msg& m, const DetailConditions& c, QDateTime from, QDateTime to) {
    if (!(c.mailboxes & (1 << (m.mailbox - 1))))
        return false;
    if ((from.isValid() && m.time < from) || (to.isValid() && m.time > to))
        return false;
    QList<bool> found;
    for (const QByteArray& s : c.strings)
        found.append(ModelContains(m, s, c.wholeCharacters));
    if (!found.isEmpty() && (c.allStrings ? found.contains(false) : !found.contains(true)))
        return false;
    bool attention = m.matched;
    for (const QByteArray& w : c.attentionWords)
        attention = attention || ModelContains(m, w, false);
    if (c.attentionOnly && !attention)
        return false;
    if (c.phoneNumbersOnly) {
        int run = 0, longest = 0;
        for (char ch : m.label + m.text) {
            run = (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest < 6)
            return false;
    }
    return true;
}

QList<qint64> Numbers(const DetailSearch& search) {
    QList<qint64> numbers;
    for (const DetailRow& row : search.Rows())
        numbers.append(search.NumberOf(row));
    return numbers;
}

} // namespace

class TestDetailSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Generated stores over midnight and month ends against the plain model, with random
    // conditions of every kind.
    void agreesWithTheModel() {
        QRandomGenerator random(20261216);
        for (int round = 0; round < 60; ++round) {
            // Newest first, going back a few hours at a time over the end of February 2024 (a leap
            // year) and the turn of a year.
            QList<Msg> messages;
            QDateTime time = round % 2 ? QDateTime(QDate(2024, 3, 1), QTime(2, 0)) : QDateTime(QDate(2025, 1, 1), {});
            for (int i = 0; i < 80; ++i) {
                time = time.addSecs(-random.bounded(1, 5 * 3600));
                messages.append(Generate(random, 80 - i, time));
            }
            // Every third store has damage between its records that holds the searched pieces:
            // bytes after a start byte that begin no record.
            QByteArray stored;
            for (const Msg& m : messages) {
                stored += StoreOf({m});
                if (round % 3 == 0)
                    stored += NegatedFile::Negate("\nx" + kPieces[random.bounded(kPieces.size())] + "\r");
            }

            DetailConditions c;
            c.mailboxes = quint8(random.bounded(1, 128));
            for (int s = random.bounded(3); s > 0; --s) {
                const QByteArray a = kPieces[random.bounded(kPieces.size())];
                c.strings.append(random.bounded(2) ? a : a + kPieces[random.bounded(kPieces.size())]);
            }
            c.allStrings = random.bounded(2);
            c.wholeCharacters = random.bounded(2);
            c.attentionWords = {kPieces[random.bounded(kPieces.size())]};
            c.attentionOnly = random.bounded(4) == 0;
            c.phoneNumbersOnly = random.bounded(4) == 0;
            QDateTime from, to;
            if (random.bounded(2)) {
                from = messages[random.bounded(messages.size())].time.addSecs(random.bounded(-60, 60));
                to = from.addSecs(random.bounded(3600, 3 * 86400));
                c.range = {
                    TimeRange::Stamp(from.date(), from.time().hour(), from.time().minute(), from.time().second()),
                    TimeRange::Stamp(to.date(), to.time().hour(), to.time().minute(), to.time().second())};
            }

            QList<qint64> expected;
            for (const Msg& m : messages)
                if (ModelPasses(m, c, from, to))
                    expected.append(m.number);
            QCOMPARE(Numbers(DetailSearch::Run(stored, c)), expected);
        }
    }

    void characters_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::newRow("A inside 丄") << QByteArray("\x81\x41") << QByteArray("A") << true << false;
        QTest::newRow("A after 丄") << QByteArray("\x81\x41"
                                                  "A")
                                    << QByteArray("A") << true << true;
        QTest::newRow("上 across two characters")
            << QByteArray("\xBA\xC9\xCF\xBA") << QByteArray("\xC9\xCF") << true << false;
        QTest::newRow("上海 whole") << G(u"到上海") << G(u"上海") << true << true;
        QTest::newRow("missing") << G(u"杭州") << QByteArray("A") << false << false;
    }
    void characters() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, needle);
        QFETCH(bool, bytes);
        QFETCH(bool, whole);
        const QByteArray stored = MessageStoreFormat::EncodeRecord(2, false, 1, "LABEL    ", text,
                                                                   QDateTime(QDate(2004, 3, 15), QTime(8, 30, 5)));
        DetailConditions c;
        c.strings = {needle};
        QCOMPARE(DetailSearch::Run(stored, c).Count(), qsizetype(bytes));
        c.wholeCharacters = true;
        QCOMPARE(DetailSearch::Run(stored, c).Count(), qsizetype(whole));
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
        DetailConditions c;
        c.strings = {characters};
        if (mailbox != 0)
            c.mailboxes = quint8(1u << (mailbox - 1));
        const DetailSearch search = DetailSearch::Run(stored, c);
        QCOMPARE(search.Count(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const DetailRow& row = search.Rows()[i];
            const QByteArray text = NegatedFile::Negate(QByteArrayView(stored).sliced(row.begin, row.end - row.begin));
            QVERIFY2(text.contains(rows[i]), text);
        }
    }

    void parsesTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::newRow("day") << "2004-03-15" << qint64(20040315000000) << qint64(20040315235959);
        QTest::newRow("minute") << "2004-03-15 08:30" << qint64(20040315083000) << qint64(20040315083059);
        QTest::newRow("29 February of a leap year") << "2024-02-29" << qint64(20240229000000) << qint64(20240229235959);
        QTest::newRow("29 February otherwise") << "2023-02-29" << qint64(-1) << qint64(-1);
        QTest::newRow("seconds") << "2004-03-15 08:30:05" << qint64(-1) << qint64(-1);
        QTest::newRow("hour 24") << "2004-03-15 24:00" << qint64(-1) << qint64(-1);
        QTest::newRow("one-digit month") << "2004-3-15" << qint64(-1) << qint64(-1);
    }
    void parsesTimes() {
        QFETCH(QString, text);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QCOMPARE(TimeRange::Parse(text, TimeRange::End::From).value_or(-1), from);
        QCOMPARE(TimeRange::Parse(text, TimeRange::End::To).value_or(-1), to);
    }

    // The label column: nine bytes, or the mailbox's longer label when the body begins with it.
    void splitsLabelAndText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("padded") << QByteArray("ABC      hello") << QByteArray("ABC") << QByteArray("ABC")
                                << QByteArray("hello");
        QTest::newRow("long label") << QByteArray("LONGLABEL12hello") << QByteArray("LONGLABEL12")
                                    << QByteArray("LONGLABEL12") << QByteArray("hello");
        QTest::newRow("renamed since") << QByteArray("OLDLABEL hello") << QByteArray("NEWLONGLABEL")
                                       << QByteArray("OLDLABEL") << QByteArray("hello");
    }
    void splitsLabelAndText() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, current);
        const auto parts = DetailSearch::Split(body, current);
        QTEST(parts.label, "label");
        QTEST(parts.text, "text");
    }

    // A mailbox config.ini does not name is labelled as its newest message is, whatever the
    // search asked for; a name config.ini gives stays.
    void missingLabelsComeFromTheNewestMessage() {
        const QDateTime time(QDate(2004, 3, 15), QTime(8, 30, 5));
        const QByteArray stored = MessageStoreFormat::EncodeRecord(2, false, 4, G(u"本地配货"), G(u"新"), time) +
                                  MessageStoreFormat::EncodeRecord(4, false, 3, G(u"货运信息台"), "ab", time) +
                                  MessageStoreFormat::EncodeRecord(2, false, 2, G(u"旧名"), G(u"旧"), time) +
                                  MessageStoreFormat::EncodeRecord(1, false, 1, G(u"货运信息"), "cd", time) +
                                  MessageStoreFormat::EncodeRecord(5, false, 1, G(u"货运三  信"), "ef", time);
        DetailConditions conditions;
        conditions.mailboxes = DetailConditions::MailboxBit(1);
        const DetailSearch search = DetailSearch::Run(stored, conditions);
        QCOMPARE(search.Count(), 1);
        DetailExport::Labels labels;
        labels[0] = G(u"货运");
        search.FillMissingLabels(labels);
        DetailExport::Labels expected;
        expected[0] = G(u"货运");
        expected[1] = G(u"本地配货");
        expected[3] = G(u"货运信息"); // its fifth character was cut by the ninth byte
        expected[4] = G(u"货运三");   // and the blanks before the cut character go too
        QCOMPARE(labels, expected);
    }

    // Commas, quotes and line breaks survive a CSV reader; the BOM leads; time is ISO 8601.
    void csvRoundTrips() {
        const QByteArray stored =
            MessageStoreFormat::EncodeRecord(3, true, 12, G(u"货运"), G(u"杭州,到\"上海\""),
                                             QDateTime(QDate(2004, 3, 15), QTime(8, 30, 5))) +
            MessageStoreFormat::EncodeRecord(1, false, 11, "ABC", "plain", QDateTime(QDate(2004, 3, 1), QTime(0, 0)));
        const DetailSearch search = DetailSearch::Run(stored, {});
        QByteArray csv;
        DetailExport::Labels labels;
        labels[2] = G(u"货运");
        DetailExport::WriteCsv(search, nullptr, labels, [&](QByteArrayView piece) { csv += piece; });
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = TestSupport::ReadCsv(QString::fromUtf8(csv.mid(3)));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringList({"number", "mailbox", "label", "text", "time", "attention"}));
        QCOMPARE(rows[1], QStringList({"0012", "3", u"货运"_qs, u"杭州,到\"上海\""_qs, "2004-03-15T08:30:05", "1"}));
        QCOMPARE(rows[2], QStringList({"0011", "1", "ABC", "plain", "2004-03-01T00:00:00", "0"}));
        // Byte for byte, and masked; the progress ends at every row.
        QCOMPARE(csv, QByteArray("\xEF\xBB\xBFnumber,mailbox,label,text,time,attention\r\n") +
                          u"0012,3,货运,\"杭州,到\"\"上海\"\"\",2004-03-15T08:30:05,1\r\n"_qs.toUtf8() +
                          "0011,1,ABC,plain,2004-03-01T00:00:00,0\r\n");
        const QByteArray phone = MessageStoreFormat::EncodeRecord(2, false, 7, "TEL1234567", "call 0571-88886666 now",
                                                                  QDateTime(QDate(2004, 3, 1), QTime(0, 0)));
        QByteArray masked;
        std::pair<qsizetype, qsizetype> progress;
        DetailExport::WriteCsv(
            DetailSearch::Run(phone, {}), nullptr, {}, [&](QByteArrayView piece) { masked += piece; },
            MessageQuery::Text::Masked,
            [&](qsizetype done, qsizetype total) {
                progress = {done, total};
            });
        QVERIFY2(masked.endsWith("\r\n0007,2,TEL******,7call ************* now,2004-03-01T00:00:00,0\r\n"),
                 masked.constData());
        QCOMPARE(progress, (std::pair<qsizetype, qsizetype>(1, 1)));

        const QString awkward = QStringLiteral("line one\r\nline \"two\", end");
        QCOMPARE(TestSupport::ReadCsv(QString::fromUtf8(DetailExport::CsvField(awkward))),
                 QList<QStringList>{{awkward}});
        QCOMPARE(DetailExport::CsvField(QStringLiteral("plain")), QByteArray("plain"));
    }

    // The plain-text export lists the rows given, in their order, as the query bar does.
    void textExportFollowsTheOrder() {
        const QByteArray stored =
            MessageStoreFormat::EncodeRecord(3, false, 2, "ABC", "two",
                                             QDateTime(QDate(2004, 3, 15), QTime(8, 30, 5))) +
            MessageStoreFormat::EncodeRecord(1, false, 1, "ABC", "one", QDateTime(QDate(2004, 3, 1), QTime(0, 0)));
        const DetailSearch search = DetailSearch::Run(stored, {});
        QByteArray text;
        const std::vector<int> order{1};
        DetailExport::WriteText(search, &order, [&](QByteArrayView piece) { text += piece; });
        QCOMPARE(Gbk::ToUnicode(text),
                 QStringLiteral("共搜索到1条信息。\r\n0001  ABC      one 2004年03月01日00:00:00\r\n\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestDetailSearch)
#include "tst_detailsearch.moc"
