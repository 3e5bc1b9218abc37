// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "messages/AttentionTable.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::Hex;
using Words = QList<AttentionWord>;
Q_DECLARE_METATYPE(AttentionWord)

class TestAttention : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedEntries_data();
    void storedEntries();
    void damagedFiles_data();
    void damagedFiles();
    void entrySpans();
    void load();
    void fileEdits_data();
    void fileEdits();
    void failedWriteIsCarriedByTheNext();
    void check_data();
    void check();
};

void TestAttention::storedEntries_data() {
    QTest::addColumn<AttentionWord>("word");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("standard sound") << AttentionWord{"ab", true, {}} << Hex("F6 9F 9E CF F3 F3");
    QTest::newRow("own sound") << AttentionWord{"ab", true, "C:\\a.wav"}
                               << Hex("F6 9F 9E CF F3 BD C6 A4 9F D2 89 9F 8A F3");
    QTest::newRow("no prompt") << AttentionWord{"ab", false, {}} << Hex("F6 9F 9E D0 F3 F3");
}

void TestAttention::storedEntries() {
    QFETCH(AttentionWord, word);
    QFETCH(QByteArray, stored);
    QCOMPARE(NegatedFile::Negate(AttentionWordFormat::Encode(word)), stored);
    QCOMPARE(AttentionWordFormat::Words(NegatedFile::Negate(stored)), Words{word});
}

void TestAttention::damagedFiles_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<Words>("words");
    QTest::newRow("empty") << QByteArray() << Words{};
    QTest::newRow("junk before the first entry") << QByteArray("xy\r\nab1\r\r") << Words{{"ab", true, {}}};
    QTest::newRow("only the flag byte counts")
        << QByteArray("\nab2\r\r\ncdx\r\r") << Words{{"ab", false, {}}, {"cd", false, {}}};
    QTest::newRow("sound path cut by the end") << QByteArray("\nab1\rC:\\a") << Words{{"ab", true, "C:\\a"}};
    QTest::newRow("no CR after the LF") << QByteArray("\nab1\r\r\ncd1") << Words{{"ab", true, {}}};
    QTest::newRow("CR right after the LF") << QByteArray("\n\r\r\nab1\r\r") << Words{{{}, false, {}}, {"ab", true, {}}};
    QTest::newRow("one-byte word part is the flag") << QByteArray("\n1\r\r") << Words{{{}, true, {}}};
    QTest::newRow("two LFs before the flag's CR") << QByteArray("\nab\ncd1\r\r") << Words{{"cd", true, {}}};
    QTest::newRow("an LF in the sound path begins the next entry")
        << QByteArray("\nab1\rC:\\a\ncd0\r\r") << Words{{"ab", true, "C:\\a"}, {"cd", false, {}}};
    QTest::newRow("LF CR LF") << QByteArray("\n\r\n") << Words{{{}, false, {}}};
}

void TestAttention::damagedFiles() {
    QFETCH(QByteArray, plain);
    QFETCH(Words, words);
    QCOMPARE(AttentionWordFormat::Words(plain), words);
    // Written back, every entry reads as it did: a rewrite of a damaged file changes no word.
    QCOMPARE(AttentionWordFormat::Words(AttentionWordFormat::Encode(words)), words);
    for (const AttentionWordFormat::Entry& entry : AttentionWordFormat::Parse(plain))
        QCOMPARE(AttentionWordFormat::Words(plain.sliced(entry.begin, entry.end - entry.begin)), Words{entry.value});
}

// The word-list dialog edits the file image in place through the entry spans.
void TestAttention::entrySpans() {
    const QByteArray plain = AttentionWordFormat::Encode(Words{{"ab", true, {}}, {"cde", false, "x.wav"}});
    const auto entries = AttentionWordFormat::Parse(plain);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].begin, 0);
    QCOMPARE(entries[0].flagPos, 3);
    QCOMPARE(entries[0].end, 6);
    QCOMPARE(entries[1].begin, 6);
    QCOMPARE(plain[entries[1].flagPos], '0');
    QCOMPARE(entries[1].end, plain.size());
    QCOMPARE(AttentionWordFormat::Parse("\n\r\r").first().flagPos, -1);
}

