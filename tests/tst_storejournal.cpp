// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"
#include "store/MessageStore.h"
#include "store/StoreJournal.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace MessageStoreFormat;
using TestSupport::ReadFile;

namespace {
const QDateTime kNow(QDate(2004, 3, 15), QTime(8, 30, 5));

QByteArray Record(qint64 number, const char* text = "freight 13812345678") {
    return EncodeRecord(1, false, number, "box", text, kNow.addSecs(number));
}

QByteArray Entries(const QList<qint64>& numbers) {
    QByteArray journal;
    for (qint64 n : numbers)
        journal += StoreJournal::EncodeEntry(Record(n));
    return journal;
}

QByteArray Stored(const QList<qint64>& numbersNewestFirst) {
    QByteArray stored;
    for (qint64 n : numbersNewestFirst)
        stored += Record(n);
    return stored;
}

QList<qint64> Numbers(const QList<QByteArray>& records) {
    QList<qint64> numbers;
    for (const QByteArray& record : records)
        for (const Message& m : Decode(record))
            numbers << m.number.toLongLong();
    return numbers;
}

QList<qint64> StoredNumbers(QByteArrayView stored) {
    QList<qint64> numbers;
    for (const Message& m : Decode(stored))
        numbers << m.number.toLongLong();
    return numbers;
}

constexpr std::array<bool, 7> kAllShown{true, true, true, true, true, true, true};
} // namespace

class TestStoreJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void decode_data();
    void decode();
    void appliedCount_data();
    void appliedCount();
    void baseOfTwoParts_data();
    void baseOfTwoParts();
    void replayThenNumberingContinues();
    void unwritableWhileMessagesArrive();
    void closeThatFailsLeavesTheJournal();
    void dataDatFollowsWithoutBeingAsked();
    void readStoreImage_data();
    void readStoreImage();
    void decodeWithRecovery_data();
    void decodeWithRecovery();
    void recoveryFileIsMergedAtTheNextStart();
    void diskFullWhileMessagesArrive();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_journal;
};

void TestStoreJournal::init() {
    m_path = m_dir.filePath("data.dat");
    m_journal = StoreJournal::PathFor(m_path);
    QFile::remove(m_path);
    QFile::remove(m_journal);
    Clock::SetSourceForTesting([] { return kNow; });
}

void TestStoreJournal::cleanup() {
    Clock::SetSourceForTesting({});
    QDir(m_dir.path()).rmdir("data.dat");
    QDir(m_dir.path()).rmdir("data.journal");
    QFile::remove(StoreJournal::RecoveryPathFor(m_path));
}

