// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AtomicFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/MemoryRelease.h"
#include "base/NegatedFile.h"
#include "base/QtTranslation.h"
#include "base/TextHelpers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <thread>

class TestBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskPhoneNumbers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("masked");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("five digits stay") << QByteArray("a12345b") << QByteArray("a12345b");
        QTest::newRow("six digits") << QByteArray("a123456b") << QByteArray("a******b");
        QTest::newRow("run ends the text") << QByteArray("Hello 13812345678") << QByteArray("Hello ***********");
        QTest::newRow("dash and underscore") << QByteArray("tel 010-12345678.") << QByteArray("tel ************.");
        QTest::newRow("underscore run") << QByteArray("__-_-_") << QByteArray("******");
        QTest::newRow("two runs") << QByteArray("123456 12 1234567") << QByteArray("****** 12 *******");
        QTest::newRow("time digits split") << QByteArray("2004:0315") << QByteArray("2004:0315");
        QTest::newRow("gbk around") << QByteArray("\xc1\xaa\xcf\xb5"
                                                  "0531-8888888\xb3\xb5")
                                    << QByteArray("\xc1\xaa\xcf\xb5"
                                                  "************\xb3\xb5");
    }
    void maskPhoneNumbers() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, masked);
        QCOMPARE(MaskPhoneNumbers(text), masked);
    }

    void clockText_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("padding") << QDateTime(QDate(2004, 3, 5), QTime(8, 5, 9))
                                 << QStringLiteral("2004年03月05日 星期五 08:05:09");
        QTest::newRow("sunday") << QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59))
                                << QStringLiteral("2026年12月13日 星期日 23:59:59");
        QTest::newRow("monday midnight") << QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0))
                                         << QStringLiteral("2026年12月14日 星期一 00:00:00");
        QTest::newRow("saturday") << QDateTime(QDate(2000, 1, 1), QTime(12, 30, 0))
                                  << QStringLiteral("2000年01月01日 星期六 12:30:00");
    }
    void clockText() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(ClockText(time), text);
    }

    void padding() {
        QCOMPARE(PaddedNumber(7, 4), QByteArray("0007"));
        QCOMPARE(PaddedNumber(12345, 4), QByteArray("12345"));
        QCOMPARE(PaddedRight("abc", 9), QByteArray("abc      "));
        QCOMPARE(PaddedRight("0123456789ab", 9), QByteArray("0123456789ab"));
    }

    void gbk() {
        QCOMPARE(Gbk::FromUnicode(u"宋体").toHex(), QByteArray("cbcecce5"));
        QCOMPARE(Gbk::ToUnicode(QByteArray::fromHex("cbcecce5")), QStringLiteral("宋体"));
        // Each call stands alone: a character cut at the end of one text, or one GBK cannot
        // hold, leaves nothing behind for the next.
        QVERIFY(Gbk::ToUnicode(QByteArray::fromHex("cbcecc")).startsWith(QStringLiteral("宋")));
        QVERIFY(!Gbk::ToUnicode(QByteArray::fromHex("e5cbce")).startsWith(QStringLiteral("体")));
        QCOMPARE(Gbk::ToUnicode(QByteArray::fromHex("cbcecce5")), QStringLiteral("宋体"));
        QCOMPARE(Gbk::FromUnicodeExactly(u"宋\U0001F600"), std::nullopt);
        QCOMPARE(Gbk::FromUnicodeExactly(u"宋体"), QByteArray::fromHex("cbcecce5"));
        QCOMPARE(Gbk::FromUnicode(u"\U0001F600"), QByteArray("?"));
        QCOMPARE(Gbk::FromUnicode(u"宋体").toHex(), QByteArray("cbcecce5"));
    }

    void negation() {
        // 0x00 and 0x80 stay; LF becomes F6, CR F3, '1' CF, '0' D0.
        QCOMPARE(NegatedFile::Negate(TestSupport::Hex("00 80 0a 0d 31 30 ff")),
                 TestSupport::Hex("00 80 f6 f3 cf d0 01"));
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QCOMPARE(NegatedFile::Negate(NegatedFile::Negate(all)), all);
    }

    void negatedFileRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.dat");
        const auto missing = NegatedFile::Read(path);
        QVERIFY(missing.ok());
        QVERIFY(missing.bytes->isEmpty());
        QVERIFY(QFile::exists(path)); // created empty, as readers of these files do
        QVERIFY(NegatedFile::Write(path, "\nab1\r\r"));
        QCOMPARE(TestSupport::ReadFile(path), TestSupport::Hex("f6 9f 9e cf f3 f3"));
        QCOMPARE(*NegatedFile::Read(path).bytes, QByteArray("\nab1\r\r"));
    }

    void failedRewriteKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.dat");
        QVERIFY(AtomicFile::Write(path, "old"));
        // A file-size limit makes the rewrite fail half-way, whatever the user's rights.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &tiny);
        QString error;
        const bool written = AtomicFile::Write(path, "new contents", &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestSupport::ReadFile(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.dat"});
    }

    void dataDirectory() {
        QTemporaryDir dir;
        const QString deep = dir.filePath(QString(200, QLatin1Char('d')) + "/" + QString(200, QLatin1Char('e')));
        qputenv("PELORIN_DATA_DIR", dir.path().toUtf8());
        DataDirectory::SetOverride({});
        QCOMPARE(DataDirectory::FilePath("config.ini"), dir.filePath("config.ini"));
        DataDirectory::SetOverride(deep); // the option wins over the environment; no length limit
        QCOMPARE(DataDirectory::FilePath("data.dat"), deep + "/data.dat");
        QVERIFY(QDir(deep).exists());
        DataDirectory::SetOverride({});
        qunsetenv("PELORIN_DATA_DIR");
    }

    // Qt's own texts follow the locale where Qt has a translation for it, else they are Chinese.
    void qtTranslation_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << "qtbase_zh_CN.qm";
        QTest::newRow("traditional Chinese") << QLocale(QLocale::Chinese, QLocale::Taiwan) << "qtbase_zh_TW.qm";
        QTest::newRow("language only") << QLocale(QLocale::German, QLocale::Austria) << "qtbase_de.qm";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "qtbase_en.qm";
        QTest::newRow("C locale") << QLocale::c() << "qtbase_zh_CN.qm";
        QTest::newRow("no translation installed") << QLocale(QLocale::Swahili, QLocale::Kenya) << "qtbase_zh_CN.qm";
    }
    void qtTranslation() {
        QFETCH(QLocale, locale);
        QFETCH(QString, file);
        const QString loaded = QtTranslation::Install(*QCoreApplication::instance(), locale);
        QCOMPARE(QFileInfo(loaded).fileName(), file);
        QCOMPARE(QFileInfo(loaded).absolutePath(), QDir(QtTranslation::Folder()).absolutePath());
    }

    void qtTranslationMissing() {
        QTemporaryDir empty;
        QVERIFY(QtTranslation::Install(*QCoreApplication::instance(), QLocale::c(), empty.path()).isEmpty());
    }

    // What a worker thread freed below a block still in use stays with the process until its
    // pages are handed back: as after a search whose result was as large as the store.
    void freedPagesGoBack() {
#ifndef __GLIBC__
        QSKIP("the C library's allocator is not glibc's");
#else
        constexpr qsizetype kBlock = 64 * 1024; // below the size the allocator maps on its own
        const qint64 start = AnonymousKib();
        if (start < 0)
            QSKIP("the process's anonymous memory cannot be read from /proc/self/status");
        QByteArray pin;
        std::thread worker([&pin] {
            QList<QByteArray> blocks;
            for (int i = 0; i < 512; ++i)
                blocks.append(QByteArray(kBlock, '\1'));
            pin = QByteArray(kBlock, '\1'); // above them: no freed piece is that large
        });
        worker.join();
        MemoryRelease::ReturnFreedPages();
        const qint64 end = AnonymousKib();
        QVERIFY2(end >= 0, "the anonymous memory could be read before but not after");
        QVERIFY2(end - start < 8 * 1024, qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(start).arg(end)));
#endif
    }

    // A large block goes back to the system when it is freed, also after a larger one freed
    // before would have made the allocator keep blocks of its size.
    void largeBlocksGoBackWhenFreed() {
#ifndef __GLIBC__
        QSKIP("the C library's allocator is not glibc's");
#else
        MemoryRelease::ReturnLargeBlocksWhenFreed();
        const qint64 start = AnonymousKib();
        if (start < 0)
            QSKIP("the process's anonymous memory cannot be read from /proc/self/status");
        qint64 end = 0;
        QList<QByteArray> pins;
        std::thread worker([&] {
            for (const qsizetype size : {16 << 20, 8 << 20}) {
                QByteArray block(size, '\1');
                pins.append(QByteArray(64 * 1024, '\1')); // above it
            }
            end = AnonymousKib();
        });
        worker.join();
        QVERIFY2(end >= 0, "the anonymous memory could be read before but not after");
        QVERIFY2(end - start < 4 * 1024, qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(start).arg(end)));
#endif
    }

private:
    static qint64 AnonymousKib() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("RssAnon:"))
                return line.mid(8).trimmed().split(' ').first().toLongLong();
        return -1;
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
