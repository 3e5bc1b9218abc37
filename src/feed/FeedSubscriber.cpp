// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/FeedSubscriber.h"

#include "base/Mailboxes.h"
#include "base/NegatedFile.h"
#include "feed/FeedInbox.h"
#include "feed/ShareLogging.h"
#include "messages/MessageFlow.h"
#include "store/MessageStore.h"
#include "store/MessageStoreFormat.h"

namespace {
constexpr qint64 kLogEveryMs = 10000;
// The inbox is rewritten as its feeds' states once it is this large and the store has it all.
constexpr qint64 kCompactBytes = 256 * 1024;

QString ShownFeed(const QString& feed) {
    return feed == QLatin1String("+") ? QStringLiteral("全部") : feed;
}

// Whether the store holds this plain record, whatever its attention flag.
bool InStore(QByteArrayView image, const QByteArray& record) {
    QByteArray stored = NegatedFile::Negate(record);
    for (const char matched : {'0', '1'}) {
        stored[MessageStoreFormat::kMatchedOffset] = NegatedFile::Byte(matched);
        if (image.indexOf(stored) >= 0)
            return true;
    }
    return false;
}
} // namespace

FeedSubscriber::FeedSubscriber(QString inboxPath, MessageFlow& flow, MessageStore& store, QObject* parent)
    : QObject(parent), m_inboxPath(std::move(inboxPath)), m_flow(flow), m_store(store), m_client(this) {
    connect(&m_client, &MqttClient::Connected, this, &FeedSubscriber::OnConnected);
    connect(&m_client, &MqttClient::StateChanged, this, &FeedSubscriber::Report);
    connect(&m_client, &MqttClient::MessageReceived, this, &FeedSubscriber::OnMessage);
    connect(&m_client, &MqttClient::Subscribed, this, &FeedSubscriber::OnSubscribed);
    connect(&m_client, &MqttClient::ConnectionLost, this, [this] { m_subscribed = false; });
}

FeedSubscriber::~FeedSubscriber() = default;

bool FeedSubscriber::Start(const ShareSettings& settings, const QString& clientId) {
    Stop();
    m_error.clear();
    auto fail = [&](const QString& why) {
        m_error = why;
        qCWarning(lcShare) << "remote feed not received:" << why;
        Report();
        return false;
    };
    const ShareSettings::Endpoint endpoint = settings.Check(true);
    if (!endpoint.broker)
        return fail(endpoint.error);
    const BrokerUrl& broker = *endpoint.broker;
    m_feed = endpoint.feed;
    auto inbox = std::make_unique<FeedInbox>(m_inboxPath);
    QString error;
    if (!inbox->Open(&error))
        return fail(QStringLiteral("共享收件箱 %1 无法读取：%2").arg(m_inboxPath, error));
    m_inbox = std::move(inbox);
    connect(m_inbox.get(), &FeedInbox::Ready, this, &FeedSubscriber::Deliver);
    connect(m_inbox.get(), &FeedInbox::StateChanged, this, &FeedSubscriber::Report);
    m_safeBase = m_store.SafeCount();
    m_handed = 0;
    if (StoreUnconfirmed())
        m_inbox->Compact();

    MqttClient::Options options;
    options.broker = broker;
    options.caFile = settings.caFile;
    options.clientId = clientId;
    options.cleanSession = false; // the broker keeps the feed while this desk is off
    qCInfo(lcShare).noquote() << "receiving feed" << m_feed << "from" << broker.Address() << "as" << clientId;
    m_client.Start(options);
    Report();
    return true;
}

void FeedSubscriber::Stop() {
    if (!m_inbox)
        return;
    m_client.Stop();
    m_subscribed = false;
    m_inbox.reset(); // waits for the inbox's writer; what it had not handed on is stored next start
    m_online.clear();
    Report();
}

bool FeedSubscriber::StoreUnconfirmed() {
    // The store takes messages in the order the inbox took them, so only the newest can be
    // missing: from the newest back to the first the store has.
    const QList<FeedPayload::FeedMessage>& taken = m_inbox->Unconfirmed();
    if (!taken.isEmpty() && !m_store.ImageKnown()) {
        // Without data.dat nothing can be told apart: left for a start that can read it.
        qCWarning(lcShare) << "the store cannot be read: messages taken before are not checked against it";
        return false;
    }
    qsizetype first = taken.size();
    const QByteArrayView image = m_store.StoredImage();
    while (first > 0 && !InStore(image, taken[first - 1].record))
        --first;
    for (qsizetype i = first; i < taken.size(); ++i) {
        qCInfo(lcShare).noquote() << "feed" << taken[i].feed << "seq" << taken[i].seq
                                  << "was taken but not stored before the program ended: stored now";
        Deliver(taken[i]);
    }
    return first == taken.size();
}

void FeedSubscriber::OnConnected() {
    // Asked at every connection: a broker that lost its sessions knows them again.
    const QString prefix = QStringLiteral("pelorin/%1/").arg(m_feed);
    m_subscribed = false;
    m_subscribing = {m_client.Subscribe(prefix + QStringLiteral("message/+"), 1),
                     m_client.Subscribe(prefix + QStringLiteral("status"), 1)};
    if (m_subscribing.contains(-1))
        qCWarning(lcShare) << "subscribing to" << prefix << "failed";
    Report();
}

