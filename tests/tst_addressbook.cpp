// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressbook/AddressBook.h"
#include "base/NegatedFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::Hex;

namespace {
const QByteArray kMale = "\xc4\xd0"; // 男

AddressBook::Contact Named(const QByteArray& name, const QByteArray& sex = kMale) {
    AddressBook::Contact contact;
    contact[0] = name;
    contact[1] = sex;
    return contact;
}

QList<QByteArray> Names(const AddressBook& book) {
    QList<QByteArray> names;
    for (int number = 1; number <= book.Count(); ++number)
        names << book.Fields(number)[0];
    return names;
}
} // namespace

class TestAddressBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedBytesAreExact_data() {
        QTest::addColumn<AddressBook::Contact>("contact");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("ab, male") << Named("ab") << Hex("9F 9E F3 3C 30 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F6");
        QTest::newRow("all empty") << AddressBook::Contact() << Hex("F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F6");
        // Line breaks typed into a field never reach the file: they would split the record.
        QTest::newRow("line breaks dropped")
            << Named("a\r\nb") << Hex("9F 9E F3 3C 30 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F6");
    }
    void storedBytesAreExact() {
        QFETCH(AddressBook::Contact, contact);
        QFETCH(QByteArray, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath("addresslist.dat");
        AddressBook book;
        book.Add(contact);
        QVERIFY(book.Write(path));
        QCOMPARE(TestSupport::ReadFile(path), stored);

        AddressBook read;
        QVERIFY(read.Read(path));
        QCOMPARE(read.Count(), 1);
        AddressBook::Contact expected = contact;
        for (QByteArray& field : expected)
            field.removeIf([](char c) { return c == '\r' || c == '\n'; });
        QCOMPARE(read.Fields(1), expected);
    }

    void missingFileIsCreatedEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath("addresslist.dat");
        AddressBook book;
        QVERIFY(book.Read(path));
        QCOMPARE(book.Count(), 0);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void unreadableFileFails() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("addresslist.dat"));
        AddressBook book;
        QString error;
        QVERIFY(!book.Read(dir.filePath("addresslist.dat"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!book.Write(dir.filePath("addresslist.dat"), &error));
    }

    void match_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<bool>("matches");
        const QByteArray remarks = QByteArray(11, '\r').prepend("Zhang") + "likes ab";
        QTest::newRow("capitals find small letters") << remarks << QByteArray("AB") << true;
        QTest::newRow("small letters find capitals") << remarks << QByteArray("zhang") << true;
        QTest::newRow("not there") << remarks << QByteArray("abc") << false;
        QTest::newRow("the whole record") << QByteArray("ab") << QByteArray("AB") << true;
        QTest::newRow("longer than the record") << QByteArray("ab") << QByteArray("abc") << false;
        QTest::newRow("at the very end") << QByteArray("xyzab") << QByteArray("ab") << true;
        // 男女: a run may begin on the second byte of 男.
        QTest::newRow("from a second byte") << QByteArray("\xc4\xd0\xc5\xae") << QByteArray("\xd0\xc5") << true;
        QTest::newRow("double-byte character") << QByteArray("x\xc4\xd0y") << QByteArray("\xc4\xd0") << true;
        // A second byte that looks like an ASCII letter belongs to its character: no case folding.
        QTest::newRow("trail byte keeps its case") << QByteArray("\x81\x41") << QByteArray("\x81\x61") << false;
        QTest::newRow("trail byte itself") << QByteArray("\x81\x41") << QByteArray("\x81\x41") << true;
        QTest::newRow("lead byte is not a letter") << QByteArray("\xc4\xd0") << QByteArray("\xe4\xd0") << false;
        QTest::newRow("across a field end") << QByteArray("a\rb") << QByteArray("a\rB") << true;
    }
    void match() {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, filter);
        QFETCH(bool, matches);
        QCOMPARE(AddressBook::Match(record, filter), matches);
    }

    void findKeepsFileOrder() {
        AddressBook book;
        for (const char* name : {"Anna", "bob", "Hannah", "carl"})
            book.Add(Named(name));
        QCOMPARE(book.Find("AN"), (QList<int>{1, 3}));
        QCOMPARE(book.Find(""), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(book.Find(QByteArray(200, 'a')), QList<int>());
        // The LF is not part of what is searched.
        QCOMPARE(book.Find("\n"), QList<int>());
    }

    void changesKeepOtherRecordsByteForByte() {
        // The second record is not one this program would write; it must survive as it is.
        const QByteArray odd = "odd\rfields\n";
        AddressBook book(AddressBook::EncodeRecord(Named("one")) + odd + AddressBook::EncodeRecord(Named("three")));
        QCOMPARE(book.Count(), 3);
        QVERIFY(book.Change(3, Named("drei")));
        QVERIFY(book.Image().startsWith(AddressBook::EncodeRecord(Named("one")) + odd));
        QVERIFY(book.Remove(1));
        QCOMPARE(book.Image(), odd + AddressBook::EncodeRecord(Named("drei")));
        book.Add(Named("four"));
        QCOMPARE(Names(book), (QList<QByteArray>{"odd", "drei", "four"}));
        QVERIFY(!book.Change(4, Named("x")));
        QVERIFY(!book.Remove(0));
        QVERIFY(!book.Remove(4));
        QCOMPARE(book.Count(), 3);
    }

    void damagedImages_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QByteArray>("lastSex");
        QTest::newRow("last record without LF")
            << QByteArray("a\rM\rx\nb\rF") << QList<QByteArray>{"a", "b"} << QByteArray("F");
        QTest::newRow("fewer fields") << QByteArray("a\n") << QList<QByteArray>{"a"} << QByteArray();
        QTest::newRow("only an LF") << QByteArray("\n") << QList<QByteArray>{""} << QByteArray();
        QTest::newRow("more fields") << (QByteArray("n\rs") + QByteArray(12, '\r') + "extra\n")
                                     << QList<QByteArray>{"n"} << QByteArray("s");
        QTest::newRow("a lone CR") << QByteArray("\r") << QList<QByteArray>{""} << QByteArray();
    }
    void damagedImages() {
        QFETCH(QByteArray, image);
        QFETCH(QList<QByteArray>, names);
        QFETCH(QByteArray, lastSex);
        AddressBook book(image);
        QCOMPARE(Names(book), names);
        QCOMPARE(book.Fields(book.Count())[1], lastSex);
        for (int number = 1; number <= book.Count(); ++number)
            QVERIFY(book.RecordText(number).size() <= image.size());
        // A new contact after a record that lacked its LF stays a record of its own.
        book.Add(Named("new"));
        QCOMPARE(book.Count(), names.size() + 1);
        QCOMPARE(book.Fields(book.Count())[0], QByteArray("new"));
        QVERIFY(book.Image().startsWith(image));
    }
};

QTEST_APPLESS_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
