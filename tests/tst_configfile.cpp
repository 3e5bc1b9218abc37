// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ConfigFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
Settings Sample() {
    Settings s;
    s.title = "\xb3\xa4\xcd\xbe\xbb\xf5\xd4\xcb"; // 长途货运
    const char* names[] = {"\xd0\xc5\xcf\xe4\xd2\xbb", "", "Box3", "", "\xbb\xf5\xd4\xb4", "", "7"};
    for (int k = 1; k <= 7; ++k) {
        s.Mailbox(k).name = names[k - 1];
        s.Mailbox(k).shown = k % 2 == 1;
        s.Mailbox(k).colour = 0x00102030u * quint32(k);
    }
    s.attentionColour = 0x000A0D0Au; // line-end bytes inside a raw field
    s.backgroundColour = 0x00C0FFEEu;
    s.storageModel = true;
    s.baudRate = "4800";
    s.portName = "COM7";
    s.fontHeight = 240;
    s.faceName = QByteArray("Noto Sans") + QByteArray(23, '\0');
    s.retentionDays = 12;
    s.beepOption = false;
    return s;
}

// Checks every field; COMPARE_SETTINGS ends the calling test at the first difference.
void CompareSettings(const Settings& a, const Settings& b) {
    QCOMPARE(a.title, b.title);
    for (int k = 1; k <= 7; ++k) {
        QCOMPARE(a.Mailbox(k).name, b.Mailbox(k).name);
        QCOMPARE(a.Mailbox(k).shown, b.Mailbox(k).shown);
        QCOMPARE(a.Mailbox(k).colour, b.Mailbox(k).colour);
    }
    QCOMPARE(a.attentionColour, b.attentionColour);
    QCOMPARE(a.backgroundColour, b.backgroundColour);
    QCOMPARE(a.storageModel, b.storageModel);
    QCOMPARE(a.baudRate, b.baudRate);
    QCOMPARE(a.portName, b.portName);
    QCOMPARE(a.fontHeight, b.fontHeight);
    QCOMPARE(a.faceName, b.faceName);
    QCOMPARE(a.retentionDays, b.retentionDays);
    QCOMPARE(a.beepOption, b.beepOption);
}
#define COMPARE_SETTINGS(a, b)                                                                                         \
    do {                                                                                                               \
        CompareSettings(a, b);                                                                                         \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Offset of the fixed-length part in Serialize(Sample()).
qsizetype FixedStart(const QByteArray& bytes) {
    qsizetype pos = 0;
    for (int line = 0; line < 8; ++line)
        pos = bytes.indexOf("\r\n", pos) + 2;
    return pos;
}
} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutIsByteExact() {
        Settings s;
        s.title = "T";
        s.Mailbox(1).name = "A";
        s.Mailbox(1).shown = true;
        s.Mailbox(1).colour = 0x00112233;
        s.attentionColour = 0x000000FF;
        s.backgroundColour = 0x00FFFFFF;
        s.portName = "COM3";
        s.fontHeight = 0x00010140;
        s.faceName = QByteArray("SimSun") + QByteArray(26, '\0');
        s.retentionDays = 7;
        const QByteArray bytes = ConfigFile::Serialize(s);
        QCOMPARE(bytes.size(), qsizetype(3 + 3 + 6 * 2 + 127));
        QVERIFY(bytes.startsWith("T\r\nA\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n0\r\n"));
        const qsizetype fixed = FixedStart(bytes);
        QCOMPARE(bytes.mid(fixed + 21, 6), TestSupport::Hex("00 11 22 33 0d 0a"));
        QCOMPARE(bytes.mid(fixed + 21 + 42, 6), TestSupport::Hex("00 00 00 ff 0d 0a"));
        QCOMPARE(bytes.mid(fixed + 75, 9), QByteArray("0\r\n3\r\n\x00\x01", 8) + '\x01');
        QCOMPARE(bytes.right(6), QByteArray("\x07\r\n1\r\n"));
    }

    void roundTrip() {
        const Settings written = Sample();
        Settings read;
        ConfigFile::Parse(ConfigFile::Serialize(written), read);
        COMPARE_SETTINGS(read, written);
    }

    void rawFields_data() {
        QTest::addColumn<int>("offset"); // from the start of the fixed part
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("expected");
        // Retention is a raw byte: 0 loads as 1, 31 and more as 30.
        QTest::newRow("retention 0") << 121 << QByteArray(1, '\0') << "retention" << qint64(1);
        QTest::newRow("retention 1") << 121 << QByteArray(1, '\x01') << "retention" << qint64(1);
        QTest::newRow("retention 30") << 121 << QByteArray(1, '\x1e') << "retention" << qint64(30);
        QTest::newRow("retention 31") << 121 << QByteArray(1, '\x1f') << "retention" << qint64(30);
        QTest::newRow("retention 255") << 121 << QByteArray(1, '\xff') << "retention" << qint64(30);
        // Only the low 16 bits of the font height are read.
        QTest::newRow("font height") << 81 << TestSupport::Hex("00 01 01 40") << "font" << qint64(320);
        // Flags: only "1" is on.
        QTest::newRow("beep 1") << 124 << QByteArray("1") << "beep" << qint64(1);
        QTest::newRow("beep 0") << 124 << QByteArray("0") << "beep" << qint64(0);
        QTest::newRow("beep Y") << 124 << QByteArray("Y") << "beep" << qint64(0);
        QTest::newRow("beep space") << 124 << QByteArray(" ") << "beep" << qint64(0);
        QTest::newRow("shown 0") << 0 << QByteArray("0") << "shown1" << qint64(0);
        QTest::newRow("shown Y") << 0 << QByteArray("Y") << "shown1" << qint64(0);
        // Line-end bytes inside a colour do not disturb what follows.
        QTest::newRow("colour with CR LF") << 21 << TestSupport::Hex("00 0d 0a 0d") << "colour1" << qint64(0x000d0a0d);
        QTest::newRow("port digit 5") << 78 << QByteArray("5") << "port" << qint64(5);
        QTest::newRow("port digit 9 keeps COM7") << 78 << QByteArray("9") << "port" << qint64(7);
        QTest::newRow("port digit 0 keeps COM7") << 78 << QByteArray("0") << "port" << qint64(7);
    }
    void rawFields() {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        QFETCH(qint64, expected);
        QByteArray file = ConfigFile::Serialize(Sample());
        file.replace(FixedStart(file) + offset, bytes.size(), bytes);
        Settings s = Sample();
        ConfigFile::Parse(file, s);
        const QHash<QString, qint64> actual = {
            {"retention", s.retentionDays}, {"font", s.fontHeight},           {"beep", s.beepOption},
            {"shown1", s.Mailbox(1).shown}, {"colour1", s.Mailbox(1).colour}, {"port", s.portName.mid(3).toInt()},
        };
        QCOMPARE(actual.value(field), expected);
        // Whatever the raw bytes hold, the fields behind them are read from their own places.
        QCOMPARE(s.beepOption, field == "beep" ? bool(expected) : false);
        QCOMPARE(s.backgroundColour, 0x00C0FFEEu);
    }

    void storageFlagDecidesRate_data() {
        QTest::addColumn<char>("flag");
        QTest::addColumn<QByteArray>("rate");
        QTest::newRow("1") << '1' << QByteArray("4800");
        QTest::newRow("0") << '0' << QByteArray("9600");
        QTest::newRow("x") << 'x' << QByteArray("9600");
    }
    void storageFlagDecidesRate() {
        QFETCH(char, flag);
        QFETCH(QByteArray, rate);
        QByteArray file = ConfigFile::Serialize(Sample());
        file[FixedStart(file) + 75] = flag;
        Settings s;
        ConfigFile::Parse(file, s);
        QCOMPARE(s.baudRate, rate);
    }

    // A file that ends early keeps the value each missing field had before the load, and is
    // never read past its end.
    void truncatedKeepsMissingFields() {
        const QByteArray full = ConfigFile::Serialize(Sample());
        const Settings defaults;
        for (qsizetype cut = 0; cut < full.size(); ++cut) {
            Settings s;
            ConfigFile::Parse(full.left(cut), s);
            const qsizetype fixed = FixedStart(full);
            if (cut < fixed + 125) // the beep flag is the last field
                QCOMPARE(s.beepOption, defaults.beepOption);
            if (cut < fixed + 122)
                QCOMPARE(s.retentionDays, defaults.retentionDays);
            if (cut < fixed + 81 + 4)
                QCOMPARE(s.fontHeight, defaults.fontHeight);
            if (cut < fixed + 78 + 1)
                QCOMPARE(s.portName, defaults.portName);
            if (cut < fixed)
                QCOMPARE(s.Mailbox(1).colour, defaults.Mailbox(1).colour);
        }
    }

    void emptyNameMeansUnused() {
        Settings s = Sample();
        s.Mailbox(2).shown = true;
        Settings read;
        ConfigFile::Parse(ConfigFile::Serialize(s), read);
        QVERIFY(read.Mailbox(2).name.isEmpty());
        QVERIFY(read.Mailbox(2).shown); // the flag is kept; the view shows the mailbox as unused
    }

    void loadFailures() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        Settings s = Sample();
        QCOMPARE(ConfigFile::Load(path, s), ConfigFile::LoadResult::CannotOpen);
        QCOMPARE(ConfigFile::Message(ConfigFile::LoadResult::CannotOpen),
                 QStringLiteral("无法找到系统配置文件\"config.ini\",请与供应商联系！"));
        QVERIFY(s.title.isEmpty()); // cleared before the load
        QCOMPARE(s.portName, QByteArray("COM7"));
        QVERIFY(TestSupport::WriteFile(path, {}));
        QCOMPARE(ConfigFile::Load(path, s), ConfigFile::LoadResult::Empty);
        QCOMPARE(ConfigFile::Message(ConfigFile::LoadResult::Empty),
                 QStringLiteral("无法打开系统配置文件\"config.ini\",请与供应商联系！"));
    }

    void saveThenLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        QVERIFY(ConfigFile::Save(path, Sample()));
        Settings read;
        QCOMPARE(ConfigFile::Load(path, read), ConfigFile::LoadResult::Ok);
        COMPARE_SETTINGS(read, Sample());
        QCOMPARE(TestSupport::ReadFile(path), ConfigFile::Serialize(Sample()));
    }

    // The config.ini delivered with the program holds the start values (no mailbox named or
    // shown, COM1, beep on), in the source tree and beside the built program alike.
    void deliveredDefault_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("source") << QDir::cleanPath(QStringLiteral(PELORIN_TEST_DATA "/../../res/config.ini"));
        QTest::newRow("beside the program") << QFileInfo(PELORIN_EXE).dir().filePath("config.ini");
    }
    void deliveredDefault() {
        QFETCH(QString, path);
        QCOMPARE(TestSupport::ReadFile(path), ConfigFile::Serialize(Settings{}));
        Settings loaded = Sample();
        QCOMPARE(ConfigFile::Load(path, loaded), ConfigFile::LoadResult::Ok);
        for (const MailboxSettings& mailbox : loaded.mailboxes) {
            QVERIFY(mailbox.name.isEmpty());
            QVERIFY(!mailbox.shown);
        }
        QCOMPARE(loaded.portName, QByteArray("COM1"));
        QCOMPARE(loaded.baudRate, QByteArray("9600"));
        QVERIFY(!loaded.storageModel);
        QVERIFY(loaded.beepOption);
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
