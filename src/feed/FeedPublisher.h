// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "feed/ShareSettings.h"
#include "messages/AcceptedMessage.h"
#include "mqtt/MqttClient.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Outbox;

// Shares the accepted messages of this desk as a feed on a broker: each one, numbered by the
// feed's sequence, goes into the outbox and is published from there at QoS 1 once the outbox
// has it on disk; the broker's acknowledgement takes it out again. Messages wait in the outbox
// while the broker is away and go out in order after the next connection, so a subscriber sees
// each at least once. The feed's status topic is retained: online with the port pane's text
// while connected, offline through the last will when the connection drops, and offline from
// Stop() at a clean exit. Nothing here ever blocks the caller on the disk or the network.
class FeedPublisher : public QObject {
    Q_OBJECT
public:
    // outboxPath: share.outbox in the data directory; clientId: stable per data directory.
    FeedPublisher(QString outboxPath, QString clientId, QObject* parent = nullptr);
    ~FeedPublisher() override;

    // Starts sharing as the settings say. False with Error() when they cannot work (a bad broker
    // address or feed name, an outbox that cannot be read); nothing is shared then.
    bool Start(const ShareSettings& settings);
    // The client id of the next Start().
    void SetClientId(const QString& clientId) { m_clientId = clientId; }
    // Publishes the offline status and leaves the broker; what is not yet acknowledged stays in
    // the outbox for the next start.
    void Stop();

    // The message flow's one signal per accepted message arrives here.
    void Publish(const AcceptedMessage& message);
    // Right after Start(), with the store's image (newest first): when the program ended while
    // sharing, the records stored after the last one the outbox accounts for (kept by the store
    // but killed before their message reached the outbox) are shared now, oldest first; messageOf
    // reads a plain record. From then on the outbox accounts for the newest stored record, so
    // what is stored while this desk does not share is never shared later.
    void CatchUp(QByteArrayView storeImage,
                 const std::function<std::optional<AcceptedMessage>(QByteArrayView record)>& messageOf);
    // The port pane's text, told in the status topic.
    void SetPortText(const QString& text);

    bool IsSharing() const { return m_outbox != nullptr; }
    QString Feed() const { return m_feed; }
    QString Error() const { return m_error; }
    int Waiting() const;
    // What the status bar shows: 未共享 / 正在连接 / 已共享 / 等待发送 N, with the reason of a
    // failure behind it.
    QString StatusText() const;
    MqttClient& Client() { return m_client; }

Q_SIGNALS:
    void StatusChanged(const QString& text);

private:
    void SendWaiting();
    void OnAcknowledged(int mid);
    void PublishStatus(bool online);
    MqttClient::Will OfflineWill() const;
    void Report();

    QString m_outboxPath;
    QString m_clientId;
    MqttClient m_client;
    std::unique_ptr<Outbox> m_outbox;
    QString m_feed;
    QString m_error;
    QString m_portText;
    QHash<int, quint64> m_inFlight; // message id -> seq, this connection
    quint64 m_sentUpTo = 0;         // the last seq published on this connection
    QString m_lastStatus;
};
