// SPDX-License-Identifier: GPL-3.0-or-later
// A desk without a receiver takes a shared feed from a real mosquitto: every payload is checked
// and a bad one never stored, a message delivered again is stored once (also across restarts),
// a gap is counted, and a message the inbox took but a crash kept from the store is stored at
// the next start.
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/Settings.h"
#include "feed/FeedInbox.h"
#include "feed/FeedPayload.h"
#include "feed/FeedSubscriber.h"
#include "messages/MessageFlow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreFormat.h"
#include "support/MosquittoBroker.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 30000;

// A message as a publishing desk accepts it: the record stamped with the local time.
AcceptedMessage Message(int mailbox, qint64 number, const QString& text,
                        const QString& label = QStringLiteral("货运")) {
    AcceptedMessage m;
    m.mailbox = mailbox;
    m.number = number;
    m.label = Gbk::FromUnicode(label);
    m.text = Gbk::FromUnicode(text);
    m.time = QDateTime(QDate::currentDate(), QTime(9, 30, 5));
    m.record = NegatedFile::Negate(MessageStoreFormat::EncodeRecord(mailbox, false, number, m.label, m.text, m.time));
    return m;
}

QByteArray Payload(quint64 seq, const AcceptedMessage& m, const QString& feed = QStringLiteral("desk1")) {
    return FeedPayload::EncodeMessage(feed, seq, m);
}

// The payload with one field set to value (undefined: taken out).
QByteArray With(const QByteArray& payload, const char* key, const QJsonValue& value) {
    QJsonObject o = QJsonDocument::fromJson(payload).object();
    if (value.isUndefined())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString Record(const AcceptedMessage& m) {
    return QString::fromLatin1(m.record.toBase64());
}

// One desk's store, flow and subscriber over a data directory; made again for a "restart".
class RemoteDesk {
public:
    explicit RemoteDesk(const QString& dir) : m_dir(dir) { Open(); }
    void Open() {
        m_subscriber.reset();
        m_flow.reset();
        m_store.reset();
        m_store = std::make_unique<MessageStore>(m_dir + "/data.dat");
        (void)m_store->ReloadToday({});
        m_flow = std::make_unique<MessageFlow>(m_mailboxes, *m_store);
        m_subscriber = std::make_unique<FeedSubscriber>(m_dir + "/" + FeedInbox::FileName(), *m_flow, *m_store);
    }
    bool Start(const QString& url, const QString& feed = QStringLiteral("desk1")) {
        ShareSettings settings;
        settings.remote = true;
        settings.url = url;
        settings.feed = feed;
        return m_subscriber->Start(settings, QStringLiteral("remote-test-") + QString::number(qHash(m_dir)));
    }
    // Connected, and the broker has the subscriptions.
    bool Connected() const { return !m_subscriber->StatusText().contains(QStringLiteral("正在连接")); }
    FeedSubscriber& Subscriber() { return *m_subscriber; }
    const MailboxSettings& Mailbox(int k) const { return m_mailboxes[size_t(k - 1)]; }
    MessageStore& Store() { return *m_store; }
    // The plain records the store holds, oldest first.
    QList<QByteArray> Records() const {
        QList<QByteArray> out;
        const QByteArrayView image = m_store->StoredImage();
        for (const MessageStoreFormat::Message& m : MessageStoreFormat::Decode(image))
            out.prepend(NegatedFile::Negate(image.sliced(m.begin, m.end - m.begin)));
        return out;
    }

private:
    QString m_dir;
    std::array<MailboxSettings, kMailboxCount> m_mailboxes{};
    std::unique_ptr<MessageStore> m_store;
    std::unique_ptr<MessageFlow> m_flow;
    std::unique_ptr<FeedSubscriber> m_subscriber;
};
} // namespace

