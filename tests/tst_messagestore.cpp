// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace MessageStoreFormat;
using TestSupport::ReadFile;

namespace {
QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A stored message for fixtures: "yyyy-MM-dd HH:mm:ss", mailbox, number, label, text, matched.
struct Fixture {
    const char* time;
    int mailbox;
    qint64 number;
    QByteArray label;
    QByteArray text;
    bool matched = false;
};
QByteArray Store(const QList<Fixture>& messages) {
    QByteArray stored;
    for (const Fixture& m : messages)
        stored += EncodeRecord(m.mailbox, m.matched, m.number, m.label, m.text, At(m.time));
    return stored;
}
QByteArray Plain(QByteArrayView stored) {
    return NegatedFile::Negate(stored);
}
QStringList Times(const QByteArray& stored) {
    QStringList times;
    for (const Message& m : Decode(stored))
        times << QString::fromLatin1(m.time);
    return times;
}
constexpr std::array<bool, 7> kAllShown{true, true, true, true, true, true, true};

// The walk read plainly: every start byte in turn, the first CR after it, the next CR, then the
// fields; a start byte with no two CRs behind it ends the walk. Slow on damage, plain to check.
QList<std::array<qsizetype, 3>> PlainWalk(QByteArrayView s) {
    QList<std::array<qsizetype, 3>> spans;
    const auto digitsAt = [&](qsizetype at, qsizetype n) { return n >= 1 && StoredDecimal(s.sliced(at, n)) >= 0; };
    for (qsizetype b = s.indexOf('\xF6'); b >= 0; b = s.indexOf('\xF6', b + 1)) {
        const qsizetype n = s.indexOf('\xF3', b + 1);
        const qsizetype e = n < 0 ? -1 : s.indexOf('\xF3', n + 1);
        if (e < 0)
            break;
        const int mailbox = static_cast<unsigned char>(NegatedFile::Byte(s[b + 1]));
        const char matched = NegatedFile::Byte(s[b + 2]);
        const qsizetype digits = n - b - 3;
        if (mailbox >= 1 && mailbox <= 7 && (matched == '0' || matched == '1') && digits <= 18 &&
            digitsAt(b + 3, digits) && e - n - 1 >= kTimeDigits && digitsAt(e - kTimeDigits, kTimeDigits)) {
            spans.append({b, n, e});
            b = e;
        }
    }
    return spans;
}

QList<std::array<qsizetype, 3>> Walk(QByteArrayView s) {
    QList<std::array<qsizetype, 3>> spans;
    for (auto r = NextRecord(s, 0); r; r = NextRecord(s, r->end + 1)) {
        spans.append({r->begin, r->numberEnd, r->end});
        // Each record is one that begins exactly there.
        const auto at = RecordAt(s, r->begin);
        if (!at || at->end != r->end)
            spans.append({-1, -1, -1});
    }
    return spans;
}
} // namespace

class TestMessageStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void recordLayout_data();
    void recordLayout();
    void newestFirst();
    void keepOnPurge_data();
    void keepOnPurge();
    void purge_data();
    void purge();
    void purgeRunsBeforeTheFirstStore();
    void reloadToday();
    void reloadWithoutMessagesToday();
    void restartContinuesTheCounter();
    void damagedStore_data();
    void damagedStore();
    void walkAgreesWithThePlainReading_data();
    void walkAgreesWithThePlainReading();
    void failedWritesKeepMessages();
    void unreadableStoreIsNeverReplaced();
    void externalChangeIsRespected();
    void heldImageStaysAsItWas_data();
    void heldImageStaysAsItWas();
    void imageOutgrowsItsRoom();
    void fileCutShortInPlace_data();
    void fileCutShortInPlace();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestMessageStore::init() {
    m_path = m_dir.filePath("data.dat");
    QFile::remove(m_path);
    Clock::SetSourceForTesting([] { return At("2004-03-15 08:30:05"); });
}

void TestMessageStore::cleanup() {
    Clock::SetSourceForTesting({});
}