void TestStoreJournal::decode_data() {
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<bool>("damaged");

    const QByteArray sound = Entries({1, 2, 3});
    const QByteArray last = StoreJournal::EncodeEntry(Record(3));
    const QByteArray firstTwo = Entries({1, 2});
    QByteArray badCheck = last;
    badCheck[9] = char(badCheck[9] ^ 0x01);
    QByteArray badMiddle = StoreJournal::EncodeEntry(Record(2));
    badMiddle[20] = char(badMiddle[20] ^ 0x40);
    QByteArray hugeLength = last;
    hugeLength[7] = char(0x7F);

    QTest::newRow("sound") << sound << QList<qint64>{1, 2, 3} << false;
    QTest::newRow("empty") << QByteArray() << QList<qint64>{} << false;
    QTest::newRow("torn in the header") << firstTwo + last.first(6) << QList<qint64>{1, 2} << true;
    QTest::newRow("torn in the record") << firstTwo + last.first(last.size() - 1) << QList<qint64>{1, 2} << true;
    QTest::newRow("last check wrong") << firstTwo + badCheck << QList<qint64>{1, 2} << true;
    QTest::newRow("damaged middle entry") << Entries({1}) + badMiddle + last << QList<qint64>{1, 3} << true;
    QTest::newRow("length beyond any record") << firstTwo + hugeLength << QList<qint64>{1, 2} << true;
    QTest::newRow("junk before and between")
        << "junk" + Entries({1}) + "\x50\x4A" + last << QList<qint64>{1, 3} << true;
    QTest::newRow("an entry written twice") << firstTwo + Entries({2, 3}) << QList<qint64>{1, 2, 3} << false;
    QTest::newRow("sound check over no record")
        << firstTwo + StoreJournal::EncodeEntry("not a record") << QList<qint64>{1, 2} << true;
    QTest::newRow("base first") << StoreJournal::EncodeBase({123, 456}) + sound << QList<qint64>{1, 2, 3} << false;
    QTest::newRow("sound check over a record and more")
        << firstTwo + StoreJournal::EncodeEntry(Record(3) + "x") << QList<qint64>{1, 2} << true;
    QTest::newRow("sound check over more and a record")
        << firstTwo + StoreJournal::EncodeEntry("x" + Record(3)) << QList<qint64>{1, 2} << true;
    QTest::newRow("sound check over two records")
        << Entries({1}) + StoreJournal::EncodeEntry(Record(2) + Record(3)) << QList<qint64>{1} << true;
    // A header whose length reaches over the entries behind it: they are read all the same.
    QByteArray over = last.first(12);
    over[4] = char(0);
    over[5] = char(1); // 256 bytes
    over[6] = char(0);
    over[7] = char(0);
    QTest::newRow("a damaged header over later entries") << over + sound << QList<qint64>{1, 2, 3} << true;
    QTest::newRow("a run of damaged headers")
        << over.repeated(2000) + Entries({1}) + over.repeated(2000) + Entries({2}) << QList<qint64>{1, 2} << true;
}

void TestStoreJournal::decode() {
    QFETCH(QByteArray, journal);
    QFETCH(QList<qint64>, numbers);
    QFETCH(bool, damaged);
    const StoreJournal::Entries entries = StoreJournal::Decode(journal);
    QCOMPARE(Numbers(entries.records), numbers);
    QCOMPARE(entries.damagedBytes > 0, damaged);
}

void TestStoreJournal::appliedCount_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<qint64>>("journaled");
    QTest::addColumn<bool>("withBase");
    QTest::addColumn<int>("applied");

    const QByteArray old = Stored({2, 1});
    QTest::newRow("killed before the rewrite") << old << QList<qint64>{3, 4} << false << 0;
    QTest::newRow("killed between rewrite and emptying") << Stored({4, 3, 2, 1}) << QList<qint64>{3, 4} << false << 2;
    QTest::newRow("journal not emptied, more came") << Stored({4, 3, 2, 1}) << QList<qint64>{3, 4, 5, 6} << false << 2;
    QTest::newRow("empty store") << QByteArray() << QList<qint64>{1} << false << 0;
    QTest::newRow("front only looks alike") << Stored({4, 9, 1}) << QList<qint64>{3, 4} << false << 0;
    // data.dat as the journal began: nothing is in it, even when its newest record happens to
    // be one of the journal's.
    QTest::newRow("base still matches") << Stored({4, 3}) << QList<qint64>{3, 4} << true << 0;
}

void TestStoreJournal::appliedCount() {
    QFETCH(QByteArray, stored);
    QFETCH(QList<qint64>, journaled);
    QFETCH(bool, withBase);
    QFETCH(int, applied);
    QList<QByteArray> records;
    for (qint64 n : journaled)
        records << Record(n);
    const std::optional<StoreJournal::Base> base =
        withBase ? std::optional(StoreJournal::BaseOf(stored)) : std::nullopt;
    QCOMPARE(StoreJournal::AppliedCount(stored, records, base), applied);
    // Applying gives each record once, newest first, in front of what was there.
    const QByteArray image = StoreJournal::Apply(stored, records, base);
    QVERIFY(image.endsWith(stored));
    QCOMPARE(image.size() - stored.size(), [&] {
        qsizetype size = 0;
        for (qsizetype i = applied; i < records.size(); ++i)
            size += records[i].size();
        return size;
    }());
}

