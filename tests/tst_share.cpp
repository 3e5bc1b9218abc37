// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing the feed: broker addresses, share.ini, the payloads, the outbox, and the publisher
// against a real mosquitto that is killed and restarted.
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/Settings.h"
#include "feed/FeedPayload.h"
#include "feed/FeedPublisher.h"
#include "feed/Outbox.h"
#include "feed/ShareSettings.h"
#include "messages/MessageFlow.h"
#include "mqtt/BrokerUrl.h"
#include "store/MessageStore.h"
#include "store/MessageStoreFormat.h"
#include "support/MosquittoBroker.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
constexpr int kWaitMs = 30000;

AcceptedMessage Message(int mailbox, qint64 number, const QString& text, bool attention = false) {
    AcceptedMessage m;
    m.mailbox = mailbox;
    m.number = number;
    m.label = Gbk::FromUnicode(u"货运");
    m.text = Gbk::FromUnicode(text);
    m.time = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5), Qt::OffsetFromUTC, 8 * 3600);
    m.attention = attention;
    m.record = NegatedFile::Negate(
        MessageStoreFormat::EncodeRecord(mailbox, attention, number, m.label, m.text, m.time.toLocalTime()));
    return m;
}

ShareSettings Sharing(const QString& url, const QString& feed = QStringLiteral("desk1")) {
    ShareSettings s;
    s.enabled = true;
    s.url = url;
    s.feed = feed;
    return s;
}

// The seq of each message line ("topic payload") a subscriber printed, in arrival order.
QList<qint64> Seqs(const QList<QByteArray>& lines) {
    QList<qint64> seqs;
    for (const QByteArray& line : lines)
        if (line.contains("/message/"))
            seqs << QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).object().value("seq").toInteger();
    return seqs;
}

// Each seq once, as a receiver that drops duplicates keeps them.
QList<qint64> Distinct(const QList<qint64>& seqs) {
    QList<qint64> out;
    for (qint64 s : seqs)
        if (!out.contains(s))
            out << s;
    return out;
}

QList<qint64> Range(qint64 first, qint64 last) {
    QList<qint64> out;
    for (qint64 s = first; s <= last; ++s)
        out << s;
    return out;
}
} // namespace