void FeedSubscriber::OnSubscribed(int mid) {
    m_subscribing.removeOne(mid);
    if (!m_subscribing.isEmpty() || m_subscribed)
        return;
    m_subscribed = true;
    qCInfo(lcShare).noquote() << "subscribed to feed" << m_feed;
    Report();
}

bool FeedSubscriber::Receiving() const {
    return m_subscribed && m_client.CurrentState() == MqttClient::State::Connected;
}

void FeedSubscriber::OnMessage(const QString& topic, const QByteArray& payload) {
    if (!m_inbox)
        return;
    // pelorin/<feed>/message/<mailbox> or pelorin/<feed>/status, of the feed subscribed to.
    const QStringList level = topic.split(QLatin1Char('/'));
    const bool ours = level.size() >= 3 && level[0] == QLatin1String("pelorin") && FeedName::IsValid(level[1]) &&
                      (m_feed == QLatin1String("+") || level[1] == m_feed);
    if (ours && level.size() == 3 && level[2] == QLatin1String("status")) {
        if (payload.isEmpty()) { // the retained status cleared: nothing known
            m_online.remove(level[1]);
            return Report();
        }
        const std::optional<FeedPayload::Status> status = FeedPayload::DecodeStatus(payload);
        if (!status)
            return Drop(topic, QStringLiteral("no feed status"));
        m_online.insert(level[1], status->online);
        return Report();
    }
    bool mailboxOk = false;
    const int mailbox = level.size() == 4 ? level[3].toInt(&mailboxOk) : 0;
    if (!ours || level.size() != 4 || level[2] != QLatin1String("message") || !mailboxOk || mailbox < 1 ||
        mailbox > kMailboxCount)
        return Drop(topic, QStringLiteral("a topic outside the feed"));
    FeedPayload::Decoded decoded = FeedPayload::DecodeMessage(payload);
    if (!decoded.message)
        return Drop(topic, decoded.error);
    if (decoded.message->feed != level[1])
        return Drop(topic, QStringLiteral("the payload names feed %1").arg(decoded.message->feed));
    if (decoded.message->mailbox != mailbox)
        return Drop(topic, QStringLiteral("the payload names mailbox %1").arg(decoded.message->mailbox));
    if (!m_inbox->Take(std::move(*decoded.message)))
        qCDebug(lcShare) << "duplicate dropped:" << topic;
}

void FeedSubscriber::Deliver(const FeedPayload::FeedMessage& message) {
    ++m_handed;
    if (!m_flow.AcceptStoredRecord(message.record, message.label))
        qCWarning(lcShare).noquote() << "feed" << message.feed << "seq" << message.seq << "not taken by the flow";
    CompactWhenStored();
}

void FeedSubscriber::CompactWhenStored() {
    if (m_inbox && m_inbox->FileBytes() > kCompactBytes && m_store.SafeCount() - m_safeBase >= m_handed)
        m_inbox->Compact();
}

void FeedSubscriber::Drop(const QString& topic, const QString& why) {
    ++m_dropped;
    ++m_unlogged;
    if (m_lastLog.isValid() && m_lastLog.elapsed() < kLogEveryMs)
        return Report();
    qCWarning(lcShare).noquote() << "dropped a message on" << topic << "-" << why
                                 << (m_unlogged > 1 ? QStringLiteral("(%1 dropped since the last line)").arg(m_unlogged)
                                                    : QString());
    m_unlogged = 0;
    m_lastLog.start();
    Report();
}

qsizetype FeedSubscriber::Missing() const {
    return m_inbox ? m_inbox->Missing() : 0;
}

QString FeedSubscriber::StatusText() const {
    if (!m_inbox)
        return m_error.isEmpty() ? QStringLiteral("未共享") : QStringLiteral("未共享：%1").arg(m_error);
    QString text = QStringLiteral("远程接收");
    if (!Receiving()) {
        text += QStringLiteral("：正在连接");
        if (!m_client.LastError().isEmpty())
            text += QStringLiteral("（%1）").arg(m_client.LastError());
    }
    if (const qsizetype missing = Missing())
        text += QStringLiteral("，缺失 %1").arg(missing);
    if (m_dropped)
        text += QStringLiteral("，丢弃 %1 条无效信息").arg(m_dropped);
    if (m_inbox->Failing())
        text += QStringLiteral("；共享收件箱无法写入：%1").arg(m_inbox->LastError());
    return text;
}

QString FeedSubscriber::PortText() const {
    if (!m_inbox)
        return {};
    const QString prefix = QStringLiteral("远程 ");
    if (!Receiving())
        return prefix + ShownFeed(m_feed) + QStringLiteral(" 正在连接");
    if (m_online.isEmpty())
        return prefix + ShownFeed(m_feed) + QStringLiteral(" 等待状态");
    QStringList feeds;
    for (auto it = m_online.cbegin(); it != m_online.cend(); ++it)
        feeds << it.key() + (it.value() ? QStringLiteral(" 在线") : QStringLiteral(" 离线"));
    return prefix + feeds.join(QStringLiteral("，"));
}

void FeedSubscriber::Report() {
    if (!Receiving())
        m_online.clear(); // unknown until the broker tells again
    const QString status = StatusText();
    if (status != m_lastStatus) {
        m_lastStatus = status;
        Q_EMIT StatusChanged(status);
    }
    const QString port = PortText();
    if (port != m_lastPort) {
        m_lastPort = port;
        Q_EMIT PortTextChanged(port);
    }
}
