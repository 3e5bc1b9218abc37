// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/FeedPublisher.h"

#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "feed/FeedPayload.h"
#include "feed/Outbox.h"
#include "feed/ShareLogging.h"
#include "store/MessageStoreFormat.h"

namespace {
// Messages published and not yet acknowledged at once; more wait in the outbox, so a long
// backlog after an outage leaves at the pace the broker takes it.
constexpr int kWindow = 200;
} // namespace

FeedPublisher::FeedPublisher(QString outboxPath, QString clientId, QObject* parent)
    : QObject(parent), m_outboxPath(std::move(outboxPath)), m_clientId(std::move(clientId)), m_client(this) {
    connect(&m_client, &MqttClient::Connected, this, [this] {
        m_inFlight.clear();
        m_sentUpTo = 0;
        PublishStatus(true);
        SendWaiting();
        Report();
    });
    connect(&m_client, &MqttClient::ConnectionLost, this, [this] {
        m_inFlight.clear();
        m_sentUpTo = 0;
    });
    connect(&m_client, &MqttClient::StateChanged, this, &FeedPublisher::Report);
    connect(&m_client, &MqttClient::Acknowledged, this, &FeedPublisher::OnAcknowledged);
}

FeedPublisher::~FeedPublisher() = default;

bool FeedPublisher::Start(const ShareSettings& settings) {
    Stop();
    m_error.clear();
    auto fail = [&](const QString& why) {
        m_error = why;
        qCWarning(lcShare) << "sharing not started:" << why;
        Report();
        return false;
    };
    const ShareSettings::Endpoint endpoint = settings.Check(false);
    if (!endpoint.broker)
        return fail(endpoint.error);
    const BrokerUrl& broker = *endpoint.broker;
    m_feed = endpoint.feed;
    auto outbox = std::make_unique<Outbox>(m_outboxPath);
    QString error;
    if (!outbox->Open(&error))
        return fail(QStringLiteral("共享发件箱 %1 无法读取：%2").arg(m_outboxPath, error));
    m_outbox = std::move(outbox);
    connect(m_outbox.get(), &Outbox::Publishable, this, &FeedPublisher::SendWaiting);
    connect(m_outbox.get(), &Outbox::StateChanged, this, &FeedPublisher::Report);

    MqttClient::Options options;
    options.broker = broker;
    options.caFile = settings.caFile;
    options.clientId = m_clientId;
    options.maxInflight = kWindow + 16; // room for the status beside a full window
    options.will = OfflineWill();
    qCInfo(lcShare).noquote() << "sharing feed" << m_feed << "on" << broker.Address() << "-" << Waiting()
                              << "messages waiting, next seq" << m_outbox->NextSeq();
    m_client.Start(options);
    Report();
    return true;
}

void FeedPublisher::Stop() {
    if (!m_outbox)
        return;
    if (m_client.CurrentState() == MqttClient::State::Connected)
        PublishStatus(false);
    m_client.Stop();
    m_inFlight.clear();
    m_sentUpTo = 0;
    m_outbox->Close();
    m_outbox.reset(); // waits for the outbox's writer
    Report();
}

void FeedPublisher::Publish(const AcceptedMessage& message) {
    if (!m_outbox)
        return;
    const quint64 seq = m_outbox->NextSeq();
    if (!m_outbox->Add(FeedPayload::MessageTopic(m_feed, message.mailbox),
                       FeedPayload::EncodeMessage(m_feed, seq, message), message.record))
        qCWarning(lcShare) << "outbox full: message" << message.number << "not shared";
}

