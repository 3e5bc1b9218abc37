// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"
#include "support/CsvReader.h"
#include "support/DamagedStores.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray Record(int mailbox, qint64 number, const char16_t* label, const char16_t* text, int day) {
    return MessageStoreFormat::EncodeRecord(mailbox, false, number, Gbk::FromUnicode(label), Gbk::FromUnicode(text),
                                            QDateTime(QDate(2004, 3, day), QTime(8, 30, 5)));
}

struct Outcome {
    int status = -1;
    QByteArray out, err;
};

Outcome RunSearch(const QStringList& arguments) {
    QProcess process;
    // The command-line query must not need a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PELORIN_DATA_DIR"), QStringLiteral("/nonexistent/pelorin-search-test"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PELORIN_SEARCH_EXE), arguments);
    if (!process.waitForFinished(60'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace

class TestSearchCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString data = m_dir.filePath(QStringLiteral("data.dat"));
        QVERIFY(TestSupport::WriteFile(data, Record(3, 2, u"货运信息", u"杭州到上海 电话0571-88886666", 15) +
                                                 Record(1, 1, u"ABC", u"plain text", 5)));
        // The newest message is still in the journal only; the search must see it.
        QVERIFY(TestSupport::WriteFile(StoreJournal::PathFor(data),
                                       StoreJournal::EncodeEntry(Record(3, 3, u"三号", u"latest on the fifth", 5))));
    }

    void results_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        const QString entry2 =
            QStringLiteral("0002  货运信息 杭州到上海 电话0571-88886666 2004年03月15日08:30:05\r\n\r\n");
        const QString entry3 = QStringLiteral("0003  三号     latest on the fifth 2004年03月05日08:30:05\r\n\r\n");
        QTest::newRow("mailbox 3") << QStringList{"--print", "--mailbox", "3"}
                                   << QStringLiteral("共搜索到2条信息。\r\n") + entry3 + entry2;
        QTest::newRow("masked") << QStringList{"--print", "--masked", "--text", "上海"}
                                << QStringLiteral("共搜索到1条信息。\r\n0002  货运信息 杭州到上海 电话************* "
                                                  "2004年03月15日08:30:05\r\n\r\n");
        QTest::newRow("nothing found") << QStringList{"--print", "--day", "5"}
                                       << QStringLiteral("共搜索到0条信息。\r\n");
        QTest::newRow("count all") << QStringList{"--count"} << QStringLiteral("3\n");
        QTest::newRow("count day 05") << QStringList{"--count", "--day", "05"} << QStringLiteral("2\n");
        QTest::newRow("count three conditions")
            << QStringList{"--count", "--mailbox", "3", "--day", "05", "--text", "fifth"} << QStringLiteral("1\n");
        QTest::newRow("from a day") << QStringList{"--count", "--from", "2004-03-06"} << QStringLiteral("1\n");
        QTest::newRow("to a day, all of it") << QStringList{"--count", "--to", "2004-03-05"} << QStringLiteral("2\n");
        QTest::newRow("to a minute, all of it")
            << QStringList{"--count", "--to", "2004-03-05 08:30"} << QStringLiteral("2\n");
        QTest::newRow("from the next minute")
            << QStringList{"--count", "--from", "2004-03-05 08:31"} << QStringLiteral("1\n");
        QTest::newRow("print in a range") << QStringList{"--print", "--from", "2004-03-10", "--to", "2004-03-20"}
                                          << QStringLiteral("共搜索到1条信息。\r\n") + entry2;
        QTest::newRow("label's first eight bytes") << QStringList{"--count", "--text", "货运"} << QStringLiteral("0\n");
    }
    void results() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        const Outcome outcome = RunSearch(QStringList{"--data-dir", m_dir.path()} + arguments);
        QCOMPARE(outcome.err, QByteArray());
        QCOMPARE(outcome.status, 0);
        QCOMPARE(QString::fromUtf8(outcome.out), output);
    }

    // A generated store over several days: --csv with mailbox, text and a time range gives exactly
    // the matching messages, one row each, newest first.
    void csvOfAGeneratedStore() {
        QTemporaryDir dir;
        QRandomGenerator random(16);
        const QList<QByteArray> words = {"杭州", "上海", "a,b", "say \"hi\"", "0571-88886666", " "};
        QByteArray stored;
        QList<QStringList> expected;
        QDateTime time(QDate(2024, 3, 2), QTime(1, 0));
        const QDateTime from(QDate(2024, 2, 28), QTime(23, 30)), to(QDate(2024, 3, 1), QTime(0, 15, 59));
        for (int number = 400; number > 0; --number) {
            const int mailbox = random.bounded(1, 8);
            QString text;
            for (int i = random.bounded(1, 5); i > 0; --i)
                text += QString::fromUtf8(words[random.bounded(words.size())]);
            stored += MessageStoreFormat::EncodeRecord(mailbox, false, number, "ABC", Gbk::FromUnicode(text), time);
            if (mailbox == 3 && text.contains(u"上海") && time >= from && time <= to)
                expected.append({QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')), "3", "ABC", text,
                                 time.toString(Qt::ISODate), "0"});
            time = time.addSecs(-random.bounded(60, 1800));
        }
        QVERIFY(expected.size() > 3);
        QVERIFY(TestSupport::WriteFile(dir.filePath(QStringLiteral("data.dat")), stored));

        const Outcome outcome = RunSearch({"--data-dir", dir.path(), "--csv", "--mailbox", "3", "--text", "上海",
                                           "--from", "2024-02-28 23:30", "--to", "2024-03-01 00:15"});
        QCOMPARE(outcome.err, QByteArray());
        QCOMPARE(outcome.status, 0);
        QVERIFY(outcome.out.startsWith("\xEF\xBB\xBF"));
        QList<QStringList> rows = TestSupport::ReadCsv(QString::fromUtf8(outcome.out.mid(3)));
        QVERIFY(!rows.isEmpty());
        rows.removeFirst(); // the header
        QCOMPARE(rows, expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.dat"}); // nothing written
    }

    // A store whose records hold a start byte inside: --print and --csv list the records a walk
    // finds, never a row that begins inside one.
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
        QTemporaryDir dir;
        QVERIFY(TestSupport::WriteFile(dir.filePath(QStringLiteral("data.dat")), stored));
        const QStringList conditions = {"--data-dir", dir.path(),
                                        "--text",     QString::fromLatin1(characters),
                                        "--mailbox",  mailbox ? QString::number(mailbox) : QStringLiteral("all")};

        const Outcome print = RunSearch(QStringList{"--print"} + conditions);
        QCOMPARE(print.status, 0);
        QVERIFY2(print.out.startsWith(QStringLiteral("共搜索到%1条信息。").arg(rows.size()).toUtf8()), print.out);
        const Outcome csv = RunSearch(QStringList{"--csv"} + conditions);
        QCOMPARE(csv.status, 0);
        QList<QStringList> lines = TestSupport::ReadCsv(QString::fromUtf8(csv.out.mid(3)));
        QVERIFY(!lines.isEmpty());
        lines.removeFirst(); // the header
        QCOMPARE(lines.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY2(lines[i][3].contains(QString::fromLatin1(rows[i])), qPrintable(lines[i].join(',')));
            QVERIFY2(print.out.contains(rows[i]), print.out);
        }
    }

    // A store that is not there is an empty one, and nothing is created for it.
    void missingStore() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("not/there"));
        const Outcome outcome = RunSearch({"--data-dir", missing, "--print"});
        QCOMPARE(outcome.status, 0);
        QCOMPARE(QString::fromUtf8(outcome.out), QStringLiteral("共搜索到0条信息。\r\n"));
        QVERIFY(QDir(dir.path()).isEmpty());
        const Outcome empty = RunSearch({"--data-dir", dir.path(), "--count"});
        QCOMPARE(empty.out, QByteArray("0\n"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void unreadableStore() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.dat")));
        const Outcome outcome = RunSearch({"--data-dir", dir.path(), "--count"});
        QCOMPARE(outcome.status, 1);
        QVERIFY(outcome.out.isEmpty());
        QVERIFY2(outcome.err.contains("data.dat"), outcome.err);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no mode") << QStringList{"--mailbox", "3"} << QByteArray("one of --print, --count and --csv");
        QTest::newRow("two modes") << QStringList{"--print", "--count"} << QByteArray("one of --print");
        QTest::newRow("csv and print") << QStringList{"--csv", "--print"} << QByteArray("one of --print");
        QTest::newRow("from without a date") << QStringList{"--csv", "--from", "15:00"} << QByteArray("--from");
        QTest::newRow("to with seconds") << QStringList{"--count", "--to", "2004-03-05 08:30:05"} << QByteArray("--to");
        QTest::newRow("no such day") << QStringList{"--count", "--from", "2004-02-30"} << QByteArray("--from");
        QTest::newRow("unknown option") << QStringList{"--print", "--colour"} << QByteArray("colour");
        QTest::newRow("stray word") << QStringList{"--print", "data"} << QByteArray("data");
        QTest::newRow("mailbox 8") << QStringList{"--count", "--mailbox", "8"} << QByteArray("--mailbox");
        QTest::newRow("mailbox word") << QStringList{"--count", "--mailbox", "three"} << QByteArray("--mailbox");
        QTest::newRow("long day") << QStringList{"--count", "--day", "105"} << QByteArray("--day");
        QTest::newRow("text outside GBK") << QStringList{"--count", "--text", "😀"} << QByteArray("GBK");
        QTest::newRow("masked count") << QStringList{"--count", "--masked"} << QByteArray("--masked");
        QTest::newRow("value missing") << QStringList{"--count", "--text"} << QByteArray("text");
    }
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Outcome outcome = RunSearch(QStringList{"--data-dir", m_dir.path()} + arguments);
        QCOMPARE(outcome.status, 2);
        QVERIFY(outcome.out.isEmpty());
        QVERIFY2(outcome.err.contains(message), outcome.err);
        QVERIFY2(outcome.err.contains("--print"), "the usage follows the message");
    }

    // Without a query option the program opens its window; with no display to show it on it
    // says so in one line instead of aborting.
    void windowWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("data folder") << QStringList{"--data-dir", "/tmp"};
        QTest::newRow("data folder, one word") << QStringList{"--data-dir=/tmp"};
    }
    void windowWithoutDisplay() {
        QFETCH(QStringList, arguments);
        const Outcome outcome = RunSearch(arguments);
        QCOMPARE(outcome.status, 1);
        QVERIFY(outcome.out.isEmpty());
        QVERIFY2(outcome.err.startsWith("pelorin-search: cannot reach a display"), outcome.err);
        QCOMPARE(outcome.err.count('\n'), 1);
    }

    // In a GBK locale the text comes in GBK and is searched as it is.
    void textInTheLocalesEncoding() {
        QTemporaryDir locales;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {"-i", "zh_CN", "-f", "GBK", locales.filePath(QStringLiteral("zh_CN.GBK"))});
        if (!localedef.waitForFinished(60'000) || localedef.exitCode() != 0)
            QSKIP("no GBK locale can be made here");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOCPATH"), locales.path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.GBK"));
        process.setProcessEnvironment(environment);
        // 上海 in GBK, which no QString argument can carry.
        process.start(QStringLiteral("/bin/sh"), {"-c",
                                                  "exec \"$0\" --data-dir \"$1\" --count --text \"$(printf "
                                                  "'\\311\\317\\272\\243')\"",
                                                  QStringLiteral(PELORIN_SEARCH_EXE), m_dir.path()});
        QVERIFY(process.waitForFinished(60'000));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.readAllStandardOutput(), QByteArray("1\n"));
    }

    void help() {
        const Outcome outcome = RunSearch({"--help"});
        QCOMPARE(outcome.status, 0);
        QVERIFY(outcome.out.contains("--count"));
        QVERIFY(outcome.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearchCommand)
#include "tst_searchcommand.moc"