void TestMessageStore::recordLayout_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QByteArray>("plain");

    QTest::newRow("short label padded, number padded") << QByteArray("ab") << qint64(7) << true
                                                       << QByteArray("\n\x01"
                                                                     "10007\rab       hi20040315083005\r");
    QTest::newRow("nine-byte label") << QByteArray("123456789") << qint64(12) << false
                                     << QByteArray("\n\x01"
                                                   "00012\r123456789hi20040315083005\r");
    QTest::newRow("long label whole, five-digit number") << QByteArray("twelve bytes") << qint64(12345) << false
                                                         << QByteArray("\n\x01"
                                                                       "012345\rtwelve byteshi20040315083005\r");
    QTest::newRow("line breaks left out") << QByteArray("a\r\nb") << qint64(1) << false
                                          << QByteArray("\n\x01"
                                                        "00001\rab       hi20040315083005\r");
}

void TestMessageStore::recordLayout() {
    QFETCH(QByteArray, label);
    QFETCH(qint64, counter);
    QFETCH(bool, matched);
    QFETCH(QByteArray, plain);
    MessageStore store(m_path);
    store.StoreRecord(1, label, "hi", counter, matched);
    QVERIFY(store.Flush());
    QCOMPARE(ReadFile(m_path), NegatedFile::Negate(plain)); // a missing file holds exactly one record
    QVERIFY(!store.WriteFailing());
}

void TestMessageStore::newestFirst() {
    MessageStore store(m_path);
    const QByteArray text = Gbk::FromUnicode(u"杭州到上海");
    store.StoreRecord(2, "a", text, 1, false);
    Clock::SetSourceForTesting([] { return At("2004-03-15 08:30:06"); });
    store.StoreRecord(5, "b", "second", 2, true);
    QVERIFY(store.Flush());
    const QList<Message> messages = Decode(ReadFile(m_path));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].mailbox, 5);
    QVERIFY(messages[0].matched);
    QCOMPARE(messages[0].number, QByteArray("0002"));
    QCOMPARE(messages[0].body, QByteArray("b        second"));
    QCOMPARE(messages[0].time, QByteArray("20040315083006"));
    QCOMPARE(messages[1].body, QByteArray("a        ") + text);
    QCOMPARE(messages[1].end, ReadFile(m_path).size());
}

void TestMessageStore::keepOnPurge_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<int>("retention");
    QTest::addColumn<bool>("keep");

    QTest::newRow("1 Mar, 28 Feb, common year") << QDate(2023, 3, 1) << QDate(2023, 2, 28) << 30 << true;
    QTest::newRow("1 Mar, 31 Jan: two months back") << QDate(2023, 3, 1) << QDate(2023, 1, 31) << 30 << false;
    QTest::newRow("2 Jan, 28 Dec") << QDate(2024, 1, 2) << QDate(2023, 12, 28) << 10 << true;
    QTest::newRow("2 Jan, 30 Nov") << QDate(2024, 1, 2) << QDate(2023, 11, 30) << 10 << false;
    QTest::newRow("2 Jan, 23 Dec: age 10") << QDate(2024, 1, 2) << QDate(2023, 12, 23) << 10 << false;
    QTest::newRow("2 Feb, Dec of last year") << QDate(2024, 2, 2) << QDate(2023, 12, 31) << 30 << false;
    QTest::newRow("2100 Feb has 28 days") << QDate(2100, 3, 1) << QDate(2100, 2, 1) << 29 << true;
    QTest::newRow("2000 Feb has 29 days") << QDate(2000, 3, 1) << QDate(2000, 2, 1) << 29 << false;
    QTest::newRow("2024 Feb has 29 days") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << 29 << false;
    QTest::newRow("2023 Feb has 28 days") << QDate(2023, 3, 1) << QDate(2023, 2, 1) << 29 << true;
    QTest::newRow("retention 1 keeps today") << QDate(2024, 5, 9) << QDate(2024, 5, 9) << 1 << true;
    QTest::newRow("retention 1 cuts yesterday") << QDate(2024, 5, 9) << QDate(2024, 5, 8) << 1 << false;
    QTest::newRow("later day of this month") << QDate(2024, 5, 9) << QDate(2024, 5, 20) << 1 << true;
    QTest::newRow("later month") << QDate(2024, 5, 9) << QDate(2024, 6, 1) << 30 << false;
    QTest::newRow("two years back") << QDate(2024, 1, 1) << QDate(2022, 12, 31) << 30 << false;
}

