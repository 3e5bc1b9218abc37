// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineAssembler.h"

#include <QRandomGenerator>
#include <QTest>

using Records = QList<QByteArray>;
using Chunks = QList<QByteArray>;

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';

QByteArray Record(char mailbox, const QByteArray& text) {
    return QByteArray(1, mailbox) + kLf + text;
}

Records FeedAll(const Chunks& chunks) {
    LineAssembler assembler;
    Records records;
    for (const QByteArray& chunk : chunks)
        records += assembler.Feed(chunk);
    return records;
}

// Records as the receiver sends them, with what the assembler should hand over for each.
struct Stream {
    QByteArray bytes;
    Records expected;
    QList<qsizetype> ends; // where each record ends in bytes
};

QByteArray GbkText(QRandomGenerator& random, int length) {
    static const QByteArray kAscii = "0123456789-_ ABCXYZabcxyz!#$%";
    QByteArray text;
    while (text.size() < length) {
        if (random.bounded(3) == 0) {
            text.append(kAscii.at(random.bounded(int(kAscii.size()))));
        } else {
            text.append(char(random.bounded(0xB0, 0xF8)));
            text.append(char(random.bounded(0xA1, 0xFF)));
        }
    }
    return text;
}

Stream Generate(int count, quint32 seed) {
    QRandomGenerator random(seed);
    Stream stream;
    for (int i = 0; i < count; ++i) {
        const char mailbox = char(1 + i % 7);
        const int length = i % 97 == 0 ? random.bounded(1100, 1400) : random.bounded(0, 120);
        QByteArray text = GbkText(random, length);
        // Line breaks inside a text belong to it; two records in three have some.
        if (i % 3 != 2) {
            for (int breaks = random.bounded(1, 4); breaks > 0; --breaks)
                text.insert(random.bounded(int(text.size()) + 1), kLf);
        }
        if (i % 31 == 0)
            text.prepend("!!");
        const QByteArray record = Record(mailbox, text);
        stream.bytes += record + (random.bounded(2) ? QByteArray("\r\n") : QByteArray("\r"));
        stream.expected.append(record.first(qMin(record.size(), LineAssembler::kMaxRecordLength)));
        stream.ends.append(stream.bytes.size());
    }
    return stream;
}
} // namespace

class TestLineAssembler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void examples_data();
    void examples();
    void longRecords_data();
    void longRecords();
    void propertyWhole();
    void propertyByteAtATime();
    void propertyEveryCutInWindow();
    void propertyRandomCuts();
};

void TestLineAssembler::examples_data() {
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<Records>("records");

    QTest::newRow("whole record, trailing LF ignored") << Chunks{"\x03\nHELLO\r\n"} << Records{"\x03\nHELLO"};
    QTest::newRow("split, CR LF in the later read") << Chunks{"\x03\nHEL", "LO\r\n"} << Records{"\x03\nHELLO"};
    QTest::newRow("split, CR in the later read") << Chunks{"\x03\nHEL", "LO\r"} << Records{"\x03\nHELLO"};
    QTest::newRow("bytes before the start skipped") << Chunks{"xyz\r\n\x02\nTEXT\r"} << Records{"\x02\nTEXT"};
    QTest::newRow("two records in one read")
        << Chunks{"\x01\nAAA\r\n\x02\nBBB\r\n"} << Records{"\x01\nAAA", "\x02\nBBB"};
    QTest::newRow("no start in the read") << Chunks{"abc\r\ndef\r"} << Records{};
    QTest::newRow("only 1 to 7 start a record") << Chunks{QByteArray("\x08\nAB\r\0\nCD\r", 10)} << Records{};
    QTest::newRow("split between mailbox byte and LF") << Chunks{"\x03", "\nHI\r"} << Records{"\x03\nHI"};
    QTest::newRow("a lone byte starts nothing") << Chunks{"x", "YZ\r"} << Records{};
    QTest::newRow("line break inside the text") << Chunks{"\x03\nFIRST\nSECOND\r\n"} << Records{"\x03\nFIRST\nSECOND"};
    QTest::newRow("line breaks inside, split at each")
        << Chunks{"\x03\nA\n", "\nB", "\n", "C\r"} << Records{"\x03\nA\n\nB\nC"};
    QTest::newRow("text ending in a line break") << Chunks{"\x04\nAB\n\r\n"} << Records{"\x04\nAB\n"};
    QTest::newRow("CR never came, next record ends it, line break kept")
        << Chunks{"\x01\nAAA", "BBB\n\x02\nCCC\r"} << Records{"\x01\nAAABBB\n", "\x02\nCCC"};
    QTest::newRow("CR never came, next record ends it")
        << Chunks{"\x01\nAAA\x02\nBBB\r"} << Records{"\x01\nAAA", "\x02\nBBB"};
    QTest::newRow("junk with a start before a record")
        << Chunks{"\x05\n\xff\x07", "\x01\nAAA\r"} << Records{"\x05\n\xff\x07", "\x01\nAAA"};
    QTest::newRow("empty text") << Chunks{"\x05\n\r\n"} << Records{"\x05\n"};
    QTest::newRow("banner") << Chunks{"\x01\n!!news\r\n"} << Records{"\x01\n!!news"};
    QTest::newRow("GBK text") << Chunks{"\x07\n\xc9\xcf\xba\xa3\r\n"} << Records{"\x07\n\xc9\xcf\xba\xa3"};
}

