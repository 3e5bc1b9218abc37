// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttClient.h"

#include "mqtt/MqttLogging.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

namespace {

constexpr int kFirstRetryMs = 1000;
constexpr int kLastRetryMs = 30000;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kMiscIntervalMs = 1000;

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttClient::MqttClient(QObject* parent) : QObject(parent) {
    InitLibrary();
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &MqttClient::Connect);
    m_connectTimeout = new QTimer(this);
    m_connectTimeout->setSingleShot(true);
    connect(m_connectTimeout, &QTimer::timeout, this,
            [this] { Lose(QStringLiteral("代理服务器 %1 没有应答").arg(m_options.broker.Address())); });
    m_misc = new QTimer(this);
    m_misc->setInterval(kMiscIntervalMs);
    connect(m_misc, &QTimer::timeout, this, [this] {
        if (!m_mosq)
            return;
        int rc = mosquitto_loop_misc(m_mosq);
        // Bytes a TLS layer already took off the socket raise no notifier: read them here.
        if (rc == MOSQ_ERR_SUCCESS && m_options.broker.tls)
            rc = mosquitto_loop_read(m_mosq, 1);
        AfterLoop(rc);
    });
}

MqttClient::~MqttClient() {
    TearDown();
}

void MqttClient::Start(const Options& options) {
    TearDown();
    m_options = options;
    m_running = true;
    m_backoffMs = 0;
    m_lastError.clear();
    Connect();
}

void MqttClient::SetWill(std::optional<Will> will) {
    m_options.will = std::move(will);
}

void MqttClient::SetState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT StateChanged();
}

QString MqttClient::ErrorText(int rc) const {
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

void MqttClient::Connect() {
    TearDown();
    m_addresses.clear();
    if (!m_running)
        return;
    const BrokerUrl& b = m_options.broker;
    // The library looks a host name up on the calling thread, which a slow name server would
    // stall: it is looked up on Qt's lookup threads first and the library gets the address.
    // With TLS the library must check the certificate against the name, so it gets the name.
    if (!b.tls && QHostAddress(b.host).isNull()) {
        SetState(State::Connecting);
        m_connectTimeout->start(kConnectTimeoutMs);
        m_lookupId = QHostInfo::lookupHost(b.host, this, [this](const QHostInfo& info) {
            if (info.lookupId() != m_lookupId)
                return; // an older lookup
            m_lookupId = -1;
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
                return Lose(QStringLiteral("找不到代理服务器 %1：%2").arg(m_options.broker.host, info.errorString()));
            // Each address in the resolver's order, as the library would try them.
            for (const QHostAddress& address : info.addresses())
                m_addresses.append(address.toString());
            ConnectTo(m_addresses.takeFirst());
        });
        return;
    }
    ConnectTo(b.host);
}

void MqttClient::ConnectTo(const QString& host) {
    const BrokerUrl& b = m_options.broker;
    const QByteArray clientId = m_options.clientId.toUtf8();
    m_mosq = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), m_options.cleanSession, this);
    if (!m_mosq) {
        Lose(QStringLiteral("无法建立连接：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, m_options.mqtt5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m_mosq, unsigned(m_options.maxInflight));
    mosquitto_connect_with_flags_callback_set(m_mosq, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::OnDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::OnPublish);
    mosquitto_message_callback_set(m_mosq, &MqttClient::OnMessage);
    mosquitto_subscribe_callback_set(m_mosq, &MqttClient::OnSubscribe);
    auto fail = [&](const QString& what, int rc) { Lose(QStringLiteral("%1：%2").arg(what, ErrorText(rc))); };
    if (!b.user.isEmpty()) {
        const int rc = mosquitto_username_pw_set(m_mosq, b.user.toUtf8().constData(),
                                                 b.password.isEmpty() ? nullptr : b.password.toUtf8().constData());
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("用户名或密码无法使用"), rc);
    }
    if (b.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_options.caFile.isEmpty()) {
            mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray ca = m_options.caFile.toLocal8Bit();
            rc = mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("证书文件 %1 无法使用").arg(m_options.caFile), rc);
    }
    if (const auto& w = m_options.will) {
        const int rc = mosquitto_will_set(m_mosq, w->topic.toUtf8().constData(), int(w->payload.size()),
                                          w->payload.constData(), w->qos, w->retain);
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("遗嘱消息无法设置"), rc);
    }
    SetState(State::Connecting);
    const int rc =
        mosquitto_connect_async(m_mosq, host.toUtf8().constData(), b.port, qMax(5, m_options.keepAliveSeconds));
    if (rc != MOSQ_ERR_SUCCESS)
        return fail(QStringLiteral("无法连接代理服务器 %1").arg(b.Address()), rc);
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0)
        return Lose(QStringLiteral("无法连接代理服务器 %1").arg(b.Address()));
    m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, [this] { AfterLoop(mosquitto_loop_read(m_mosq, 1)); });
    m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this, [this] { AfterLoop(mosquitto_loop_write(m_mosq, 1)); });
    m_misc->start();
    m_connectTimeout->start(kConnectTimeoutMs);
    WatchWrites();
}