// A start after a crash replays the journal, torn tail and all, before anything reads data.dat.
void TestStoreJournal::replayThenNumberingContinues() {
    QVERIFY(TestSupport::WriteFile(m_path, Stored({2, 1})));
    const QByteArray last = StoreJournal::EncodeEntry(Record(5));
    QVERIFY(TestSupport::WriteFile(m_journal, StoreJournal::EncodeBase(StoreJournal::BaseOf(Stored({2, 1}))) +
                                                  Entries({3, 4}) + last.first(last.size() - 4)));
    MessageStore store(m_path);
    QVERIFY(store.PurgeOldMessages(30));
    QCOMPARE(StoredNumbers(ReadFile(m_path)), (QList<qint64>{4, 3, 2, 1}));
    QCOMPARE(QFileInfo(m_journal).size(), 0);
    const MessageStore::TodayMessages today = store.ReloadToday(kAllShown);
    QCOMPARE(today.counter, 4);
    store.StoreRecord(1, "box", "next", *today.counter + 1, false);
    QVERIFY(store.Flush());
    QCOMPARE(StoredNumbers(ReadFile(m_path)), (QList<qint64>{5, 4, 3, 2, 1}));
    QCOMPARE(StoredNumbers(store.StoredImage()), (QList<qint64>{5, 4, 3, 2, 1}));
}

// Neither data.dat nor the journal can be written for a while: the messages wait in memory, the
// failure is told, and everything reaches data.dat once it can be written again.
void TestStoreJournal::unwritableWhileMessagesArrive() {
    QVERIFY(TestSupport::WriteFile(m_path, Stored({1})));
    MessageStore store(m_path);
    QVERIFY(store.PurgeOldMessages(30));
    int told = 0;
    connect(&store, &MessageStore::StateChanged, this, [&] { ++told; });
    store.StoreRecord(1, "box", "two", 2, false);
    QVERIFY(store.Flush());

    const QString aside = m_dir.filePath("aside.dat");
    QVERIFY(QFile::rename(m_path, aside));
    QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
    QVERIFY(QFile::remove(m_journal));
    QVERIFY(QDir(m_dir.path()).mkdir("data.journal"));
    for (qint64 n = 3; n <= 6; ++n)
        store.StoreRecord(1, "box", "while failing", n, false);
    QTRY_VERIFY(store.WriteFailing());
    QVERIFY(!store.LastError().isEmpty());
    QCOMPARE(StoredNumbers(store.StoredImage()), (QList<qint64>{6, 5, 4, 3, 2, 1}));
    QVERIFY(!store.Flush());
    QCOMPARE(store.PendingCount(), 4);
    QTRY_VERIFY(told >= 1);

    QVERIFY(QDir(m_dir.path()).rmdir("data.dat"));
    QVERIFY(QDir(m_dir.path()).rmdir("data.journal"));
    QVERIFY(QFile::rename(aside, m_path));
    store.StoreRecord(1, "box", "after", 7, false);
    QVERIFY(store.Flush());
    QVERIFY(!store.WriteFailing());
    QCOMPARE(StoredNumbers(ReadFile(m_path)), (QList<qint64>{7, 6, 5, 4, 3, 2, 1}));
    QTRY_VERIFY(told >= 2); // and the failure is taken back
}

// data.dat cannot take the messages at exit: they stay in the journal, and the next start puts
// them into data.dat.
void TestStoreJournal::closeThatFailsLeavesTheJournal() {
    QVERIFY(TestSupport::WriteFile(m_path, Stored({1})));
    const QString aside = m_dir.filePath("aside.dat");
    {
        MessageStore store(m_path);
        QVERIFY(store.PurgeOldMessages(30));
        QVERIFY(QFile::rename(m_path, aside));
        QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
        store.StoreRecord(1, "box", "two", 2, false);
        store.StoreRecord(1, "box", "three", 3, false);
        QVERIFY(!store.Close());
        QVERIFY(!store.Close()); // trying again changes nothing while it cannot be written
        QCOMPARE(Numbers(StoreJournal::Decode(ReadFile(m_journal)).records), (QList<qint64>{2, 3}));
    }
    QVERIFY(QDir(m_dir.path()).rmdir("data.dat"));
    QVERIFY(QFile::rename(aside, m_path));
    MessageStore store(m_path);
    QCOMPARE(store.ReloadToday(kAllShown).counter, 3);
    QCOMPARE(StoredNumbers(ReadFile(m_path)), (QList<qint64>{3, 2, 1}));
    QVERIFY(store.Close());
}

