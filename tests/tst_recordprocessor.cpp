// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "messages/RecordProcessor.h"

#include <QTest>

using Kind = RecordOutcome::Kind;
Q_DECLARE_METATYPE(RecordOutcome::Kind)

namespace {
// Mailbox 1 shown, 2 hidden, 3-7 unused.
MailboxTable Mailboxes() {
    MailboxTable table;
    table[0] = {Gbk::FromUnicode(u"货运"), true};
    table[1] = {"night", false};
    return table;
}
QByteArray Record(char mailbox, const QByteArray& text) {
    return QByteArray(1, mailbox) + '\n' + text;
}
} // namespace

class TestRecordProcessor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
    void banners_data();
    void banners();
    void ignoredAndDropped_data();
    void ignoredAndDropped();
    void countText_data();
    void countText();
};

void TestRecordProcessor::messages_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("masked");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("newName");
    QTest::addColumn<bool>("shown");

    const QByteArray cargo = Gbk::FromUnicode(u"货运");
    QTest::newRow("mobile number masked") << Record(1, "Hello 13912345678") << QByteArray("Hello 13912345678")
                                          << QByteArray("Hello ***********") << cargo << QByteArray() << true;
    QTest::newRow("closing CR of a record closed by a later LF")
        << Record(1, "Hello 13912345678\r") << QByteArray("Hello 13912345678") << QByteArray("Hello ***********")
        << cargo << QByteArray() << true;
    QTest::newRow("short closing number stays")
        << Record(1, "fee 3000") << QByteArray("fee 3000") << QByteArray("fee 3000") << cargo << QByteArray() << true;
    QTest::newRow("last space dropped") << Record(1, "abc ") << QByteArray("abc") << QByteArray("abc") << cargo
                                        << QByteArray() << true;
    QTest::newRow("dashes and underscores join a run")
        << Record(1, "tel 0571-888_8 or 12345") << QByteArray("tel 0571-888_8 or 12345")
        << QByteArray("tel ********** or 12345") << cargo << QByteArray() << true;
    QTest::newRow("one byte text") << Record(1, "x") << QByteArray("x") << QByteArray("x") << cargo << QByteArray()
                                   << true;
    QTest::newRow("line breaks leave both texts")
        << Record(1, "ab\ncd\r9") << QByteArray("abcd9") << QByteArray("abcd9") << cargo << QByteArray() << true;
    QTest::newRow("a number split by a line break is masked whole")
        << Record(1, "tel 13800\n138000") << QByteArray("tel 13800138000") << QByteArray("tel ***********") << cargo
        << QByteArray() << true;
    const QByteArray gbk = Gbk::FromUnicode(u"杭州到上海，电话13800001111");
    QTest::newRow("GBK text") << Record(1, gbk) << gbk << Gbk::FromUnicode(u"杭州到上海，电话***********") << cargo
                              << QByteArray() << true;
    QTest::newRow("hidden mailbox counted, not shown")
        << Record(2, "quiet") << QByteArray("quiet") << QByteArray("quiet") << QByteArray("night") << QByteArray()
        << false;
    QTest::newRow("naming message names an unused mailbox")
        << Record(3, "######Fleet######") << QByteArray("######Fleet######") << QByteArray("######Fleet######")
        << QByteArray("Fleet") << QByteArray("Fleet") << true;
    QTest::newRow("naming message with more after the marks")
        << Record(4, "######A1######see you") << QByteArray("######A1######see you")
        << QByteArray("######A1######see you") << QByteArray("A1") << QByteArray("A1") << true;
    QTest::newRow("no rename of a named mailbox")
        << Record(2, "######Fleet######") << QByteArray("######Fleet######") << QByteArray("######Fleet######")
        << QByteArray("night") << QByteArray() << false;
}

void TestRecordProcessor::messages() {
    QFETCH(QByteArray, record);
    const RecordOutcome out = RecordProcessor::Process(record, Mailboxes(), 41, true);
    QCOMPARE(out.kind, Kind::Counted);
    QVERIFY(out.Flashes());
    QCOMPARE(out.mailbox, int(record[0]));
    QTEST(out.recordText, "text");
    QTEST(out.maskedText, "masked");
    QTEST(out.labelText, "label");
    QTEST(out.newName, "newName");
    QTEST(out.shown, "shown");
    QCOMPARE(out.counter, 42);
}

void TestRecordProcessor::banners_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("bannerEmpty");
    QTest::addColumn<QByteArray>("piece");

    QTest::newRow("first banner") << Record(1, "!!Welcome") << true << QByteArray(100, ' ') + "Welcome";
    QTest::newRow("later banner") << Record(1, "!!Welcome") << false << QByteArray(40, ' ') + "Welcome";
    QTest::newRow("any mailbox byte") << Record(9, "!!x\r\ny ") << false << QByteArray(40, ' ') + "xy";
    QTest::newRow("marks only") << Record(3, "!!") << false << QByteArray(40, ' ');
}

void TestRecordProcessor::banners() {
    QFETCH(QByteArray, record);
    QFETCH(bool, bannerEmpty);
    const RecordOutcome out = RecordProcessor::Process(record, Mailboxes(), 5, bannerEmpty);
    QCOMPARE(out.kind, Kind::Banner);
    QVERIFY(!out.Flashes());
    QTEST(out.bannerPiece, "piece");
}

void TestRecordProcessor::ignoredAndDropped_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("mailbox");

    QTest::newRow("no text") << Record(1, "") << Kind::Ignored << 0;
    QTest::newRow("only a closing CR") << Record(1, "\r") << Kind::Ignored << 0;
    QTest::newRow("only line breaks") << Record(1, "\n\r\n ") << Kind::Ignored << 0;
    QTest::newRow("one ! is no banner") << Record(1, "! ") << Kind::Counted << 1;
    QTest::newRow("mailbox 0") << Record(0, "text") << Kind::Ignored << 0;
    QTest::newRow("mailbox 8") << Record(8, "text") << Kind::Ignored << 0;
    QTest::newRow("mailbox 0xF1") << Record(char(0xF1), "text") << Kind::Ignored << 0;
    QTest::newRow("unused mailbox flashes only") << Record(5, "hello") << Kind::Dropped << 5;
    QTest::newRow("five closing marks") << Record(3, "######Fleet#####") << Kind::Dropped << 3;
    QTest::newRow("empty name") << Record(3, "############") << Kind::Dropped << 3;
    QTest::newRow("closing marks cut by the end") << Record(3, "######Fleet") << Kind::Dropped << 3;
    QTest::newRow("line break inside the name") << Record(3, "######Fl\reet######") << Kind::Dropped << 3;
}

void TestRecordProcessor::ignoredAndDropped() {
    QFETCH(QByteArray, record);
    QFETCH(Kind, kind);
    const RecordOutcome out = RecordProcessor::Process(record, Mailboxes(), 5, true);
    QCOMPARE(out.kind, kind);
    QTEST(out.mailbox, "mailbox");
    if (kind != Kind::Counted) {
        QVERIFY(out.newName.isEmpty());
        QVERIFY(out.recordText.isEmpty());
    }
}

void TestRecordProcessor::countText_data() {
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("信息00000条");
    QTest::newRow("padded") << qint64(42) << QStringLiteral("信息00042条");
    QTest::newRow("six digits") << qint64(123456) << QStringLiteral("信息123456条");
}

void TestRecordProcessor::countText() {
    QFETCH(qint64, counter);
    QTEST(MessageCountText(counter), "text");
}

QTEST_GUILESS_MAIN(TestRecordProcessor)
#include "tst_recordprocessor.moc"
