// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a whole: records written to its serial port come out numbered, checked and
// stored in data.dat, and the numbering goes on after a restart.
#include "base/ConfigFile.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "messages/AttentionTable.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"
#include "support/PtyMaster.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
constexpr int kWaitMs = 60000;

QByteArray G(const char16_t* text) {
    return Gbk::FromUnicode(QStringView(text));
}

struct Expected {
    int mailbox;
    bool matched;
    QByteArray number;
    QByteArray body; // padded label and text
};

// What the receiver sends, and what the store must hold afterwards, worked out independently of
// the program: names of the mailboxes, the attention words, the one-byte trim at the end.
class Scenario {
public:
    Scenario() {
        m_names = {G(u"货运"), G(u"车源"), G(u"专线"), {}, {}, {}, {}};
        m_shown = {true, false, true, false, false, false, false};
    }

    void Send(int mailbox, const QByteArray& text) {
        m_wire += char(mailbox);
        m_wire += '\n';
        m_wire += text;
        m_wire += "\r\n";
        if (text.startsWith("!!"))
            return; // a banner: not counted
        QByteArray stored = text;
        if (!stored.isEmpty() && quint8(stored.back()) <= 0x20)
            stored.chop(1);
        if (stored.isEmpty() || mailbox < 1 || mailbox > 7)
            return;
        QByteArray& name = m_names[size_t(mailbox - 1)];
        if (name.isEmpty()) {
            const QByteArray marks(6, '#');
            if (!(stored.startsWith(marks) && stored.endsWith(marks) && stored.size() > 12))
                return; // unused mailbox: dropped
            name = stored.mid(6, stored.size() - 12);
            m_shown[size_t(mailbox - 1)] = true;
        }
        ++m_counter;
        const bool matched = stored.contains(G(u"急")) || stored.contains(G(u"冷链"));
        QByteArray label = name;
        if (label.size() < 9)
            label.append(QByteArray(9 - label.size(), ' '));
        m_expected.prepend({mailbox, matched, QByteArray::number(m_counter).rightJustified(4, '0'), label + stored});
    }

    QByteArray TakeWire() { return std::exchange(m_wire, {}); }
    const QList<Expected>& Stored() const { return m_expected; }
    int Counter() const { return m_counter; }
    const std::array<QByteArray, 7>& Names() const { return m_names; }

private:
    std::array<QByteArray, 7> m_names;
    std::array<bool, 7> m_shown{};
    QList<Expected> m_expected;
    QByteArray m_wire;
    int m_counter = 0;
};

