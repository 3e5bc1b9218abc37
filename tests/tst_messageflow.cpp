// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "messages/MessageFlow.h"
#include "store/MessageStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QDateTime kNow(QDate(2024, 3, 15), QTime(8, 30, 5));

// A plain record as data.dat holds it.
QByteArray Plain(int mailbox, bool matched, qint64 number, const QByteArray& label, const QByteArray& text,
                 const QDateTime& time = kNow) {
    return NegatedFile::Negate(MessageStoreFormat::EncodeRecord(mailbox, matched, number, label, text, time));
}
} // namespace

// The flow turns records into messages: whatever the source, the same check, the same store
// record and one signal per accepted message.
class TestMessageFlow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Settings m_settings;
    std::unique_ptr<MessageStore> m_store;
    std::unique_ptr<MessageFlow> m_flow;

    QByteArray StoredPlain() const { return NegatedFile::Negate(m_store->StoredImage()); }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        Clock::SetSourceForTesting([] { return kNow; });
        m_settings = Settings();
        m_settings.Mailbox(1) = {"Freight", true, 0};
        m_settings.Mailbox(2) = {"Quiet", false, 0};
        m_store = std::make_unique<MessageStore>(m_dir.filePath(QStringLiteral("data.dat")));
        m_flow = std::make_unique<MessageFlow>(m_settings.mailboxes, *m_store);
        m_flow->Attention().SetWords({{"hot", false, {}}, {"fire", true, "fire.wav"}});
    }
    void cleanup() {
        m_flow.reset();
        QVERIFY(m_store->Close());
        m_store.reset();
        Clock::SetSourceForTesting({});
    }

    void receivedRecordBecomesOneStoredMessage_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("alerts");
        QTest::newRow("shown mailbox") << QByteArray("\x01\ncargo 13912345678") << true << false << false;
        QTest::newRow("hidden mailbox, still stored") << QByteArray("\x02\ncargo") << false << false << false;
        QTest::newRow("attention word") << QByteArray("\x01\nhot cargo") << true << true << false;
        QTest::newRow("prompting word alerts") << QByteArray("\x01\nfire at the depot") << true << true << true;
    }
    void receivedRecordBecomesOneStoredMessage() {
        QFETCH(QByteArray, record);
        QFETCH(bool, shown);
        QFETCH(bool, attention);
        QFETCH(bool, alerts);
        m_flow->SetCounter(41);
        QSignalSpy accepted(m_flow.get(), &MessageFlow::MessageAccepted);
        QSignalSpy counter(m_flow.get(), &MessageFlow::CounterChanged);
        QSignalSpy flashed(m_flow.get(), &MessageFlow::MailboxFlashed);

        m_flow->ProcessRecord(record);

        QCOMPARE(accepted.size(), 1);
        const auto message = accepted.first().first().value<AcceptedMessage>();
        const int mailbox = record[0];
        const QByteArray text = record.mid(2);
        QCOMPARE(message.mailbox, mailbox);
        QCOMPARE(message.number, 42);
        QCOMPARE(message.label, m_settings.Mailbox(mailbox).name);
        QCOMPARE(message.text, text);
        QCOMPARE(message.time, kNow);
        QCOMPARE(message.shown, shown);
        QCOMPARE(message.attention, attention);
        QCOMPARE(message.alert.has_value(), alerts);
        if (alerts)
            QCOMPARE(message.alert->soundPath, QByteArray("fire.wav"));
        // What the consumers get is what the store holds, byte for byte.
        const QByteArray expected = Plain(mailbox, attention, 42, message.label, text);
        QCOMPARE(message.record, expected);
        QCOMPARE(StoredPlain(), expected);
        QCOMPARE(m_flow->Counter(), 42);
        QCOMPARE(counter.size(), 1);
        QCOMPARE(counter.first().first().toLongLong(), 42);
        QCOMPARE(flashed.size(), 1);
    }

    void recordsThatAreNoMessageStoreNothing_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("flashes");
        QTest::addColumn<QByteArray>("banner");
        QTest::newRow("unused mailbox") << QByteArray("\x03\nhello") << 1 << QByteArray();
        QTest::newRow("mailbox 8") << QByteArray("\x08\nhello") << 0 << QByteArray();
        QTest::newRow("banner") << QByteArray("\x01\n!!Road closed") << 0 << QByteArray(100, ' ') + "Road closed";
    }
    void recordsThatAreNoMessageStoreNothing() {
        QFETCH(QByteArray, record);
        QFETCH(int, flashes);
        QFETCH(QByteArray, banner);
        QSignalSpy accepted(m_flow.get(), &MessageFlow::MessageAccepted);
        QSignalSpy flashed(m_flow.get(), &MessageFlow::MailboxFlashed);
        m_flow->ProcessRecord(record);
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(flashed.size(), flashes);
        QCOMPARE(m_flow->BannerText(), banner);
        QCOMPARE(m_flow->BannerMode(), !banner.isEmpty());
        QCOMPARE(m_flow->Counter(), 0);
        QVERIFY(m_store->StoredImage().isEmpty());
    }

    void namingMessageNamesTheMailboxFirst() {
        QSignalSpy named(m_flow.get(), &MessageFlow::MailboxNamed);
        QSignalSpy accepted(m_flow.get(), &MessageFlow::MessageAccepted);
        m_flow->ProcessRecord("\x03\n######Cars######");
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first().first().toInt(), 3);
        QCOMPARE(m_settings.Mailbox(3).name, QByteArray("Cars"));
        QVERIFY(m_settings.Mailbox(3).shown);
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(accepted.first().first().value<AcceptedMessage>().label, QByteArray("Cars"));
    }

    // A record numbered, labelled and timed on another desk keeps its bytes; only the attention
    // flag is this desk's.
    void storedRecordFromAnotherDesk_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("matchedThere");
        QTest::addColumn<bool>("matchedHere");
        QTest::newRow("no word either side") << QByteArray("cargo") << false << false;
        QTest::newRow("their word, not ours") << QByteArray("cargo") << true << false;
        QTest::newRow("our word") << QByteArray("hot cargo") << false << true;
    }
    void storedRecordFromAnotherDesk() {
        QFETCH(QByteArray, text);
        QFETCH(bool, matchedThere);
        QFETCH(bool, matchedHere);
        const QDateTime then(QDate(2024, 3, 14), QTime(23, 59, 58));
        const QByteArray record = Plain(1, matchedThere, 977, "Freight", text, then);
        QSignalSpy accepted(m_flow.get(), &MessageFlow::MessageAccepted);

        QVERIFY(m_flow->AcceptStoredRecord(record));

        const QByteArray expected = Plain(1, matchedHere, 977, "Freight", text, then);
        QCOMPARE(StoredPlain(), expected);
        QCOMPARE(accepted.size(), 1);
        const auto message = accepted.first().first().value<AcceptedMessage>();
        QCOMPARE(message.record, expected);
        QCOMPARE(message.number, 977);
        QCOMPARE(message.label, QByteArray("Freight"));
        QCOMPARE(message.text, text);
        QCOMPARE(message.time, then);
        QCOMPARE(message.attention, matchedHere);
        QVERIFY(message.shown);
        QCOMPARE(m_flow->Counter(), 977);
    }

    void storedRecordThatIsNoRecordIsRefused() {
        const QByteArray record = Plain(1, false, 5, "Freight", "cargo");
        QSignalSpy accepted(m_flow.get(), &MessageFlow::MessageAccepted);
        for (const QByteArray& bad : {QByteArray(), record.chopped(1), record + record, QByteArray("x") + record}) {
            QVERIFY(!m_flow->AcceptStoredRecord(bad));
        }
        QCOMPARE(accepted.size(), 0);
        QVERIFY(m_store->StoredImage().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessageFlow)
#include "tst_messageflow.moc"