void TestMessageStore::keepOnPurge() {
    QFETCH(QDate, today);
    QFETCH(QDate, stored);
    QFETCH(int, retention);
    QTEST(KeepOnPurge(today, stored.year(), stored.month(), stored.day(), retention), "keep");
}

void TestMessageStore::purge_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("retention");
    QTest::addColumn<QStringList>("kept");

    const QByteArray store = Store({{"2023-03-01 10:00:00", 1, 3, "a", "x"},
                                    {"2023-02-28 23:59:59", 1, 2, "a", "y"},
                                    {"2023-01-31 09:00:00", 1, 1, "a", "z"},
                                    {"2023-02-27 09:00:00", 1, 9, "a", "behind the cut"}});
    QTest::newRow("retention 30") << store << 30 << QStringList{"20230301100000", "20230228235959"};
    QTest::newRow("retention 1") << store << 1 << QStringList{"20230301100000"};
    QTest::newRow("nothing kept") << Store({{"2023-02-01 10:00:00", 1, 3, "a", "x"}}) << 1 << QStringList{};
    QTest::newRow("empty store") << QByteArray() << 30 << QStringList{};
}

void TestMessageStore::purge() {
    QFETCH(QByteArray, stored);
    QFETCH(int, retention);
    QFETCH(QStringList, kept);
    Clock::SetSourceForTesting([] { return At("2023-03-01 12:00:00"); });
    QVERIFY(TestSupport::WriteFile(m_path, stored));
    MessageStore store(m_path);
    QVERIFY(store.PurgeOldMessages(retention));
    QCOMPARE(Times(ReadFile(m_path)), kept);
    QCOMPARE(ReadFile(m_path), stored.first(ReadFile(m_path).size())); // a cut keeps the front byte for byte
}

void TestMessageStore::purgeRunsBeforeTheFirstStore() {
    QVERIFY(TestSupport::WriteFile(
        m_path, Store({{"2004-03-15 07:00:00", 1, 4, "a", "today"}, {"2004-03-10 07:00:00", 1, 3, "a", "old"}})));
    MessageStore store(m_path);
    QVERIFY(store.PurgeOldMessages(1));
    store.StoreRecord(1, "a", "new", 5, false);
    QVERIFY(store.Flush());
    QCOMPARE(Times(ReadFile(m_path)), (QStringList{"20040315083005", "20040315070000"}));
}

void TestMessageStore::reloadToday() {
    const QByteArray label = Gbk::FromUnicode(u"货运");
    QVERIFY(TestSupport::WriteFile(
        m_path, Store({{"2004-03-15 08:00:09", 2, 12, "quiet", "hidden and matched 13812345678", true},
                       {"2004-03-15 08:00:08", 1, 11, label, "fee 3000"},
                       {"2004-03-15 07:59:00", 1, 10, "box1", "call 0571-88886666", true},
                       {"2004-03-14 23:00:00", 1, 9, "box1", "yesterday"},
                       {"2004-03-15 06:00:00", 1, 8, "box1", "behind another day"}})));
    MessageStore store(m_path);
    std::array<bool, 7> shown = kAllShown;
    shown[1] = false;
    const MessageStore::TodayMessages today = store.ReloadToday(shown);
    QVERIFY(today.readable);
    QCOMPARE(today.counter, 12);
    QCOMPARE(today.countPaneNumber, 12);

    const QByteArray y = Gbk::FromUnicode(u"2004年03月15日");
    const QByteArray fee = "0011  " + label + "     fee 3000 " + y + "08:00:08\r\n\r\n";
    const QByteArray call = "0010  box1     call 0571-88886666 " + y + "07:59:00\r\n\r\n";
    const QByteArray callMasked = "0010  box1     call ************* " + y + "07:59:00\r\n\r\n";
    const QByteArray quiet = "0012  quiet    hidden and matched 13812345678 " + y + "08:00:09\r\n\r\n";
    const QByteArray quietMasked = "0012  quiet    hidden and matched *********** " + y + "08:00:09\r\n\r\n";
    QCOMPARE(today.all, fee + call);
    QCOMPARE(today.allMasked, fee + callMasked);
    QCOMPARE(today.mine, quiet + call);
    QCOMPARE(today.mineMasked, quietMasked + callMasked);
}

