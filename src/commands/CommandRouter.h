// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QHash>
#include <QObject>
#include <functional>

// Routes commands by their IDs: each QAction carries its ID, a handler is bound to it, and an
// optional update function sets its enabled and checked state. A command with no handler stays
// disabled.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(QAction&)>;

    explicit CommandRouter(QObject* parent = nullptr);

    QAction* Add(int id, const QString& text, QObject* owner);
    QAction* Action(int id) const { return m_actions.value(id); }
    const QHash<int, QAction*>& Actions() const { return m_actions; }

    void Bind(int id, Handler handler, Updater updater = {});

    // Refreshes every bound command's state; runs after each command too.
    void UpdateCommandUi();

    // While busy (a long receiver exchange runs) every command is disabled; the check marks
    // still follow their state.
    void SetBusy(bool busy);

    // Forgets every handler and update function: the windows they touch are going away.
    void Clear();

    static constexpr const char* kIdProperty = "commandId";

private:
    QHash<int, QAction*> m_actions;
    QHash<int, Handler> m_handlers;
    QHash<int, Updater> m_updaters;
    bool m_busy = false;
};
