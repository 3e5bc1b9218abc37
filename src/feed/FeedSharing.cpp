// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/FeedSharing.h"

#include "feed/FeedInbox.h"
#include "feed/FeedPublisher.h"
#include "feed/FeedSubscriber.h"
#include "feed/Outbox.h"
#include "feed/ShareLogging.h"
#include "feed/ShareSettings.h"
#include "messages/MessageFlow.h"
#include "store/MessageStore.h"

#include <QDir>

FeedSharing::FeedSharing(QString dataDirectory, MessageFlow& flow, MessageStore& store, QObject* parent)
    : QObject(parent), m_dataDirectory(std::move(dataDirectory)), m_flow(flow), m_store(store) {
    const QDir dir(m_dataDirectory);
    m_publisher = new FeedPublisher(dir.filePath(Outbox::FileName()), {}, this);
    m_subscriber = new FeedSubscriber(dir.filePath(FeedInbox::FileName()), flow, store, this);
    connect(&flow, &MessageFlow::MessageAccepted, m_publisher, &FeedPublisher::Publish);
    connect(m_publisher, &FeedPublisher::StatusChanged, this, [this] {
        if (!m_remote)
            Q_EMIT StatusChanged(StatusText());
    });
    connect(m_subscriber, &FeedSubscriber::StatusChanged, this, [this] {
        if (m_remote)
            Q_EMIT StatusChanged(StatusText());
    });
    connect(m_subscriber, &FeedSubscriber::PortTextChanged, this, [this](const QString& text) {
        if (m_remote)
            Q_EMIT RemotePortChanged(text);
    });
}

FeedSharing::~FeedSharing() = default;

QString FeedSharing::SettingsPath() const {
    return QDir(m_dataDirectory).filePath(ShareSettings::FileName());
}

ShareSettings FeedSharing::Load(const RunOptions& run, QString* error) {
    const QString path = SettingsPath();
    ShareSettings::LoadResult loaded = ShareSettings::Load(path);
    ShareSettings settings = loaded.settings;
    const QString url = !run.remoteUrl.isEmpty() ? run.remoteUrl : run.shareUrl;
    if (!url.isEmpty()) {
        settings.enabled = run.remoteUrl.isEmpty();
        settings.remote = !run.remoteUrl.isEmpty();
        settings.url = url;
        settings.user.clear(); // the address's own, if any
        settings.password.clear();
        if (settings.remote)
            settings.feed.clear(); // every feed, unless the run names one
    } else if (!loaded.error.isEmpty()) {
        *error = QStringLiteral("%1 无法读取（%2）").arg(QDir::toNativeSeparators(path), loaded.error);
    }
    if (!run.feed.isEmpty())
        settings.feed = run.feed;
    if ((settings.enabled || settings.remote) && loaded.error.isEmpty() && settings.clientId.isEmpty()) {
        // Made once and kept: two desks with the same data directory path (the same user name
        // on two machines) must not take each other's session on the broker.
        loaded.settings.clientId = ShareSettings::NewClientId();
        QString why;
        if (loaded.settings.Save(path, &why))
            settings.clientId = loaded.settings.clientId;
        else
            qCWarning(lcShare).noquote() << "the client id could not be kept in" << path << ":" << why;
    }
    return settings;
}

void FeedSharing::Start(const RunOptions& run) {
    m_error.clear();
    const ShareSettings settings = Load(run, &m_error);
    if (!m_error.isEmpty()) {
        Stop();
        SetRemote(false);
        Q_EMIT StatusChanged(StatusText());
        return;
    }
    if (settings.remote) {
        m_publisher->Stop();
        SetRemote(true);
        m_subscriber->Start(settings, settings.ClientId(m_dataDirectory, 'r'));
        Q_EMIT RemotePortChanged(m_subscriber->PortText());
    } else {
        m_subscriber->Stop();
        SetRemote(false);
        m_publisher->SetClientId(settings.ClientId(m_dataDirectory, 'p'));
        if (settings.enabled && m_publisher->Start(settings) && m_store.ImageKnown())
            m_publisher->CatchUp(m_store.StoredImage(),
                                 [this](QByteArrayView record) { return m_flow.MessageOf(record); });
        else if (!settings.enabled)
            m_publisher->Stop();
    }
    Q_EMIT StatusChanged(StatusText());
}

void FeedSharing::Stop() {
    m_publisher->Stop();
    m_subscriber->Stop();
}

void FeedSharing::SetRemote(bool remote) {
    if (remote == m_remote)
        return;
    m_remote = remote;
    Q_EMIT RemoteChanged(remote);
}

QString FeedSharing::StatusText() const {
    if (!m_error.isEmpty())
        return QStringLiteral("未共享：%1").arg(m_error);
    return m_remote ? m_subscriber->StatusText() : m_publisher->StatusText();
}

void FeedSharing::SetPortText(const QString& text) {
    m_publisher->SetPortText(text);
}