class Program {
public:
    Program(const QString& dataDir, const QString& device) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PELORIN_MESSAGEBOX", "stderr");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(PELORIN_EXE, {"--data-dir", dataDir, "--device", device, "--no-splash"});
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 Pid() const { return m_process.processId(); }
    bool Stop() {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

QList<MessageStoreFormat::Message> StoredMessages(const QString& path) {
    return MessageStoreFormat::Decode(StoreJournal::ReadStoreImage(path).bytes.value_or(QByteArray()));
}

// Writes in reads of random sizes, as a real line would deliver them.
bool WriteInPieces(PtyMaster& pty, const QByteArray& bytes) {
    auto* random = QRandomGenerator::global();
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype n = qMin(bytes.size() - pos, qsizetype(random->bounded(1, 200)));
        if (!pty.Write(QByteArrayView(bytes).sliced(pos, n)))
            return false;
        pos += n;
        if (random->bounded(4) == 0)
            QTest::qWait(1);
    }
    return true;
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagesAreNumberedStoredAndSurviveARestart() {
        QTemporaryDir dir;
        Settings settings;
        Scenario scenario;
        for (int k = 1; k <= 7; ++k)
            settings.Mailbox(k).name = scenario.Names()[size_t(k - 1)];
        settings.Mailbox(1).shown = true;
        settings.Mailbox(3).shown = true;
        QVERIFY(ConfigFile::Save(dir.filePath("config.ini"), settings));
        const QList<AttentionWord> words = {{G(u"急"), true, {}}, {G(u"冷链"), false, {}}};
        QVERIFY(NegatedFile::Write(dir.filePath("attentionword.dat"), AttentionWordFormat::Encode(words)));

        // Freight texts, naming, banners, empty texts, unused mailboxes and trailing blanks.
        const QList<QByteArray> texts = {
            G(u"南京到上海，厢式货车9.6米，载重15吨，电话13812345678"),
            G(u"急！成都发重庆，求13米高栏车，0531-88886666"),
            G(u"冷链专线：广州—北京，恒温车，13900001111 "),
            G(u"郑州配货，找车，QQ 12345"),
            QByteArray("plain ascii text\t"),
        };
        for (int i = 0; i < 240; ++i) {
            const int mailbox = 1 + i % 5; // 5 is unused
            if (i == 10)
                scenario.Send(4, G(u"######新箱######"));
            if (i % 37 == 5)
                scenario.Send(mailbox, G(u"!!通知：明日线路维护"));
            if (i % 23 == 7)
                scenario.Send(mailbox, {});
            if (i % 29 == 3)
                scenario.Send(mailbox, " ");
            scenario.Send(mailbox, texts[i % texts.size()] + QByteArray::number(i));
        }
        QVERIFY(scenario.Counter() >= 150);

        PtyMaster pty;
        QVERIFY(!pty.Path().isEmpty());
        const QString store = dir.filePath("data.dat");
        {
            Program program(dir.path(), pty.Path());
            QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(program.Pid(), pty.Path()), kWaitMs);
            QVERIFY(WriteInPieces(pty, scenario.TakeWire()));
            QTRY_COMPARE_WITH_TIMEOUT(StoredMessages(store).size(), scenario.Counter(), kWaitMs);
            QVERIFY(program.Stop());
        }
        // At exit data.dat itself takes every message.
        QCOMPARE(MessageStoreFormat::Decode(TestSupport::ReadFile(store)).size(), scenario.Counter());
        const QList<MessageStoreFormat::Message> stored = StoredMessages(store);
        QCOMPARE(stored.size(), scenario.Stored().size());
        const QByteArray today = QDate::currentDate().toString("yyyyMMdd").toLatin1();
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const Expected& expected = scenario.Stored()[i];
            QCOMPARE(stored[i].mailbox, expected.mailbox);
            QCOMPARE(stored[i].matched, expected.matched);
            QCOMPARE(stored[i].number, expected.number);
            QCOMPARE(stored[i].body, expected.body);
            QVERIFY(stored[i].time.startsWith(today));
        }
        // The name a naming message gave is kept in the settings.
        Settings saved;
        QCOMPARE(ConfigFile::Load(dir.filePath("config.ini"), saved), ConfigFile::LoadResult::Ok);
        QCOMPARE(saved.Mailbox(4).name, G(u"新箱"));
        QVERIFY(saved.Mailbox(4).shown);
        QVERIFY(!saved.Mailbox(2).shown);

        // After a restart the next message gets the next number.
        Program again(dir.path(), pty.Path());
        QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(again.Pid(), pty.Path()), kWaitMs);
        scenario.Send(1, G(u"重启后的第一条"));
        QVERIFY(pty.Write(scenario.TakeWire()));
        QTRY_COMPARE_WITH_TIMEOUT(StoredMessages(store).size(), stored.size() + 1, kWaitMs);
        QCOMPARE(StoredMessages(store).first().number, scenario.Stored().first().number);
        QVERIFY(again.Stop());
    }

    // --device binds the port the settings name, whichever it is.
    void deviceBindsTheConfiguredPort() {
        QTemporaryDir dir;
        Settings settings;
        settings.portName = "COM3";
        settings.Mailbox(1).name = "Box1";
        settings.Mailbox(1).shown = true;
        QVERIFY(ConfigFile::Save(dir.filePath("config.ini"), settings));
        PtyMaster pty;
        Program program(dir.path(), pty.Path());
        QTRY_VERIFY_WITH_TIMEOUT(ProcessHoldsOpen(program.Pid(), pty.Path()), kWaitMs);
        QVERIFY(pty.Write(QByteArray("\x01\nvia COM3\r\n")));
        QTRY_COMPARE_WITH_TIMEOUT(StoredMessages(dir.filePath("data.dat")).size(), 1, kWaitMs);
        QVERIFY(program.Stop());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