void FeedPublisher::CatchUp(QByteArrayView storeImage,
                            const std::function<std::optional<AcceptedMessage>(QByteArrayView record)>& messageOf) {
    using namespace MessageStoreFormat;
    if (!m_outbox)
        return;
    const auto newest = NextRecord(storeImage, 0);
    const QByteArray accounted = m_outbox->AccountedRecord();
    if (!m_outbox->ClosedCleanly() && !accounted.isEmpty()) {
        const qsizetype at = storeImage.indexOf(NegatedFile::Negate(accounted));
        if (at < 0) {
            qCInfo(lcShare) << "the last shared record is not in the store: nothing to catch up with";
        } else {
            QList<QByteArray> missed; // newest first, as the store keeps them
            for (auto span = newest; span && span->begin < at; span = NextRecord(storeImage, span->end + 1))
                missed.append(NegatedFile::Negate(storeImage.sliced(span->begin, span->end + 1 - span->begin)));
            for (auto it = missed.crbegin(); it != missed.crend(); ++it) {
                if (const std::optional<AcceptedMessage> message = messageOf(*it)) {
                    qCInfo(lcShare) << "message" << message->number
                                    << "was stored but not shared before the program ended: shared now";
                    Publish(*message);
                }
            }
        }
    }
    if (newest)
        m_outbox->AccountFor(NegatedFile::Negate(storeImage.sliced(newest->begin, newest->end + 1 - newest->begin)));
}

void FeedPublisher::SendWaiting() {
    if (!m_outbox || m_client.CurrentState() != MqttClient::State::Connected)
        return;
    const quint64 publishable = m_outbox->PublishableSeq();
    const auto& pending = m_outbox->Pending();
    for (auto it = pending.upper_bound(m_sentUpTo); it != pending.end() && it->first <= publishable; ++it) {
        if (m_inFlight.size() >= kWindow)
            break;
        const int mid = m_client.Publish(it->second.topic, it->second.payload, 1, false);
        if (mid < 0)
            break;
        m_inFlight.insert(mid, it->first);
        m_sentUpTo = it->first;
    }
}

void FeedPublisher::OnAcknowledged(int mid) {
    const auto it = m_inFlight.find(mid);
    if (it == m_inFlight.end())
        return; // a status message
    const quint64 seq = it.value();
    m_inFlight.erase(it);
    if (m_outbox)
        m_outbox->Acknowledge(seq);
    SendWaiting();
}

void FeedPublisher::SetPortText(const QString& text) {
    if (text == m_portText)
        return;
    m_portText = text;
    m_client.SetWill(OfflineWill());
    if (m_client.CurrentState() == MqttClient::State::Connected)
        PublishStatus(true);
}

void FeedPublisher::PublishStatus(bool online) {
    m_client.Publish(FeedPayload::StatusTopic(m_feed), FeedPayload::EncodeStatus(online, m_portText, Clock::Now()), 1,
                     true);
}

MqttClient::Will FeedPublisher::OfflineWill() const {
    return MqttClient::Will{FeedPayload::StatusTopic(m_feed),
                            FeedPayload::EncodeStatus(false, m_portText, Clock::Now()), 1, true};
}

int FeedPublisher::Waiting() const {
    return m_outbox ? int(m_outbox->Pending().size()) : 0;
}

QString FeedPublisher::StatusText() const {
    if (!m_outbox)
        return m_error.isEmpty() ? QStringLiteral("未共享") : QStringLiteral("未共享：%1").arg(m_error);
    QString text;
    const int waiting = Waiting();
    if (m_client.CurrentState() == MqttClient::State::Connected) {
        text = waiting ? QStringLiteral("等待发送 %1").arg(waiting) : QStringLiteral("已共享");
    } else {
        text = QStringLiteral("正在连接");
        if (!m_client.LastError().isEmpty())
            text += QStringLiteral("（%1）").arg(m_client.LastError());
        if (waiting)
            text += QStringLiteral("，等待发送 %1").arg(waiting);
    }
    if (m_outbox->Failing())
        text += QStringLiteral("；共享发件箱无法写入：%1").arg(m_outbox->LastError());
    if (m_outbox->Refused())
        text += QStringLiteral("；共享发件箱已满，%1 条未共享").arg(m_outbox->Refused());
    return text;
}

void FeedPublisher::Report() {
    const QString text = StatusText();
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    Q_EMIT StatusChanged(text);
}
