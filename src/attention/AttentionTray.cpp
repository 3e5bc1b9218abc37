// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/AttentionTray.h"

#include "attention/AttentionNotice.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

CAttentionTray::CAttentionTray(AttentionNotice& notice, const QIcon& icon, QObject* parent)
    : QObject(parent), m_notice(notice) {
    m_noticesAction = new QAction(NoticesText(), this);
    m_noticesAction->setObjectName(QStringLiteral("noticesAction"));
    m_noticesAction->setCheckable(true);
    connect(m_noticesAction, &QAction::toggled, this, [this](bool on) { m_notice.SetEnabled(on); });
    connect(&m_notice, &AttentionNotice::Changed, this, &CAttentionTray::ShowState);
    connect(&m_notice, &AttentionNotice::NoticeRaised, this, &CAttentionTray::ShowNotice);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_menu = new QMenu;
        m_menu->addAction(m_noticesAction);
        m_icon = new QSystemTrayIcon(icon, this);
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                Q_EMIT Activated();
        });
        connect(m_icon, &QSystemTrayIcon::messageClicked, this, &CAttentionTray::Activated);
        m_icon->show();
    }
    ShowState();
}

CAttentionTray::~CAttentionTray() {
    delete m_icon;
    delete m_menu; // a context menu has no parent to take it
}

QString CAttentionTray::NoticesText() {
    return QStringLiteral("桌面提示我的信息");
}

bool CAttentionTray::IsShown() const {
    return m_icon && m_icon->isVisible();
}

void CAttentionTray::ShowState() {
    const QSignalBlocker blocker(m_noticesAction);
    m_noticesAction->setChecked(m_notice.Enabled());
    if (m_icon)
        m_icon->setToolTip(m_notice.ToolTip());
}

void CAttentionTray::ShowNotice(const QString& title, const QString& text) {
    if (m_icon && QSystemTrayIcon::supportsMessages())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}
