// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "feed/FeedPayload.h"
#include "feed/ShareSettings.h"
#include "mqtt/MqttClient.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class FeedInbox;
class MessageFlow;
class MessageStore;

// The second source of the message flow: a desk without a receiver takes a feed shared on a
// broker. It subscribes to pelorin/<feed>/message/+ and pelorin/<feed>/status (every feed with
// '+' when no name is given) at QoS 1 with a persistent session, so the broker keeps what comes
// while the desk is off. Every payload is checked (FeedPayload::DecodeMessage, the topic's feed
// and mailbox against the payload's); one that fails is dropped with a log line (at most one
// per few seconds) and never stored. A sound one goes through the inbox, which drops what was
// taken before and writes the rest ahead, and then into the message flow as a record stored
// elsewhere. At the start, messages the inbox has and the store lacks (a crash between the two)
// are stored first.
class FeedSubscriber : public QObject {
    Q_OBJECT
public:
    // inboxPath: share.inbox in the data directory. The flow and the store outlive this object;
    // the store has read data.dat (ReloadToday()) before Start().
    FeedSubscriber(QString inboxPath, MessageFlow& flow, MessageStore& store, QObject* parent = nullptr);
    ~FeedSubscriber() override;

    // Starts receiving as the settings say (url, feed: empty for every feed, CA file, user,
    // password) under the given client id. False with Error() when they cannot work.
    bool Start(const ShareSettings& settings, const QString& clientId);
    // Leaves the broker (the session stays: the broker keeps the feed meanwhile).
    void Stop();

    bool IsReceiving() const { return m_inbox != nullptr; }
    // The feed's name, or '+' for every feed.
    QString Feed() const { return m_feed; }
    QString Error() const { return m_error; }
    qsizetype Missing() const;
    quint64 Dropped() const { return m_dropped; }
    // What the share pane shows: 远程接收 and how it goes (正在连接, 缺失 N, …).
    QString StatusText() const;
    // What the port pane shows: the feeds' states from their status topic, "远程 desk1 在线".
    QString PortText() const;
    MqttClient& Client() { return m_client; }

Q_SIGNALS:
    void StatusChanged(const QString& text);
    void PortTextChanged(const QString& text);

private:
    void OnConnected();
    void OnSubscribed(int mid);
    bool Receiving() const; // connected, and the broker has the subscriptions
    void OnMessage(const QString& topic, const QByteArray& payload);
    void Deliver(const FeedPayload::FeedMessage& message);
    // Stores the messages the inbox took and the store lacks; true when there were none.
    bool StoreUnconfirmed();
    void CompactWhenStored();
    void Drop(const QString& topic, const QString& why);
    void Report();

    QString m_inboxPath;
    MessageFlow& m_flow;
    MessageStore& m_store;
    MqttClient m_client;
    std::unique_ptr<FeedInbox> m_inbox;
    QString m_feed;
    QString m_error;
    QMap<QString, bool> m_online; // feed -> online, from the status topic
    QList<int> m_subscribing;     // subscriptions the broker has not confirmed yet
    bool m_subscribed = false;
    quint64 m_dropped = 0;
    quint64 m_unlogged = 0; // drops since the last log line
    QElapsedTimer m_lastLog;
    quint64 m_safeBase = 0; // the store's safe count when receiving started
    quint64 m_handed = 0;   // messages handed to the flow since
    QString m_lastStatus, m_lastPort;
};