void TestLineAssembler::examples() {
    QFETCH(Chunks, chunks);
    QFETCH(Records, records);
    QCOMPARE(FeedAll(chunks), records);
}

void TestLineAssembler::longRecords_data() {
    QTest::addColumn<int>("textLength");
    QTest::addColumn<QByteArray>("ending");

    // 1021 text bytes fill a record exactly; the next record's mailbox byte must not count.
    for (const int length : {1020, 1021, 1022, 5000})
        for (const QByteArray& ending : {QByteArray("\r\n"), QByteArray("\n"), QByteArray()})
            QTest::addRow("%d text bytes, ended by %s", length,
                          ending.isEmpty() ? "next record" : ending.toHex().data())
                << length << ending;
}

void TestLineAssembler::longRecords() {
    QFETCH(int, textLength);
    QFETCH(QByteArray, ending);
    const QByteArray text(textLength, 'A');
    const QByteArray bytes = Record(1, text) + ending + Record(2, "next") + kCr;
    // A line break without a CR is part of the text.
    const QByteArray whole = Record(1, text) + (ending.startsWith(kCr) ? QByteArray() : ending);
    const Records expected{whole.first(qMin(whole.size(), LineAssembler::kMaxRecordLength)), Record(2, "next")};
    QCOMPARE(FeedAll({bytes}), expected);
}

void TestLineAssembler::propertyWhole() {
    const Stream stream = Generate(10000, 1);
    QCOMPARE(FeedAll({stream.bytes}), stream.expected);
}

void TestLineAssembler::propertyByteAtATime() {
    const Stream stream = Generate(10000, 2);
    LineAssembler assembler;
    Records records;
    for (const char c : stream.bytes)
        records += assembler.Feed(QByteArrayView(&c, 1));
    QCOMPARE(records, stream.expected);
}

void TestLineAssembler::propertyEveryCutInWindow() {
    // A window of records including one longer than fits, cut once at every position.
    const Stream stream = Generate(200, 3);
    const qsizetype first = 95, last = 99; // record 97 is a long one
    const qsizetype from = stream.ends[first - 1], to = stream.ends[last];
    const QByteArray window = stream.bytes.sliced(from, to - from);
    const Records expected = stream.expected.mid(first, last - first + 1);
    for (qsizetype cut = 0; cut <= window.size(); ++cut) {
        const Records records = FeedAll({window.first(cut), window.sliced(cut)});
        if (records != expected)
            QFAIL(qPrintable(QStringLiteral("cut at %1 of %2").arg(cut).arg(window.size())));
    }
}

void TestLineAssembler::propertyRandomCuts() {
    const Stream stream = Generate(10000, 4);
    QRandomGenerator random(5);
    for (int run = 0; run < 5; ++run) {
        Chunks chunks;
        for (qsizetype at = 0; at < stream.bytes.size();) {
            const qsizetype size = random.bounded(1, 700);
            chunks.append(stream.bytes.mid(at, size));
            at += size;
        }
        QCOMPARE(FeedAll(chunks), stream.expected);
    }
}

QTEST_GUILESS_MAIN(TestLineAssembler)
#include "tst_lineassembler.moc"