void TestMessageStore::reloadWithoutMessagesToday() {
    QVERIFY(TestSupport::WriteFile(m_path, Store({{"2004-03-14 23:00:00", 1, 9, "a", "yesterday"}})));
    MessageStore store(m_path);
    const MessageStore::TodayMessages today = store.ReloadToday(kAllShown);
    QVERIFY(today.readable);
    QCOMPARE(today.counter, 0);
    QVERIFY(!today.countPaneNumber);
    QVERIFY(today.all.isEmpty() && today.mine.isEmpty());
}

void TestMessageStore::restartContinuesTheCounter() {
    {
        MessageStore store(m_path);
        store.StoreRecord(3, "a", "only one", 41, false); // left in the journal
    }
    MessageStore store(m_path);
    const MessageStore::TodayMessages today = store.ReloadToday(kAllShown);
    QCOMPARE(today.counter, 41);
    store.StoreRecord(3, "a", "next", *today.counter + 1, false);
    QVERIFY(store.Flush());
    QCOMPARE(Decode(ReadFile(m_path)).first().number, QByteArray("0042"));
}

void TestMessageStore::damagedStore_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("times");

    const QByteArray a = Store({{"2004-03-15 01:00:00", 1, 2, "a", "x"}});
    const QByteArray b = Store({{"2004-03-15 00:30:00", 7, 1, "b", "y"}});
    const QByteArray ta = "20040315010000", tb = "20040315003000";
    QTest::newRow("sound") << a + b << QStringList{ta, tb};
    QTest::newRow("junk between records") << a + QByteArray("\x01\x02junk") + b << QStringList{ta, tb};
    QTest::newRow("junk holding a start byte") << a + QByteArray("\xF6zz") + b << QStringList{ta, tb};
    QTest::newRow("record cut after its number") << a + b.first(8) << QStringList{ta};
    QTest::newRow("record cut before its end") << a + b.first(b.size() - 1) << QStringList{ta};
    QTest::newRow("record too short for a time") << Plain("\n\x01"
                                                          "00001\rab\r") +
                                                        b
                                                 << QStringList{tb};
    QTest::newRow("mailbox byte out of range") << Plain("\n\x09"
                                                        "00001\rab       x20040315010000\r") +
                                                      b
                                               << QStringList{tb};
    QTest::newRow("time not digits") << Plain("\n\x01"
                                              "00001\rab       x2004031501000x\r") +
                                            b
                                     << QStringList{tb};
    QTest::newRow("only a start byte") << Plain("\n") << QStringList{};
    QTest::newRow("a long run of start bytes") << QByteArray(5000, '\xF6') + a + b << QStringList{ta, tb};
    QTest::newRow("start bytes with no end behind them") << a + QByteArray(5000, '\xF6') << QStringList{ta};
    QTest::newRow("a number of 18 digits") << Plain("\n\x01"
                                                    "0"
                                                    "000000000000000001\rab       x20040315010000\r") +
                                                  b
                                           << QStringList{ta, tb};
    QTest::newRow("a number of 19 digits") << Plain("\n\x01"
                                                    "0"
                                                    "0000000000000000001\rab       x20040315010000\r") +
                                                  b
                                           << QStringList{tb};
    QTest::newRow("a front with no end, then records") << Plain("\n\x01"
                                                                "0001\rab") +
                                                              b
                                                       << QStringList{tb};
}

