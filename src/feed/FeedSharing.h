// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class FeedPublisher;
class FeedSubscriber;
class MessageFlow;
class MessageStore;
struct ShareSettings;

// How this desk takes part in a shared feed, as share.ini and the command line say: it shares
// what its receiver sends (FeedPublisher, fed by the message flow), or it is a remote desk that
// takes a feed from the broker into the flow (FeedSubscriber) and drives no receiver, or
// neither. The share pane's text and, on a remote desk, the port pane's come from here.
class FeedSharing : public QObject {
    Q_OBJECT
public:
    // What the command line sets for one run, over share.ini.
    struct RunOptions {
        QString shareUrl;
        QString remoteUrl;
        QString feed;
    };

    // dataDirectory holds share.ini, the outbox and the inbox. The flow and the store outlive
    // this object.
    FeedSharing(QString dataDirectory, MessageFlow& flow, MessageStore& store, QObject* parent = nullptr);
    ~FeedSharing() override;

    // (Re)starts as share.ini with the run's options over it says.
    void Start(const RunOptions& run = {});
    // Leaves the broker; the outbox and the inbox keep what is not done for the next start.
    void Stop();

    bool IsRemote() const { return m_remote; }
    QString SettingsPath() const;
    // The share pane's text.
    QString StatusText() const;
    // The port pane's text of this desk, told in the feed's status.
    void SetPortText(const QString& text);

    FeedPublisher& Publisher() const { return *m_publisher; }
    FeedSubscriber& Subscriber() const { return *m_subscriber; }

Q_SIGNALS:
    void StatusChanged(const QString& text);
    // The desk became a remote desk (no receiver) or stopped being one.
    void RemoteChanged(bool remote);
    // A remote desk's port pane: the remote feed's state.
    void RemotePortChanged(const QString& text);

private:
    ShareSettings Load(const RunOptions& run, QString* error);
    void SetRemote(bool remote);

    QString m_dataDirectory;
    MessageFlow& m_flow;
    MessageStore& m_store;
    FeedPublisher* m_publisher = nullptr;
    FeedSubscriber* m_subscriber = nullptr;
    bool m_remote = false;
    QString m_error; // why share.ini could not be read
};