void TestAttention::load() {
    QTemporaryDir dir;
    const QString path = dir.filePath("attentionword.dat");
    AttentionTable table;
    QVERIFY(table.Load(path));
    QVERIFY(table.Words().isEmpty());
    QVERIFY(QFile::exists(path)); // a missing file is created empty

    const Words words{{Gbk::FromUnicode(u"杭州"), true, "/tmp/a.wav"}, {"ab", false, {}}};
    QVERIFY(NegatedFile::Write(path, AttentionWordFormat::Encode(words)));
    QVERIFY(table.Load(path));
    QCOMPARE(table.Words(), words);

    // A file that cannot be read keeps the table in use.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir("attentionword.dat"));
    QVERIFY(!table.Load(path));
    QCOMPARE(table.Words(), words);
    QCOMPARE(AttentionTable::OpenErrorText(),
             QStringLiteral("无法打开“我的信息”配置文件，请确认没有其它软件在使用它！"));
}

namespace {
enum class Edit { Append, Remove, Prompt, Sound };
using Outcome = AttentionWordFile::Outcome;
} // namespace
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(AttentionWordFile::Outcome)

// The word-list dialog's edits: each rewrites the file, touching only the entry it concerns.
void TestAttention::fileEdits_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("value"); // the sound path, or "1"/"0" for the prompt
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("entry");

    const QByteArray ab = "\nab1\r\r";
    QTest::newRow("append a second ab") << ab << Edit::Append << QByteArray("ab") << QByteArray("1") << ab + ab
                                        << Outcome::Written << 1;
    QTest::newRow("append leaves line breaks out")
        << QByteArray() << Edit::Append << QByteArray("a\r\nb") << QByteArray("1") << ab << Outcome::Written << 0;
    const QByteArray longWord(70000, 'w');
    const QByteArray longPath = "/" + QByteArray(70000, 'p') + ".wav";
    QTest::newRow("remove every ab, others byte for byte")
        << ab + "\ncd0\rx.wav\r" + ab << Edit::Remove << QByteArray("ab") << QByteArray()
        << QByteArray("\ncd0\rx.wav\r") << Outcome::Written << -1;
    QTest::newRow("remove: letter case counts") << QByteArray("\nAb1\r\r") << Edit::Remove << QByteArray("ab")
                                                << QByteArray() << QByteArray("\nAb1\r\r") << Outcome::Written << -1;
    QTest::newRow("remove the last word leaves an empty file")
        << ab << Edit::Remove << QByteArray("ab") << QByteArray() << QByteArray() << Outcome::Written << -1;
    QTest::newRow("prompt of the first ab only")
        << ab + ab << Edit::Prompt << QByteArray("ab") << QByteArray("0") << "\nab0\r\r" + ab << Outcome::Written << 0;
    QTest::newRow("prompt of a later word") << ab + "\ncd1\rx\r" << Edit::Prompt << QByteArray("cd") << QByteArray("0")
                                            << ab + "\ncd0\rx\r" << Outcome::Written << 1;
    QTest::newRow("prompt of a word not in the list")
        << ab << Edit::Prompt << QByteArray("zz") << QByteArray("0") << ab << Outcome::NotFound << -1;
    QTest::newRow("own sound") << ab + "\ncd0\r\r" << Edit::Sound << QByteArray("ab") << QByteArray("C:\\a.wav")
                               << QByteArray("\nab1\rC:\\a.wav\r\ncd0\r\r") << Outcome::Written << 0;
    QTest::newRow("back to the standard sound")
        << QByteArray("\ncd0\rx\r\nab1\rC:\\a.wav\r") << Edit::Sound << QByteArray("ab") << QByteArray()
        << "\ncd0\rx\r" + ab << Outcome::Written << 1;
    QTest::newRow("sound of an entry cut by the end")
        << QByteArray("\nab1\rC:\\a") << Edit::Sound << QByteArray("ab") << QByteArray("y.wav")
        << QByteArray("\nab1\ry.wav\r") << Outcome::Written << 0;
    QTest::newRow("long word and path") << QByteArray() << Edit::Append << longWord << longPath
                                        << "\n" + longWord + "0\r" + longPath + "\r" << Outcome::Written << 0;
}