class TestRemoteFeed : public QObject {
    Q_OBJECT
    MosquittoBroker m_broker;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_broker.Start()); }

    // Each bad payload is dropped and counted, nothing of it is stored, and the next good one
    // is received.
    void badPayloadsAreDropped_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        const AcceptedMessage m = Message(2, 9, QStringLiteral("南京到上海 13812345678"));
        const QByteArray good = Payload(2, m);
        const QString topic = QStringLiteral("pelorin/desk1/message/2");
        QTest::newRow("not JSON") << topic << QByteArray("hello");
        QTest::newRow("not an object") << topic << QByteArray("[1,2]");
        QTest::newRow("cut short") << topic << good.left(good.size() / 2);
        QTest::newRow("no seq") << topic << With(good, "seq", QJsonValue::Undefined);
        QTest::newRow("seq a string") << topic << With(good, "seq", "2");
        QTest::newRow("seq 0") << topic << With(good, "seq", 0);
        QTest::newRow("seq a fraction") << topic << With(good, "seq", 2.5);
        QTest::newRow("no text") << topic << With(good, "text", QJsonValue::Undefined);
        QTest::newRow("attention a number") << topic << With(good, "attention", 1);
        QTest::newRow("version 2") << topic << With(good, "v", 2);
        QTest::newRow("mailbox 8") << QStringLiteral("pelorin/desk1/message/8") << With(good, "mailbox", 8);
        QTest::newRow("mailbox not the topic's") << QStringLiteral("pelorin/desk1/message/3") << good;
        QTest::newRow("topic outside the feed") << QStringLiteral("pelorin/desk1/message/x") << good;
        QTest::newRow("feed not the topic's") << topic << With(good, "feed", "desk2");
        QTest::newRow("time no time") << topic << With(good, "time", "yesterday");
        QTest::newRow("record not base64") << topic << With(good, "record", "***");
        QTest::newRow("record cut") << topic
                                    << With(good, "record", QString::fromLatin1(m.record.chopped(1).toBase64()));
        QTest::newRow("two records") << topic
                                     << With(good, "record", QString::fromLatin1((m.record + m.record).toBase64()));
        QTest::newRow("record of another text")
            << topic << With(good, "record", Record(Message(2, 9, QStringLiteral("南京到上海 13900000000"))));
        QTest::newRow("record of another number") << topic << With(good, "record", Record(Message(2, 10, "x")));
        QTest::newRow("record of another label")
            << topic << With(good, "record", Record(Message(2, 9, QStringLiteral("南京到上海 13812345678"), "车源")));
        QTest::newRow("time not the record's") << topic << With(good, "time", "2026-12-17T09:30:06+08:00");
        QTest::newRow("larger than 64 KB") << topic << With(good, "label", QString(70000, QLatin1Char('x')));
    }
    void badPayloadsAreDropped() {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QTemporaryDir dir;
        RemoteDesk desk(dir.path());
        QVERIFY(desk.Start(m_broker.Url()));
        QTRY_VERIFY_WITH_TIMEOUT(desk.Connected(), kWaitMs);
        // A first message proves the subscription is in place.
        const AcceptedMessage first = Message(1, 8, QStringLiteral("第一条"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_broker.Publish("pelorin/desk1/message/1", Payload(1, first)) && desk.Records().size() == 1, kWaitMs);
        QVERIFY(m_broker.Publish(topic, payload));
        const AcceptedMessage next = Message(2, 9, QStringLiteral("南京到上海 13812345678"));
        QVERIFY(m_broker.Publish("pelorin/desk1/message/2", Payload(2, next)));
        QTRY_COMPARE_WITH_TIMEOUT(desk.Records().size(), 2, kWaitMs);
        QCOMPARE(desk.Records(), QList<QByteArray>({first.record, next.record}));
        QCOMPARE(desk.Subscriber().Dropped(), 1u);
        QVERIFY2(desk.Subscriber().StatusText().contains(QStringLiteral("丢弃 1 条")),
                 qPrintable(desk.Subscriber().StatusText()));
    }

    // A message delivered again is stored once, also after a restart; a gap in seq is counted
    // until the missing message comes.
    void duplicatesAndGapsAcrossRestarts() {
        QTemporaryDir dir;
        RemoteDesk desk(dir.path());
        QVERIFY(desk.Start(m_broker.Url(), "gaps"));
        QTRY_VERIFY_WITH_TIMEOUT(desk.Connected(), kWaitMs);
        QList<AcceptedMessage> m;
        for (int i = 1; i <= 6; ++i)
            m << Message(1 + i % 7, i, QStringLiteral("消息 %1").arg(i));
        auto publish = [&](quint64 seq) {
            return m_broker.Publish("pelorin/gaps/message/" + QString::number(m[seq - 1].mailbox),
                                    Payload(seq, m[seq - 1], "gaps"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(publish(1) && desk.Records().size() == 1, kWaitMs);
        QVERIFY(publish(2) && publish(2) && publish(5));
        QTRY_COMPARE_WITH_TIMEOUT(desk.Records().size(), 3, kWaitMs);
        QCOMPARE(desk.Subscriber().Missing(), 2);
        QVERIFY2(desk.Subscriber().StatusText().contains(QStringLiteral("缺失 2")),
                 qPrintable(desk.Subscriber().StatusText()));

        desk.Subscriber().Stop();
        desk.Open();
        QVERIFY(desk.Start(m_broker.Url(), "gaps"));
        QCOMPARE(desk.Subscriber().Missing(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(desk.Connected(), kWaitMs);
        QVERIFY(publish(5) && publish(1) && publish(3) && publish(6));
        QTRY_COMPARE_WITH_TIMEOUT(desk.Records().size(), 5, kWaitMs);
        QCOMPARE(desk.Records(), QList<QByteArray>({m[0].record, m[1].record, m[4].record, m[2].record, m[5].record}));
        QCOMPARE(desk.Subscriber().Missing(), 1);
        QCOMPARE(desk.Subscriber().Dropped(), 0u);
    }

    // A label GBK cannot read back (a character cut short, a control byte) still arrives whole
    // with its record: the record's bytes tell where the label ends.
    void labelsGbkCannotReadArrive_data() {
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("cut character") << QByteArray("\xbb\xf5\xd4\xcb\xb3");
        QTest::newRow("control byte and cut character") << QByteArray("\x01\xb1");
        QTest::newRow("long label, cut at its end") << Gbk::FromUnicode(u"成都市货运站").append('\xb3');
        QTest::newRow("blank at its end") << QByteArray("ab ");
    }
    void labelsGbkCannotReadArrive() {
        QFETCH(QByteArray, label);
        AcceptedMessage m = Message(2, 7, QStringLiteral("杭州到上海"));
        m.label = label;
        m.record = NegatedFile::Negate(MessageStoreFormat::EncodeRecord(2, false, 7, m.label, m.text, m.time));
        const FeedPayload::Decoded decoded = FeedPayload::DecodeMessage(Payload(1, m));
        QVERIFY2(decoded.message, qPrintable(decoded.error));
        QCOMPARE(decoded.message->label, label);
        QCOMPARE(decoded.message->record, m.record);
    }

    // The inbox has taken messages the store never got (the program died between the two):
    // they are stored at the start, once, in order; a torn last entry is passed over.
    void takenButNotStoredIsStoredAtStart() {
        QTemporaryDir dir;
        QList<AcceptedMessage> m;
        QByteArray inbox;
        for (int i = 1; i <= 4; ++i) {
            m << Message(3, i, QStringLiteral("消息 %1").arg(i), QStringLiteral("成都市货运站")); // a long label
            const FeedPayload::Decoded decoded = FeedPayload::DecodeMessage(Payload(i, m.last()));
            QVERIFY2(decoded.message, qPrintable(decoded.error));
            inbox += FeedInbox::EncodeMessage(*decoded.message);
        }
        inbox.chop(3); // the fourth was torn
        QVERIFY(TestSupport::WriteFile(dir.filePath(FeedInbox::FileName()), inbox));
        {
            MessageStore store(dir.filePath("data.dat"));
            store.StoreEncoded(NegatedFile::Negate(m[0].record));
            QVERIFY(store.Close());
        }
        RemoteDesk desk(dir.path());
        QVERIFY(desk.Start(QStringLiteral("mqtt://127.0.0.1:%1").arg(MosquittoBroker::FreePort())));
        QCOMPARE(desk.Records(), QList<QByteArray>({m[0].record, m[1].record, m[2].record}));
        // The mailbox unused here is named by the whole label, not its first nine bytes.
        QCOMPARE(desk.Mailbox(3).name, Gbk::FromUnicode(u"成都市货运站"));

        // Started again: nothing is stored twice, and seq 3 is known.
        desk.Subscriber().Stop();
        desk.Open();
        QVERIFY(desk.Start(QStringLiteral("mqtt://127.0.0.1:%1").arg(MosquittoBroker::FreePort())));
        QCOMPARE(desk.Records().size(), 3);
        desk.Subscriber().Stop();
        const FeedInbox::Contents contents =
            FeedInbox::Decode(TestSupport::ReadFile(dir.filePath(FeedInbox::FileName())));
        QCOMPARE(contents.feeds.value("desk1").highest, 3u);
    }
};

QTEST_GUILESS_MAIN(TestRemoteFeed)
#include "tst_remotefeed.moc"