class TestShare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokerUrl_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "mqtt://broker.example"
                               << "mqtt://broker.example:1883"
                               << ""
                               << ""
                               << "";
        QTest::newRow("tls default port") << "mqtts://10.0.0.5"
                                          << "mqtts://10.0.0.5:8883"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("port and credentials") << "MQTT://ann:s%40cret:x@host:2000/"
                                              << "mqtt://host:2000"
                                              << "ann"
                                              << "s@cret:x"
                                              << "";
        QTest::newRow("ipv6") << "mqtt://[::1]:1884"
                              << "mqtt://[::1]:1884"
                              << ""
                              << ""
                              << "";
        QTest::newRow("empty") << "  "
                               << ""
                               << ""
                               << ""
                               << "未填写";
        QTest::newRow("other scheme") << "http://host"
                                      << ""
                                      << ""
                                      << ""
                                      << "mqtt://";
        QTest::newRow("no scheme") << "host:1883"
                                   << ""
                                   << ""
                                   << ""
                                   << "mqtt://";
        QTest::newRow("no host") << "mqtt://:1883"
                                 << ""
                                 << ""
                                 << ""
                                 << "主机";
        QTest::newRow("port zero") << "mqtt://host:0"
                                   << ""
                                   << ""
                                   << ""
                                   << "1 到 65535";
        QTest::newRow("port too big") << "mqtt://host:70000"
                                      << ""
                                      << ""
                                      << ""
                                      << "无效";
        QTest::newRow("port not a number") << "mqtt://host:abc"
                                           << ""
                                           << ""
                                           << ""
                                           << "无效";
        QTest::newRow("empty port") << "mqtt://host:"
                                    << ""
                                    << ""
                                    << ""
                                    << "端口为空";
        QTest::newRow("path") << "mqtt://host/feeds"
                              << ""
                              << ""
                              << ""
                              << "路径";
        QTest::newRow("query") << "mqtt://host?x=1"
                               << ""
                               << ""
                               << ""
                               << "?";
        QTest::newRow("password without user") << "mqtt://:pw@host"
                                               << ""
                                               << ""
                                               << ""
                                               << "用户名";
    }
    void brokerUrl() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        const BrokerUrl::Parsed parsed = BrokerUrl::Parse(text);
        QCOMPARE(parsed.url.has_value(), !address.isEmpty());
        if (!parsed.url) {
            QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
            return;
        }
        QCOMPARE(parsed.url->Address(), address);
        QCOMPARE(parsed.url->user, user);
        QCOMPARE(parsed.url->password, password);
        if (!password.isEmpty())
            QVERIFY(!parsed.url->Address().contains(password));
    }

    void feedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "desk-1_a" << true << "desk-1_a";
        QTest::newRow("dots and spaces") << "desk 1.local" << false << "desk1local";
        QTest::newRow("topic characters") << "a/+#b" << false << "ab";
        QTest::newRow("chinese") << "调度台" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void feedNames() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QString, cleaned);
        QCOMPARE(FeedName::IsValid(name), valid);
        QCOMPARE(FeedName::Clean(name), cleaned);
        QVERIFY(FeedName::IsValid(FeedName::Default()));
    }

    // share.ini keeps every value byte for byte, password included, and only its owner reads it.
    void shareSettingsAreKeptOwnerOnly() {
        QTemporaryDir dir;
        const QString path = dir.filePath(ShareSettings::FileName());
        ShareSettings s = Sharing("mqtts://broker:8883");
        s.caFile = "/etc/ssl/少/ca.pem";
        s.user = "desk";
        s.password = "p=w\\n\nx\r";
        QVERIFY(TestSupport::WriteFile(path, "old")); // an existing file readable by all
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(s.Save(path));
        QCOMPARE(TestSupport::ReadFile(path),
                 QByteArray("[share]\nenabled=true\nurl=mqtts://broker:8883\nfeed=desk1\n"
                            "cafile=/etc/ssl/\xe5\xb0\x91/ca.pem\nuser=desk\npassword=p=w\\\\n\\nx\\r\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        const ShareSettings::LoadResult loaded = ShareSettings::Load(path);
        QVERIFY(loaded.error.isEmpty());
        QCOMPARE(loaded.settings, s);
        // A missing file: not sharing; CRLF line ends and unknown keys are read.
        QCOMPARE(ShareSettings::Load(dir.filePath("none.ini")).settings, ShareSettings{});
        QCOMPARE(ShareSettings::Decode("[share]\r\nfuture=1\r\nenabled=true\r\nfeed=x\r\n").feed, "x");
    }

    // The payload carries every field, Chinese and quoting intact, and the record's plain bytes.
    void messagePayload() {
        const AcceptedMessage m = Message(3, 42, QStringLiteral("急\"南京\\上海\"\t13812345678"), true);
        const QByteArray payload = FeedPayload::EncodeMessage("desk1", 7, m);
        const QByteArray expected =
            "{\"v\":1,\"feed\":\"desk1\",\"seq\":7,\"mailbox\":3,\"number\":42,\"label\":\"\xe8\xb4\xa7\xe8\xbf\x90\","
            "\"text\":\"\xe6\x80\xa5\\\"\xe5\x8d\x97\xe4\xba\xac\\\\\xe4\xb8\x8a\xe6\xb5\xb7\\\"\\t13812345678\","
            "\"time\":\"2026-12-17T09:30:05+08:00\",\"attention\":true,\"record\":\"" +
            m.record.toBase64() + "\"}";
        QCOMPARE(payload, expected);
        const QJsonObject o = QJsonDocument::fromJson(payload).object();
        QCOMPARE(o.value("text").toString(), Gbk::ToUnicode(m.text));
        QCOMPARE(QByteArray::fromBase64(o.value("record").toString().toLatin1()), m.record);
        QVERIFY(m.record.startsWith("\n\x03"
                                    "1"));
        QCOMPARE(FeedPayload::MessageTopic("desk1", 3), "pelorin/desk1/message/3");
        // The offset is always written out, also for UTC and west of it.
        QCOMPARE(FeedPayload::IsoTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)),
                 "2026-01-02T03:04:05+00:00");
        QCOMPARE(FeedPayload::IsoTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -19800)),
                 "2026-01-02T03:04:05-05:30");
        QCOMPARE(FeedPayload::EncodeStatus(false, "COM1 已打开", m.time),
                 QByteArray("{\"v\":1,\"state\":\"offline\",\"port\":\"COM1 \xe5\xb7\xb2\xe6\x89\x93\xe5\xbc\x80\","
                            "\"time\":\"2026-12-17T09:30:05+08:00\"}"));
    }

    // Numbers go on across restarts; acknowledged messages leave, in any order; the file is
    // rewritten small once most of it is acknowledged, keeping the last number.
    void outboxNumbersAndTrims() {
        QTemporaryDir dir;
        const QString path = dir.filePath(Outbox::FileName());
        {
            Outbox box(path);
            QVERIFY(box.Open());
            QCOMPARE(box.NextSeq(), 1u);
            for (int i = 0; i < 3; ++i)
                QVERIFY(box.Add("t/1", "m" + QByteArray::number(i + 1)));
            QSignalSpy publishable(&box, &Outbox::Publishable);
            QTRY_COMPARE_WITH_TIMEOUT(box.PublishableSeq(), 3u, kWaitMs);
            box.Acknowledge(3);
            box.Acknowledge(1);
            box.Acknowledge(99);
            QCOMPARE(box.Pending().size(), size_t(1));
        }
        {
            Outbox box(path);
            QVERIFY(box.Open());
            QCOMPARE(box.NextSeq(), 4u);
            QCOMPARE(box.Pending().size(), size_t(1));
            QCOMPARE(box.Pending().at(2), (Outbox::Entry{2, "t/1", "m2"}));
            const QByteArray big(2000, 'x');
            for (int i = 0; i < 100; ++i) {
                QVERIFY(box.Add("t/2", big));
                box.Acknowledge(box.NextSeq() - 1);
            }
            box.Acknowledge(2);
        }
        QVERIFY2(QFileInfo(path).size() < 64 * 1024, "acknowledged messages are trimmed");
        Outbox box(path);
        QVERIFY(box.Open());
        QCOMPARE(box.NextSeq(), 104u);
        QVERIFY(box.Pending().empty());
    }

    // A torn last entry (power lost in the middle of a write) is passed over, the rest kept.
    void outboxTornTail() {
        QTemporaryDir dir;
        const QString path = dir.filePath(Outbox::FileName());
        const QByteArray whole = Outbox::EncodeLastSeq(4) + Outbox::EncodeMessage({5, "t/5", "five"}) +
                                 Outbox::EncodeAck(5) + Outbox::EncodeMessage({6, "t/6", "six"});
        const QByteArray torn = Outbox::EncodeMessage({7, "t/7", "seven"});
        QVERIFY(TestSupport::WriteFile(path, whole + torn.left(torn.size() - 2)));
        Outbox box(path);
        QVERIFY(box.Open());
        QCOMPARE(box.NextSeq(), 7u);
        QCOMPARE(box.Pending().size(), size_t(1));
        QCOMPARE(box.Pending().begin()->second.payload, "six");
        // Damage inside the file loses only the damaged entry.
        QByteArray damaged = whole;
        damaged[damaged.size() - 1] = 'X';
        const Outbox::Contents contents = Outbox::Decode(damaged + torn);
        QCOMPARE(contents.lastSeq, 7u);
        QCOMPARE(contents.pending.size(), size_t(1));
        QVERIFY(contents.pending.count(7));
    }

    // An outbox that cannot be written is reported; its messages may go out all the same and
    // are written once the folder is back. A full one refuses messages and says how many.
    void outboxUnwritableOrFull() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("gone");
        Outbox box(folder + "/" + Outbox::FileName());
        QVERIFY(box.Open());
        QVERIFY(box.Add("t/1", "one"));
        QTRY_VERIFY_WITH_TIMEOUT(box.Failing(), kWaitMs);
        QVERIFY(!box.LastError().isEmpty());
        QCOMPARE(box.PublishableSeq(), 1u);
        QVERIFY(QDir().mkpath(folder));
        QTRY_VERIFY_WITH_TIMEOUT(!box.Failing(), kWaitMs);
        QCOMPARE(Outbox::Decode(TestSupport::ReadFile(folder + "/" + Outbox::FileName())).pending.size(), size_t(1));

        Outbox small(dir.filePath("small.outbox"), 10);
        QVERIFY(small.Open());
        QVERIFY(small.Add("t/1", "0123456789"));
        QVERIFY(!small.Add("t/1", "more"));
        QCOMPARE(small.Refused(), 1u);
        QCOMPARE(small.NextSeq(), 2u);
        small.Acknowledge(1);
        QVERIFY(small.Add("t/1", "room again"));
    }

    // Published messages reach a subscriber with every field; the status is retained online
    // with the port's text, and offline after a clean stop.
    void publishesMessagesAndStatus() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        QTemporaryDir dir;
        MosquittoSub sub(broker.Port(), "pelorin/desk1/#");
        QVERIFY(sub.WaitSubscribed(broker.Port()));
        FeedPublisher publisher(dir.filePath(Outbox::FileName()), "pub-test");
        publisher.SetPortText("COM1 已打开");
        QVERIFY(publisher.Start(Sharing(broker.Url())));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.StatusText(), QStringLiteral("已共享"), kWaitMs);
        const QList<AcceptedMessage> sent = {Message(1, 1, "南京到上海 13812345678"), Message(7, 2, "冷链", true)};
        for (const AcceptedMessage& m : sent)
            publisher.Publish(m);
        QTRY_COMPARE_WITH_TIMEOUT(Seqs(sub.Lines()).size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Waiting(), 0, kWaitMs);
        QList<QByteArray> messages;
        for (const QByteArray& line : sub.Lines())
            if (line.contains("/message/"))
                messages << line;
        for (int i = 0; i < 2; ++i) {
            const QByteArray& line = messages[i];
            const QByteArray topic = line.left(line.indexOf(' '));
            QCOMPARE(topic, "pelorin/desk1/message/" + QByteArray::number(sent[i].mailbox));
            QCOMPARE(line.mid(topic.size() + 1), FeedPayload::EncodeMessage("desk1", i + 1, sent[i]));
        }
        QVERIFY(sub.Lines().first().startsWith(
            "pelorin/desk1/status {\"v\":1,\"state\":\"online\",\"port\":\"COM1 已打开\""));
        publisher.SetPortText("COM1 已关闭");
        QTRY_VERIFY_WITH_TIMEOUT(sub.Lines().last().contains("COM1 已关闭"), kWaitMs);
        publisher.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(sub.Lines().last().startsWith("pelorin/desk1/status {\"v\":1,\"state\":\"offline\""),
                                 kWaitMs);
        QCOMPARE(publisher.StatusText(), QStringLiteral("未共享"));
        // Retained: a late subscriber is told at once.
        MosquittoSub late(broker.Port(), "pelorin/desk1/status");
        QTRY_VERIFY_WITH_TIMEOUT(!late.Lines().isEmpty(), kWaitMs);
        QVERIFY(late.Lines().first().contains("\"state\":\"offline\""));
    }

    // The broker killed (SIGKILL) mid-stream and started again on the same port: the messages of
    // the outage wait, counted in the status, and every one arrives in order after it.
    void brokerKilledMidStreamLosesNothing() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        QTemporaryDir dir;
        MosquittoSub sub(broker.Port(), "pelorin/desk1/message/+", "persistent-sub");
        QVERIFY(sub.WaitSubscribed(broker.Port()));
        FeedPublisher publisher(dir.filePath(Outbox::FileName()), "pub-kill");
        QVERIFY(publisher.Start(Sharing(broker.Url())));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.StatusText(), QStringLiteral("已共享"), kWaitMs);
        qint64 number = 0;
        auto publish = [&](int n) {
            for (int i = 0; i < n; ++i, ++number)
                publisher.Publish(Message(1 + number % 7, number + 1, QStringLiteral("消息 %1").arg(number + 1)));
        };
        publish(20);
        QTRY_COMPARE_WITH_TIMEOUT(Distinct(Seqs(sub.Lines())).size(), 20, kWaitMs);
        broker.Kill();
        publish(20);
        QTRY_VERIFY_WITH_TIMEOUT(publisher.StatusText().startsWith(QStringLiteral("正在连接（")), kWaitMs);
        QVERIFY2(publisher.StatusText().endsWith(QStringLiteral("等待发送 20")), qPrintable(publisher.StatusText()));
        QVERIFY(broker.Start());
        QVERIFY(sub.WaitSubscribed(broker.Port()));
        publish(20);
        QTRY_COMPARE_WITH_TIMEOUT(Distinct(Seqs(sub.Lines())).size(), 60, kWaitMs);
        QCOMPARE(Distinct(Seqs(sub.Lines())), Range(1, 60));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.StatusText(), QStringLiteral("已共享"), kWaitMs);
    }

    // A program that died while sharing may have stored messages that never reached the outbox
    // (the store's journal and the outbox are written apart): the next start shares those
    // stored after the last one the outbox accounts for, oldest first, and only those. After a
    // normal end, what was stored meanwhile (not sharing) is not shared.
    void catchUpAfterAKilledProgram_data() {
        QTest::addColumn<bool>("endedNormally");
        QTest::addColumn<bool>("lastSharedInStore");
        QTest::addColumn<QList<qint64>>("caughtUp");
        QTest::newRow("killed") << false << true << QList<qint64>{2, 3};
        QTest::newRow("ended normally") << true << true << QList<qint64>{};
        QTest::newRow("last shared no longer stored") << false << false << QList<qint64>{};
    }
    void catchUpAfterAKilledProgram() {
        QFETCH(bool, endedNormally);
        QFETCH(bool, lastSharedInStore);
        QFETCH(QList<qint64>, caughtUp);
        QTemporaryDir dir;
        const QString path = dir.filePath(Outbox::FileName());
        QList<AcceptedMessage> m;
        for (int i = 1; i <= 3; ++i)
            m << Message(i, i, QStringLiteral("消息 %1").arg(i));
        {
            FeedPublisher publisher(path, "pub-catchup");
            QVERIFY(publisher.Start(Sharing(QStringLiteral("mqtt://127.0.0.1:%1").arg(MosquittoBroker::FreePort()))));
            publisher.Publish(m[0]);
            if (endedNormally)
                publisher.Stop();
        } // else gone as if killed: stored 2 and 3 never reached the outbox
        QByteArray image;
        for (int i = lastSharedInStore ? 0 : 1; i < 3; ++i)
            image.prepend(NegatedFile::Negate(m[i].record));
        Settings settings;
        MessageStore store(dir.filePath("data.dat"));
        MessageFlow flow(settings.mailboxes, store);
        const auto messageOf = [&](QByteArrayView record) { return flow.MessageOf(record); };
        for (int start = 0; start < 2; ++start) { // a second start (killed again) shares nothing more
            FeedPublisher publisher(path, "pub-catchup");
            QVERIFY(publisher.Start(Sharing(QStringLiteral("mqtt://127.0.0.1:%1").arg(MosquittoBroker::FreePort()))));
            publisher.CatchUp(image, messageOf);
        }
        const Outbox::Contents contents = Outbox::Decode(TestSupport::ReadFile(path));
        QList<qint64> seqs;
        for (const auto& [seq, entry] : contents.pending) {
            if (seq == 1)
                continue;
            const FeedPayload::Decoded decoded = FeedPayload::DecodeMessage(entry.payload);
            QVERIFY2(decoded.message, qPrintable(decoded.error));
            QCOMPARE(decoded.message->record, m[seq - 1].record);
            seqs << qint64(seq);
        }
        QCOMPARE(seqs, caughtUp);
    }

    // Wrong settings say what is wrong and share nothing; a broker nobody answers at is tried
    // again and again while the messages wait.
    void badSettingsAndUnreachableBrokers() {
        QTemporaryDir dir;
        FeedPublisher publisher(dir.filePath(Outbox::FileName()), "pub-bad");
        QVERIFY(!publisher.Start(Sharing("mqtt://host:99999")));
        QVERIFY2(publisher.StatusText().startsWith(QStringLiteral("未共享：代理服务器地址无效")),
                 qPrintable(publisher.StatusText()));
        QVERIFY(!publisher.IsSharing());
        QVERIFY(!publisher.Start(Sharing("mqtt://host", "a/b")));
        QVERIFY(publisher.StatusText().contains(QStringLiteral("共享名称")));

        // A host name is looked up (off the window thread) and the broker reached by its address.
        {
            MosquittoBroker broker;
            QVERIFY(broker.Start());
            FeedPublisher named(dir.filePath("named.outbox"), "pub-named");
            QVERIFY(named.Start(Sharing(QStringLiteral("mqtt://localhost:%1").arg(broker.Port()))));
            QTRY_COMPARE_WITH_TIMEOUT(named.StatusText(), QStringLiteral("已共享"), kWaitMs);
        }

        const int port = MosquittoBroker::FreePort();
        QVERIFY(publisher.Start(Sharing(QStringLiteral("mqtt://127.0.0.1:%1").arg(port))));
        publisher.Publish(Message(1, 1, "one"));
        publisher.Publish(Message(1, 2, "two"));
        QTRY_VERIFY_WITH_TIMEOUT(
            publisher.StatusText().startsWith(QStringLiteral("正在连接（无法连接代理服务器 mqtt://127.0.0.1")),
            kWaitMs);
        QVERIFY2(publisher.StatusText().endsWith(QStringLiteral("，等待发送 2")), qPrintable(publisher.StatusText()));
    }
};

QTEST_GUILESS_MAIN(TestShare)
#include "tst_share.moc"