// data.dat follows a short while after the messages stop, and not again before the rewrite
// interval has passed.
void TestStoreJournal::dataDatFollowsWithoutBeingAsked() {
    StoreWriter::Timing timing;
    timing.quietDelay = std::chrono::milliseconds(20);
    timing.rewriteInterval = std::chrono::seconds(3);
    MessageStore store(m_path, timing);
    QVERIFY(store.PurgeOldMessages(30));
    store.StoreRecord(1, "box", "one", 1, false);
    QTRY_COMPARE(StoredNumbers(ReadFile(m_path)), QList<qint64>{1});
    QTRY_COMPARE(QFileInfo(m_journal).size(), 0);

    store.StoreRecord(1, "box", "two", 2, false);
    QTRY_VERIFY(store.SafeCount() == 2);
    QTest::qWait(200);
    QCOMPARE(StoredNumbers(ReadFile(m_path)), QList<qint64>{1}); // in the journal meanwhile
    QCOMPARE(Numbers(StoreJournal::Decode(ReadFile(m_journal)).records), QList<qint64>{2});
    QTRY_COMPARE_WITH_TIMEOUT(StoredNumbers(ReadFile(m_path)), (QList<qint64>{2, 1}), 10'000);
}

// Other programs read data.dat and the journal together and create nothing; mapped or copied,
// they see the same bytes.
void TestStoreJournal::readStoreImage_data() {
    QTest::addColumn<StoreJournal::Access>("access");
    QTest::newRow("copied") << StoreJournal::Access::Copied;
    QTest::newRow("mapped") << StoreJournal::Access::Mapped;
}
void TestStoreJournal::readStoreImage() {
    QFETCH(StoreJournal::Access, access);
    const AtomicFile::ReadResult none = StoreJournal::ReadStoreImage(m_path, access);
    QVERIFY(none.ok() && none.bytes->isEmpty());
    QVERIFY(!QFile::exists(m_path) && !QFile::exists(m_journal));

    QVERIFY(TestSupport::WriteFile(m_path, QByteArray()));
    QVERIFY(StoreJournal::ReadStoreImage(m_path, access).bytes == QByteArray());

    // A damaged store without a journal is data.dat byte for byte.
    const QByteArray damaged = Stored({2}) + "\xf6\xff\xd0junk" + Stored({1}).chopped(3);
    QVERIFY(TestSupport::WriteFile(m_path, damaged));
    QCOMPARE(*StoreJournal::ReadStoreImage(m_path, access).bytes, damaged);

    QVERIFY(TestSupport::WriteFile(m_path, Stored({2, 1})));
    QVERIFY(TestSupport::WriteFile(m_journal, Entries({2, 3})));
    const QByteArray journalBefore = ReadFile(m_journal);
    const AtomicFile::ReadResult image = StoreJournal::ReadStoreImage(m_path, access);
    QVERIFY(image.ok());
    QCOMPARE(StoredNumbers(*image.bytes), (QList<qint64>{3, 2, 1}));
    QCOMPARE(ReadFile(m_path), Stored({2, 1}));
    QCOMPARE(ReadFile(m_journal), journalBefore);

    QVERIFY(QFile::remove(m_path));
    QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
    QVERIFY(!StoreJournal::ReadStoreImage(m_path, access).ok());
}

void TestStoreJournal::decodeWithRecovery_data() {
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QByteArray>("recovery");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<bool>("withBase");

    const QByteArray base = StoreJournal::EncodeBase({123, 456});
    const QByteArray torn = StoreJournal::EncodeEntry(Record(3)).chopped(5);
    QTest::newRow("journal only") << base + Entries({1, 2}) << QByteArray() << QList<qint64>{1, 2} << true;
    QTest::newRow("recovery repeats the journal and goes on")
        << base + Entries({1, 2}) << Entries({1, 2, 3, 4}) << QList<qint64>{1, 2, 3, 4} << true;
    QTest::newRow("journal could not be written")
        << QByteArray() << base + Entries({1, 2}) << QList<qint64>{1, 2} << true;
    QTest::newRow("torn journal tail") << Entries({1, 2}) + torn << Entries({1, 2, 3}) << QList<qint64>{1, 2, 3}
                                       << false;
    // A base inside the recovery file describes data.dat before the journal's records: not taken.
    QTest::newRow("journal's records come first")
        << Entries({1}) << base + Entries({1, 2}) << QList<qint64>{1, 2} << false;
}

void TestStoreJournal::decodeWithRecovery() {
    QFETCH(QByteArray, journal);
    QFETCH(QByteArray, recovery);
    QFETCH(QList<qint64>, numbers);
    QFETCH(bool, withBase);
    const StoreJournal::Entries entries = StoreJournal::DecodeWithRecovery(journal, recovery);
    QCOMPARE(Numbers(entries.records), numbers);
    QCOMPARE(entries.base.has_value(), withBase);
}

// Neither data.dat nor the journal can take the messages at exit; the user gives up, and the
// recovery file beside data.dat keeps them. The next start puts them into data.dat, in order,
// each once, and removes the file; readers of the store see them meanwhile.
void TestStoreJournal::recoveryFileIsMergedAtTheNextStart() {
    const QString recovery = StoreJournal::RecoveryPathFor(m_path);
    QCOMPARE(QFileInfo(recovery).dir(), QFileInfo(m_path).dir());
    QVERIFY(TestSupport::WriteFile(m_path, Stored({1})));
    const QString aside = m_dir.filePath("aside.dat");
    QByteArray journaled;
    {
        StoreWriter::Timing timing;
        timing.quietDelay = std::chrono::minutes(1); // "two" stays in the journal only
        MessageStore store(m_path, timing);
        QVERIFY(store.PurgeOldMessages(30));
        store.StoreRecord(1, "box", "two", 2, false);
        QTRY_COMPARE(store.SafeCount(), quint64(1));
        journaled = ReadFile(m_journal);
        QVERIFY(QFile::rename(m_path, aside));
        QVERIFY(QDir(m_dir.path()).mkdir("data.dat"));
        QVERIFY(QFile::remove(m_journal));
        QVERIFY(QDir(m_dir.path()).mkdir("data.journal"));
        store.StoreRecord(1, "box", "three", 3, false);
        store.StoreRecord(1, "box", "four", 4, false);
        QVERIFY(!store.Close());
        QVERIFY(store.WriteRecoveryFile());
        QCOMPARE(Numbers(StoreJournal::Decode(ReadFile(recovery)).records), (QList<qint64>{2, 3, 4}));
    }
    QVERIFY(QDir(m_dir.path()).rmdir("data.dat"));
    QVERIFY(QDir(m_dir.path()).rmdir("data.journal"));
    QVERIFY(QFile::rename(aside, m_path));
    // The journal of before the failure comes back beside it: nothing is doubled.
    QVERIFY(TestSupport::WriteFile(m_journal, journaled));

    const AtomicFile::ReadResult seen = StoreJournal::ReadStoreImage(m_path);
    QVERIFY(seen.ok());
    QCOMPARE(StoredNumbers(*seen.bytes), (QList<qint64>{4, 3, 2, 1}));

    MessageStore store(m_path);
    QCOMPARE(store.ReloadToday(kAllShown).counter, 4);
    QCOMPARE(StoredNumbers(ReadFile(m_path)), (QList<qint64>{4, 3, 2, 1}));
    QVERIFY(!QFile::exists(recovery));
    QCOMPARE(QFileInfo(m_journal).size(), 0);
    QVERIFY(store.WriteRecoveryFile()); // nothing pending: nothing written
    QVERIFY(!QFile::exists(recovery));
    QVERIFY(store.Close());
}

// The disk fills up while messages arrive: data.dat cannot be rewritten and the journal takes
// only some of them, its last entry torn. The torn entry is cut off, every message waits in
// memory, and all reach data.dat, in order, once there is room again.
void TestStoreJournal::diskFullWhileMessagesArrive() {
#ifndef Q_OS_LINUX
    QSKIP("the file size limit stands in for a full disk on Linux only");
#else
    QList<qint64> old;
    for (qint64 n = 200; n >= 1; --n)
        old << n;
    QVERIFY(TestSupport::WriteFile(m_path, Stored(old)));
    StoreWriter::Timing timing;
    timing.quietDelay = std::chrono::minutes(1); // data.dat is written when asked to
    timing.retryDelay = std::chrono::milliseconds(20);
    MessageStore store(m_path, timing);
    QVERIFY(store.PurgeOldMessages(30));
    for (qint64 n = 201; n <= 205; ++n)
        store.StoreRecord(1, "box", "before the disk is full", n, false);
    QTRY_COMPARE(store.SafeCount(), quint64(5));

    // Writes beyond the limit fail with EFBIG, as on a full disk: data.dat cannot be rewritten,
    // and the journal takes a few more entries at most.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    full.rlim_cur = rlim_t(QFileInfo(m_journal).size() + 500);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
    for (qint64 n = 206; n <= 240; ++n)
        store.StoreRecord(1, "box", "while the disk is full", n, false);
    const bool flushed = store.Flush();
    const bool failing = store.WriteFailing();
    const int pending = store.PendingCount();
    const StoreJournal::Entries journaled = StoreJournal::Decode(ReadFile(m_journal));
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!flushed);
    QVERIFY(failing);
    QCOMPARE(pending, 40);
    QVERIFY(journaled.records.size() >= 5 && journaled.records.size() < 40);
    QCOMPARE(journaled.damagedBytes, 0);
    QCOMPARE(ReadFile(m_path), Stored(old));

    store.StoreRecord(1, "box", "room again", 241, false);
    QVERIFY(store.Flush());
    QVERIFY(!store.WriteFailing());
    QList<qint64> all;
    for (qint64 n = 241; n >= 1; --n)
        all << n;
    QCOMPARE(StoredNumbers(ReadFile(m_path)), all);
    QCOMPARE(QFileInfo(m_journal).size(), 0);
#endif
}

