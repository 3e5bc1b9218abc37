// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/CommandRouter.h"

CommandRouter::CommandRouter(QObject* parent) : QObject(parent) {}

QAction* CommandRouter::Add(int id, const QString& text, QObject* owner) {
    auto* action = new QAction(text, owner);
    action->setProperty(kIdProperty, id);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] {
        if (const Handler handler = m_handlers.value(id))
            handler();
        UpdateCommandUi();
    });
    m_actions.insert(id, action);
    return action;
}

void CommandRouter::Bind(int id, Handler handler, Updater updater) {
    m_handlers.insert(id, std::move(handler));
    if (updater)
        m_updaters.insert(id, std::move(updater));
    UpdateCommandUi();
}

void CommandRouter::SetBusy(bool busy) {
    m_busy = busy;
    UpdateCommandUi();
}

void CommandRouter::UpdateCommandUi() {
    // Enabled = it has a handler, its update function agrees, and nothing long is running.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(m_handlers.contains(it.key()));
    for (auto it = m_updaters.cbegin(); it != m_updaters.cend(); ++it) {
        if (QAction* action = m_actions.value(it.key()))
            it.value()(*action);
    }
    if (m_busy) {
        for (QAction* action : std::as_const(m_actions))
            action->setEnabled(false);
    }
}

void CommandRouter::Clear() {
    m_handlers.clear();
    m_updaters.clear();
}