void MqttClient::TearDown() {
    m_misc->stop();
    m_connectTimeout->stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // A notifier may be the one whose signal runs this: it goes once that signal is done.
    for (QSocketNotifier** notifier : {&m_read, &m_write}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    m_pendingLoss.clear();
}

void MqttClient::Lose(QString reason) {
    TearDown();
    if (m_running && m_state != State::Connected && !m_addresses.isEmpty())
        return ConnectTo(m_addresses.takeFirst()); // the name's next address
    m_addresses.clear();
    m_lastError = reason;
    qCInfo(lcMqtt) << "broker connection:" << reason;
    if (!m_running) {
        SetState(State::Idle);
        return;
    }
    SetState(State::Connecting);
    Q_EMIT ConnectionLost(reason);
    Q_EMIT StateChanged(); // the reason changed
    m_backoffMs = m_backoffMs ? qMin(m_backoffMs * 2, kLastRetryMs) : kFirstRetryMs;
    m_retry->start(m_backoffMs);
}

void MqttClient::AfterLoop(int rc) {
    if (!m_mosq)
        return;
    if (!m_pendingLoss.isEmpty())
        return Lose(m_pendingLoss);
    if (rc != MOSQ_ERR_SUCCESS) {
        const QString why =
            rc == MOSQ_ERR_CONN_LOST && m_state == State::Connected
                ? QStringLiteral("与代理服务器 %1 的连接断开").arg(m_options.broker.Address())
                : QStringLiteral("无法连接代理服务器 %1：%2").arg(m_options.broker.Address(), ErrorText(rc));
        return Lose(why);
    }
    WatchWrites();
}

void MqttClient::WatchWrites() {
    if (m_write)
        m_write->setEnabled(mosquitto_want_write(m_mosq));
}

int MqttClient::Publish(const QString& topic, QByteArrayView payload, int qos, bool retain) {
    if (!m_mosq || m_state != State::Connected)
        return -1;
    int mid = 0;
    const int rc =
        mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(), int(payload.size()), payload.data(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        qCWarning(lcMqtt) << "publish to" << topic << "refused:" << ErrorText(rc);
        return -1;
    }
    WatchWrites();
    return mid;
}

int MqttClient::Subscribe(const QString& pattern, int qos) {
    if (!m_mosq || m_state != State::Connected)
        return -1;
    int mid = 0;
    const int rc = mosquitto_subscribe(m_mosq, &mid, pattern.toUtf8().constData(), qos);
    WatchWrites();
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

void MqttClient::Stop() {
    m_running = false;
    m_retry->stop();
    if (m_mosq && m_state == State::Connected) {
        mosquitto_disconnect(m_mosq);
        // The library's own wait: what is queued, the goodbye last, goes out before the socket
        // closes.
        for (int i = 0; i < 20 && mosquitto_want_write(m_mosq); ++i)
            if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    TearDown();
    SetState(State::Idle);
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc, int flags) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        client->m_pendingLoss =
            QStringLiteral("代理服务器 %1 拒绝连接：%2")
                .arg(client->m_options.broker.Address(), QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    client->m_connectTimeout->stop();
    client->m_backoffMs = 0;
    client->m_lastError.clear();
    client->SetState(State::Connected);
    Q_EMIT client->Connected(flags & 1);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0 && client->m_pendingLoss.isEmpty())
        client->m_pendingLoss = QStringLiteral("与代理服务器 %1 的连接断开").arg(client->m_options.broker.Address());
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
    Q_EMIT static_cast<MqttClient*>(self)->Acknowledged(mid);
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    Q_EMIT static_cast<MqttClient*>(self)->MessageReceived(
        QString::fromUtf8(message->topic), QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
}

void MqttClient::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    Q_EMIT static_cast<MqttClient*>(self)->Subscribed(mid);
}
