// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class AttentionNotice;
class QAction;
class QMenu;
class QSystemTrayIcon;

// Puts the attention notice on the desktop: a tray icon whose tooltip counts the unseen
// attention messages, a notification for each message announced, and a menu that switches the
// notices on and off. Where the desktop has no tray nothing is shown; the menu's action still
// works.
class CAttentionTray : public QObject {
    Q_OBJECT
public:
    CAttentionTray(AttentionNotice& notice, const QIcon& icon, QObject* parent = nullptr);
    ~CAttentionTray() override;

    bool IsShown() const;
    QAction* NoticesAction() const { return m_noticesAction; }
    static QString NoticesText();

Q_SIGNALS:
    // The user clicked the icon or a notification.
    void Activated();

private:
    void ShowState();
    void ShowNotice(const QString& title, const QString& text);

    AttentionNotice& m_notice;
    QAction* m_noticesAction = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QSystemTrayIcon> m_icon;
};