void TestAttention::fileEdits() {
    QFETCH(QByteArray, before);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("attentionword.dat");
    QVERIFY(NegatedFile::Write(path, before));
    AttentionWordFile file(path);
    QVERIFY(file.Read());
    AttentionWordFile::Change change;
    switch (edit) {
    case Edit::Append:
        change = file.Append({word, value == "1", value == "1" ? QByteArray() : value});
        break;
    case Edit::Remove:
        change = file.RemoveWord(word);
        break;
    case Edit::Prompt:
        change = file.SetPrompt(word, value == "1");
        break;
    case Edit::Sound:
        change = file.SetSound(word, value);
        break;
    }
    QTEST(change.outcome, "outcome");
    QTEST(int(change.entry), "entry");
    QCOMPARE(file.Image(), after);
    QCOMPARE(AtomicFile::ReadAll(path).bytes.value_or("unreadable"), NegatedFile::Negate(after));
}

void TestAttention::failedWriteIsCarriedByTheNext() {
    QTemporaryDir dir;
    const QString path = dir.filePath("attentionword.dat");
    AttentionWordFile file(path);
    QVERIFY(file.Read());
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir("attentionword.dat")); // nothing can replace it now
    QCOMPARE(file.Append({"ab", true, {}}).outcome, Outcome::WriteFailed);
    QCOMPARE(file.Image(), QByteArray("\nab1\r\r"));
    QVERIFY(QDir(dir.path()).rmdir("attentionword.dat"));
    QCOMPARE(file.Append({"cd", false, {}}).outcome, Outcome::Written);
    AttentionTable table;
    QVERIFY(table.Load(path));
    QCOMPARE(table.Words(), (Words{{"ab", true, {}}, {"cd", false, {}}}));
}

void TestAttention::check_data() {
    QTest::addColumn<Words>("words");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("alerted");
    QTest::addColumn<QByteArray>("alertSound");

    const AttentionWord a{"AAA", false, {}};
    const AttentionWord b{"BBB", true, "b.wav"};
    const AttentionWord beep{"AAA", true, {}};
    QTest::newRow("empty table") << Words{} << QByteArray("AAA BBB") << false << false << QByteArray();
    QTest::newRow("no word occurs") << Words{a, b} << QByteArray("AA BB") << false << false << QByteArray();
    QTest::newRow("silent word matches") << Words{a} << QByteArray("xAAAx") << true << false << QByteArray();
    QTest::newRow("silent then prompting word")
        << Words{a, b} << QByteArray("AAA BBB") << true << true << QByteArray("b.wav");
    QTest::newRow("first prompting word alerts")
        << Words{beep, b} << QByteArray("BBB AAA") << true << true << QByteArray();
    QTest::newRow("prompting word absent, silent one present")
        << Words{b, a} << QByteArray("AAA") << true << false << QByteArray();
    QTest::newRow("word longer than the text") << Words{b} << QByteArray("BB") << false << false << QByteArray();
    QTest::newRow("word at the very end") << Words{b} << QByteArray("xxBBB") << true << true << QByteArray("b.wav");
    // 很 = BA DC, 好 = BA C3: the bytes DC BA straddle the two characters.
    QTest::newRow("byte match across characters")
        << Words{{Hex("DC BA"), false, {}}} << Gbk::FromUnicode(u"很好") << true << false << QByteArray();
    QTest::newRow("empty word never matches")
        << Words{{{}, true, {}}} << QByteArray("text") << false << false << QByteArray();
}

void TestAttention::check() {
    QFETCH(Words, words);
    QFETCH(QByteArray, text);
    AttentionTable table;
    table.SetWords(words);
    const AttentionTable::Check check = table.CheckAttentionWords(text);
    QTEST(check.matched, "matched");
    QTEST(check.alerted, "alerted");
    if (check.alerted)
        QTEST(check.alertWord.soundPath, "alertSound");
}

QTEST_GUILESS_MAIN(TestAttention)
#include "tst_attention.moc"