// The records found are those of the plain reading, and each is found where it begins, whatever
// the damage around them.
void TestMessageStore::walkAgreesWithThePlainReading_data() {
    QTest::addColumn<QByteArray>("stored");
    const QByteArray a = Store({{"2004-03-15 01:00:00", 1, 2, "a", "x"}});
    const QByteArray b = Store({{"2004-03-14 00:30:00", 7, 123456, "label four", "y", true}});
    QTest::newRow("sound") << a + b + a;
    QTest::newRow("a record missing its closing CR") << a.first(a.size() - 1) + b;
    QTest::newRow("a record missing its number's CR") << a.first(8) + a.sliced(9) + b;
    QTest::newRow("a start byte for a mailbox byte") << Plain("\n") + a.sliced(1) + b;
    QTest::newRow("start bytes among the digits") << a.first(4) + QByteArray(3, '\xF6') + a.sliced(4) + b;
    // Records, their pieces and bytes that look like every kind of field, mixed by a fixed seed:
    // a thousand small stores.
    const char alphabet[] = "\xF6\xF6\xF3\xF3\xFF\xF9\xCF\xD0\xCE\xC7z";
    QRandomGenerator random(25);
    for (int i = 0; i < 1000; ++i) {
        QByteArray stored;
        while (stored.size() < 200) {
            const QByteArray& record = random.bounded(2) ? a : b;
            const int cut = random.bounded(int(record.size()));
            const int kind = random.bounded(16);
            if (kind == 0)
                stored += record;
            else if (kind == 1)
                stored += record.first(cut);
            else if (kind == 2)
                stored += record.sliced(cut);
            else
                stored += alphabet[random.bounded(int(sizeof(alphabet) - 1))];
        }
        QTest::addRow("mixed %d", i) << stored;
    }
}

void TestMessageStore::walkAgreesWithThePlainReading() {
    QFETCH(QByteArray, stored);
    QCOMPARE(Walk(stored), PlainWalk(stored));
}

void TestMessageStore::damagedStore() {
    QFETCH(QByteArray, stored);
    QTEST(Times(stored), "times");
    // The reload and the purge walk the same way and never read past the end.
    QVERIFY(TestSupport::WriteFile(m_path, stored));
    Clock::SetSourceForTesting([] { return At("2004-03-15 12:00:00"); });
    MessageStore store(m_path);
    const QList<Message> messages = Decode(stored);
    QCOMPARE(store.ReloadToday(kAllShown).counter, messages.isEmpty() ? 0 : messages.first().number.toLongLong());
    QVERIFY(store.PurgeOldMessages(1));
}

// A store that cannot be written keeps every message in memory and writes them all, with the old
// contents, once it can.
void TestMessageStore::failedWritesKeepMessages() {
    QVERIFY(TestSupport::WriteFile(m_path, Store({{"2004-03-15 01:00:00", 1, 1, "a", "old"}})));
    const QByteArray old = ReadFile(m_path);
    MessageStore store(m_path);
    store.StoreRecord(1, "a", "two", 2, false);
    QVERIFY(store.Flush());

    // data.dat is taken away and a folder stands in its place: nothing can be written.
    const QString aside = m_dir.filePath("aside.dat");
    QVERIFY(QFile::rename(m_path, aside));
    QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
    store.StoreRecord(1, "a", "three", 3, false);
    store.StoreRecord(1, "a", "four", 4, true);
    QVERIFY(!store.Flush());
    QVERIFY(store.WriteFailing());
    QCOMPARE(store.PendingCount(), 2);
    QVERIFY(!store.LastError().isEmpty());
    const MessageStore::TodayMessages pending = store.ReloadToday(kAllShown);
    QVERIFY(!pending.readable);
    QCOMPARE(pending.counter, 4);
    QVERIFY(pending.all.contains("four") && pending.all.contains("three"));

    QVERIFY(QDir(m_dir.path()).rmdir("data.dat"));
    QVERIFY(QFile::rename(aside, m_path));
    store.StoreRecord(1, "a", "five", 5, false);
    QVERIFY(store.Flush());
    QVERIFY(!store.WriteFailing());
    QCOMPARE(store.PendingCount(), 0);
    QList<QByteArray> numbers;
    for (const Message& m : Decode(ReadFile(m_path)))
        numbers << m.number;
    QCOMPARE(numbers, (QList<QByteArray>{"0005", "0004", "0003", "0002", "0001"}));
    QVERIFY(ReadFile(m_path).endsWith(old));
}

void TestMessageStore::unreadableStoreIsNeverReplaced() {
    QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
    MessageStore store(m_path);
    QVERIFY(!store.PurgeOldMessages(30));
    store.StoreRecord(1, "a", "new", 1, false);
    QVERIFY(!store.Flush());
    QVERIFY(store.WriteFailing());

    const QByteArray old = Store({{"2004-03-15 01:00:00", 1, 7, "a", "old"}});
    QVERIFY(QDir(m_dir.path()).rmdir("data.dat"));
    QVERIFY(TestSupport::WriteFile(m_path, old));
    QVERIFY(store.Flush());
    QCOMPARE(ReadFile(m_path), Store({{"2004-03-15 08:30:05", 1, 1, "a", "new"}}) + old);
}

