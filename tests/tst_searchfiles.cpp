// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "search/ResultFontFile.h"
#include "search/SearchHistoryFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}
} // namespace

class TestSearchFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void historyParse_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("two") << QByteArray("\nabc\r\n" + G(u"上海") + "\r") << QList<QByteArray>{"abc", G(u"上海")};
        QTest::newRow("cut by the end") << QByteArray("\nabc\r\nde") << QList<QByteArray>{"abc"};
        QTest::newRow("junk before and between") << QByteArray("xx\nabc\ryy\nde\r") << QList<QByteArray>{"abc", "de"};
        QTest::newRow("cut entry followed by one") << QByteArray("\nab\ncd\r") << QList<QByteArray>{"cd"};
    }
    void historyParse() {
        QFETCH(QByteArray, plain);
        QFETCH(QList<QByteArray>, entries);
        QCOMPARE(SearchHistoryFile::Parse(plain), entries);
    }

    void historyRemember() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataFile::kSearchHistory);
        using R = SearchHistoryFile::RememberResult;
        QCOMPARE(SearchHistoryFile::Remember(path, "abc"), R::Added);
        QCOMPARE(SearchHistoryFile::Remember(path, G(u"上海")), R::Added);
        QCOMPARE(SearchHistoryFile::Remember(path, "abc"), R::Known);
        QCOMPARE(SearchHistoryFile::Remember(path, ""), R::NotStorable);
        QCOMPARE(SearchHistoryFile::Remember(path, "a\rb"), R::NotStorable);
        QCOMPARE(SearchHistoryFile::Remember(path, "a\nb"), R::NotStorable);
        // Every byte negated: LF is F6, CR is F3, 'a' is 9F.
        QCOMPARE(TestSupport::ReadFile(path),
                 TestSupport::Hex("f6 9f 9e 9d f3 f6") + NegatedFile::Negate(G(u"上海")) + TestSupport::Hex("f3"));
        const auto loaded = SearchHistoryFile::Load(path);
        QVERIFY(loaded.entries);
        QCOMPARE(*loaded.entries, (QList<QByteArray>{"abc", G(u"上海")}));
    }

    // A file that cannot be read is never replaced by one holding only the new string.
    void historyUnreadable() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataFile::kSearchHistory);
        QVERIFY(QDir().mkpath(path)); // a folder in its place
        QCOMPARE(SearchHistoryFile::Remember(path, "abc"), SearchHistoryFile::RememberResult::Failed);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(!SearchHistoryFile::Load(path).entries);
    }

    void fontFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataFile::kResultFont);
        QVERIFY(!ResultFontFile::Load(path));
        QVERIFY(!QFile::exists(path)); // a missing file is not created
        const ResultFontFile::ResultFont font{240, ResultFontFile::FaceField(G(u"宋体"))};
        QVERIFY(ResultFontFile::Save(path, font));
        QCOMPARE(TestSupport::ReadFile(path), TestSupport::Hex("00 00 00 f0") + G(u"宋体") + QByteArray(28, '\0'));
        const auto loaded = ResultFontFile::Load(path);
        QVERIFY(loaded);
        QCOMPARE(loaded->heightTwips, 240);
        QCOMPARE(loaded->FaceName(), G(u"宋体"));
    }

    void fontParse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("face");
        const QByteArray field = QByteArray("Arial") + QByteArray(27, '\0');
        QTest::newRow("35 bytes are not used")
            << TestSupport::Hex("00 00 00 f0") + field.first(31) << -1 << QByteArray();
        QTest::newRow("high bytes ignored") << TestSupport::Hex("12 34 01 00") + field << 256 << QByteArray("Arial");
        QTest::newRow("longer file") << TestSupport::Hex("00 00 ff ff") + field + "xx" << 65535 << QByteArray("Arial");
        QTest::newRow("no NUL") << TestSupport::Hex("00 00 00 c8") + QByteArray(32, 'F') << 200 << QByteArray(32, 'F');
    }
    void fontParse() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, height);
        QFETCH(QByteArray, face);
        const auto font = ResultFontFile::Parse(bytes);
        QCOMPARE(font.has_value(), height >= 0);
        if (font) {
            QCOMPARE(font->heightTwips, height);
            QCOMPARE(font->FaceName(), face);
        }
    }

    // The rest of the face-name field stays as it was; a long name keeps room for its NUL.
    void faceField() {
        const QByteArray previous = QByteArray("Courier New") + QByteArray(1, '\0') + QByteArray(20, 'x');
        QCOMPARE(ResultFontFile::FaceField("Arial", previous), QByteArray("Arial\0", 6) + previous.sliced(6));
        QCOMPARE(ResultFontFile::FaceField(QByteArray(40, 'n')), QByteArray(31, 'n') + QByteArray(1, '\0'));
        const QByteArray file = TestSupport::Hex("00 00 00 f0") + previous;
        QCOMPARE(ResultFontFile::Encode(*ResultFontFile::Parse(file)), file);
    }
};

QTEST_GUILESS_MAIN(TestSearchFiles)
#include "tst_searchfiles.moc"