// The base of a rewrite is taken from the new messages and the old bytes apart: it must be the
// base of the file they make, wherever the 64 KB the check covers ends.
void TestStoreJournal::baseOfTwoParts_data() {
    QTest::addColumn<int>("frontSize");
    QTest::addColumn<int>("restSize");
    const int head = 64 * 1024;
    QTest::newRow("nothing in front") << 0 << 1000;
    QTest::newRow("small front, long rest") << 300 << 2 * head;
    QTest::newRow("front ends where the head does") << head << 500;
    QTest::newRow("front longer than the head") << head + 7 << 500;
    QTest::newRow("both shorter than the head") << 100 << 200;
    QTest::newRow("nothing behind") << 500 << 0;
}

void TestStoreJournal::baseOfTwoParts() {
    QFETCH(int, frontSize);
    QFETCH(int, restSize);
    QByteArray whole(frontSize + restSize, Qt::Uninitialized);
    for (int i = 0; i < whole.size(); ++i)
        whole[i] = char(i * 31 + i / 251);
    const QByteArrayView view = whole;
    QCOMPARE(StoreJournal::BaseOf(view.first(frontSize), view.sliced(frontSize)), StoreJournal::BaseOf(whole));
}

QTEST_GUILESS_MAIN(TestStoreJournal)
#include "tst_storejournal.moc"