// Another program may replace or remove data.dat; the next message goes in front of what the
// file holds then, not of the copy in memory.
void TestMessageStore::externalChangeIsRespected() {
    MessageStore store(m_path);
    store.StoreRecord(1, "a", "first", 1, false);
    QVERIFY(store.Flush());
    const QByteArray restored = Store({{"2004-03-15 01:00:00", 4, 30, "backup", "restored from a backup"}});
    QVERIFY(TestSupport::WriteFile(m_path, restored));
    store.StoreRecord(1, "a", "second", 2, false);
    QVERIFY(store.Flush());
    QCOMPARE(ReadFile(m_path), Store({{"2004-03-15 08:30:05", 1, 2, "a", "second"}}) + restored);

    QVERIFY(QFile::remove(m_path));
    store.StoreRecord(1, "a", "third", 3, false);
    QVERIFY(store.Flush());
    QCOMPARE(Decode(ReadFile(m_path)).size(), 1);
}

// A reader on another thread (the query bar's search) holds the image while messages arrive, the
// writer rewrites data.dat, the purge cuts it or another program replaces it: what the reader holds
// stays byte for byte as it was, and the store's own image stays what data.dat and the journal hold.
enum class WhileHeld { Messages, Rewrite, Purge, ReplacedByRename };
void TestMessageStore::heldImageStaysAsItWas_data() {
    QTest::addColumn<WhileHeld>("change");
    QTest::addColumn<bool>("letGo"); // the store no longer holds the reader's memory
    QTest::newRow("messages") << WhileHeld::Messages << false;
    QTest::newRow("rewrite") << WhileHeld::Rewrite << true;
    QTest::newRow("purge") << WhileHeld::Purge << true;
    QTest::newRow("replaced by rename") << WhileHeld::ReplacedByRename << true;
}

void TestMessageStore::heldImageStaysAsItWas() {
    QFETCH(WhileHeld, change);
    QFETCH(bool, letGo);
    QVERIFY(TestSupport::WriteFile(m_path, Store({{"2004-03-15 07:00:00", 1, 2, "a", "today"},
                                                  {"2004-03-01 07:00:00", 2, 1, "b", "two weeks ago"}})));
    MessageStore store(m_path);
    QCOMPARE(store.ReloadToday(kAllShown).counter, 2);
    store.StoreRecord(1, "a", "pending", 3, false);

    const AtomicFile::ReadResult held = store.SharedImage();
    const QByteArray asHeld(held.bytes->constData(), held.bytes->size()); // a copy of its own
    QCOMPARE(Times(asHeld).size(), 3);
    const QByteArray replacement = Store({{"2004-03-14 07:00:00", 4, 9, "c", "restored"}});
    switch (change) {
    case WhileHeld::Messages:
        break;
    case WhileHeld::Rewrite:
        QVERIFY(store.Flush());
        break;
    case WhileHeld::Purge:
        QVERIFY(store.PurgeOldMessages(5));
        break;
    case WhileHeld::ReplacedByRename:
        QVERIFY(AtomicFile::Write(m_path, replacement));
        QVERIFY(store.Flush());
        break;
    }
    // Messages that come before the store takes a rewritten data.dat as its image go in front of it.
    store.StoreRecord(1, "a", "newer", 4, false);
    store.StoreRecord(1, "a", "newest", 5, false);
    QCoreApplication::processEvents();
    QCOMPARE(QByteArray(held.bytes->constData(), held.bytes->size()), asHeld);
    QCOMPARE(held.mapping.use_count() == 1, letGo);

    const QByteArray newer =
        Store({{"2004-03-15 08:30:05", 1, 5, "a", "newest"}, {"2004-03-15 08:30:05", 1, 4, "a", "newer"}});
    QByteArray expected = newer + asHeld;
    if (change == WhileHeld::Purge)
        expected = newer + asHeld.first(Decode(asHeld).last().begin);
    else if (change == WhileHeld::ReplacedByRename)
        expected = newer + Store({{"2004-03-15 08:30:05", 1, 3, "a", "pending"}}) + replacement;
    QCOMPARE(Plain(store.StoredImage()), Plain(expected));
    QVERIFY(store.Flush());
    QCoreApplication::processEvents();
    QCOMPARE(Plain(ReadFile(m_path)), Plain(expected));
    QCOMPARE(store.StoredImage(), ReadFile(m_path));
    QCOMPARE(QByteArray(held.bytes->constData(), held.bytes->size()), asHeld);
}

