// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mqtt/BrokerUrl.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;
class QTimer;

// One connection to an MQTT broker through libmosquitto, driven by the thread's event loop: the
// library's socket is watched with socket notifiers and its housekeeping (keep-alive) runs on a
// timer, so every signal comes on the thread that owns the client and nothing blocks it (a host
// name is looked up on Qt's lookup threads, but for TLS, whose certificate check needs the name). A lost connection is
// made again with a growing delay (1 s doubling to 30 s); each connection has a library handle of its own, so nothing
// the library kept of an old one is sent again behind the caller's back.
class MqttClient : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Connected };
    struct Will {
        QString topic;
        QByteArray payload;
        int qos = 1;
        bool retain = true;
    };
    struct Options {
        BrokerUrl broker;
        QString caFile; // mqtts: the certificate authorities to trust; empty: the system's
        QString clientId;
        bool cleanSession = true;
        bool mqtt5 = false; // else MQTT 3.1.1
        int keepAliveSeconds = 30;
        int maxInflight = 256; // QoS 1/2 messages on their way at once
        std::optional<Will> will;
    };

    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    // Connects, and connects again after every loss until Stop().
    void Start(const Options& options);
    // Writes what is queued (at most about a second's wait), says goodbye to the broker (so no
    // last will is published) and stops.
    void Stop();
    // The last will of the next connections.
    void SetWill(std::optional<Will> will);

    State CurrentState() const { return m_state; }
    // Why the last connection failed or was lost (empty once connected).
    QString LastError() const { return m_lastError; }

    // Queues a message for the broker; returns its message id, or -1 when not connected.
    int Publish(const QString& topic, QByteArrayView payload, int qos, bool retain);
    // Asks for the messages of the pattern; returns the request's id (Subscribed() tells when the
    // broker has it), or -1 when not connected.
    int Subscribe(const QString& pattern, int qos);

Q_SIGNALS:
    void StateChanged();
    void Connected(bool sessionPresent);
    void ConnectionLost(const QString& reason);
    // The broker acknowledged the message with this id (QoS 1 and 2); QoS 0: it was written.
    void Acknowledged(int mid);
    // The broker took the subscription with this id.
    void Subscribed(int mid);
    void MessageReceived(const QString& topic, const QByteArray& payload);

private:
    static void OnConnect(mosquitto*, void* self, int rc, int flags);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* grantedQos);

    void Connect();
    void ConnectTo(const QString& host); // the broker's address, or its name for TLS
    void TearDown();
    void Lose(QString reason); // a copy: the reason may be a member that tearing down clears
    void AfterLoop(int rc);
    void WatchWrites();
    void SetState(State state);
    QString ErrorText(int rc) const;

    Options m_options;
    bool m_running = false;
    mosquitto* m_mosq = nullptr;
    State m_state = State::Idle;
    QString m_lastError;
    QString m_pendingLoss; // a failure a library callback reported, acted on after the call
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    QTimer* m_misc = nullptr;
    QTimer* m_retry = nullptr;
    QTimer* m_connectTimeout = nullptr;
    int m_backoffMs = 0;
    int m_lookupId = -1;     // the host name lookup under way
    QStringList m_addresses; // the name's addresses not yet tried
};
