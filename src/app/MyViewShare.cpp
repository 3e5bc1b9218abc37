// SPDX-License-Identifier: GPL-3.0-or-later
// The view's side of sharing the feed: the publisher, its settings and its status pane.
#include "app/MyView.h"

#include "app/LaunchOptions.h"
#include "app/PaneIds.h"
#include "base/DataDirectory.h"
#include "pipeline/MessageFlow.h"
#include "share/FeedPublisher.h"
#include "share/Outbox.h"
#include "share/ShareSettingsDlg.h"
#include "widgets/ModalSeam.h"

void CMyView::CreateSharing() {
    m_publisher = new FeedPublisher(DataDirectory::FilePath(Outbox::FileName()),
                                    ShareSettings::ClientId(DataDirectory::Path(), 'p'), this);
    connect(m_publisher, &FeedPublisher::StatusChanged, this,
            [this](const QString& text) { SetStatusPane(Pane::kShare, text); });
    connect(m_flow, &MessageFlow::MessageAccepted, m_publisher, &FeedPublisher::Publish);
}

void CMyView::StartSharing() {
    const LaunchOptions& launch = LaunchOptions::Current();
    ShareSettings::LoadResult loaded = ShareSettings::Load(DataDirectory::FilePath(ShareSettings::FileName()));
    ShareSettings settings = loaded.settings;
    if (!launch.shareUrl.isEmpty()) {
        settings.enabled = true;
        settings.url = launch.shareUrl;
        settings.user.clear(); // the address's own, if any
        settings.password.clear();
    }
    if (!launch.feed.isEmpty())
        settings.feed = launch.feed;
    if (!loaded.error.isEmpty() && launch.shareUrl.isEmpty()) {
        SetStatusPane(Pane::kShare, QStringLiteral("未共享：%1 无法读取（%2）")
                                        .arg(DataDirectory::FilePath(ShareSettings::FileName()), loaded.error));
        return;
    }
    if (settings.enabled)
        m_publisher->Start(settings);
    else
        m_publisher->Stop();
    SetStatusPane(Pane::kShare, m_publisher->StatusText());
}

void CMyView::StopSharing() {
    m_publisher->Stop();
}

void CMyView::ChangeShareSettings() {
    CShareSettingsDlg dialog(DataDirectory::FilePath(ShareSettings::FileName()), m_publisher->StatusText(), this);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    // The dialog's settings hold from now on, also over a --share of this run.
    LaunchOptions::Current().shareUrl.clear();
    LaunchOptions::Current().feed.clear();
    StartSharing();
}