// Messages beyond the room in front of the image move it once to new memory; what a reader
// holds stays as it was, and so does a cut.
void TestMessageStore::imageOutgrowsItsRoom() {
    QVERIFY(TestSupport::WriteFile(m_path, "older"));
    QString error;
    std::optional<StoreImage> image =
        StoreImage::Open(m_path, 4, StoreImage::Pages::Entered, AtomicFile::MissingFile::Fail, &error);
    QVERIFY2(image, qPrintable(error));
    image->Prepend("room ");
    const AtomicFile::ReadResult held = image->Share();
    QByteArray expected = "room older";
    for (int i = 0; i < 5000; ++i) {
        const QByteArray piece = QByteArray::number(i) + ' ';
        image->Prepend(piece);
        expected.prepend(piece);
    }
    QCOMPARE(image->Bytes(), expected);
    QCOMPARE(*held.bytes, QByteArray("room older"));
    image->Truncate(expected.size() - 6);
    QCOMPARE(image->Bytes(), expected.chopped(6));
    QCOMPARE(*held.bytes, QByteArray("room older"));

    QVERIFY(!StoreImage::Open(m_dir.filePath("missing"), 0, StoreImage::Pages::Entered, AtomicFile::MissingFile::Fail,
                              &error));
    QVERIFY(!error.isEmpty());
    const std::optional<StoreImage> empty = StoreImage::Open(m_dir.filePath("missing"), 0, StoreImage::Pages::Entered,
                                                             AtomicFile::MissingFile::ReadEmpty, &error);
    QVERIFY(empty && empty->Bytes().isEmpty() && !QFile::exists(m_dir.filePath("missing")));
}

// Another program cuts data.dat short in place (a backup copied over it) while the store and a
// reader outside the program hold it mapped: what was cut reads as zeros instead of ending the
// program, and the store reads the file again.
void TestMessageStore::fileCutShortInPlace_data() {
    QTest::addColumn<int>("kept"); // of 300 messages, the newest
    QTest::newRow("emptied") << 0;
    QTest::newRow("one left") << 1;
    QTest::newRow("half left") << 150;
}

void TestMessageStore::fileCutShortInPlace() {
    QFETCH(int, kept);
    QList<Fixture> messages;
    for (int i = 300; i >= 1; --i)
        messages.append({"2004-03-15 07:00:00", 1, i, "a", "a message that fills pages " + QByteArray::number(i)});
    const QByteArray stored = Store(messages);
    QVERIFY(TestSupport::WriteFile(m_path, stored));
    MessageStore store(m_path);
    QCOMPARE(store.ReloadToday(kAllShown).counter, 300);
    const AtomicFile::ReadResult held = store.SharedImage();
    const AtomicFile::ReadResult outside = StoreJournal::ReadStoreImage(m_path, StoreJournal::Access::Mapped);
    QCOMPARE(*outside.bytes, stored);

    const QByteArray left = Store(messages.first(kept));
    QVERIFY(TestSupport::WriteFile(m_path, left)); // truncates, then writes
    for (const AtomicFile::ReadResult* read : {&held, &outside}) {
        const QByteArrayView bytes = *read->bytes;
        QCOMPARE(bytes.size(), stored.size());
        QCOMPARE(bytes.first(left.size()), left);
        QCOMPARE(bytes.sliced(left.size()), QByteArray(stored.size() - left.size(), '\0'));
    }
    QCOMPARE(store.ReloadToday(kAllShown).counter, kept > 0 ? 300 : 0);
    QCOMPARE(store.StoredImage(), left);
}

QTEST_GUILESS_MAIN(TestMessageStore)
#include "tst_messagestore.moc"
