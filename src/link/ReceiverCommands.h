// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Settings.h"
#include "link/StatusQuery.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CommandRouter;
class InputBlocker;
class QWidget;
class ReceiverSession;

// The receiver's commands (开机, 关机, 存储信息机, 查看工作状态, 通讯设置) over the session, with
// what they tell the user: the port's and the receiver's state texts, the warnings and the
// status and port dialogs, which open over the parent widget. The port, its rate and the model
// are read from and kept in the settings given, which outlive this object.
class ReceiverCommands : public QObject {
    Q_OBJECT
public:
    ReceiverCommands(ReceiverSession& session, Settings& settings, CommandRouter& router, QWidget* parent);
    ~ReceiverCommands() override;

    void BindCommands();
    // Whether the program has been asked to end: no dialog opens then.
    void SetQuitCheck(std::function<bool()> quitRequested) { m_quitRequested = std::move(quitRequested); }

    // The session as the settings say: the storage model's poll, and the settings' port bound to
    // device (when not empty) for this run.
    void Prepare(const QString& device);
    // The link closed and the poll stopped for good: the program ends.
    void Shutdown();

    // While reason is not empty the receiver is not this program's to drive (a remote desk):
    // the link is closed and the receiver's commands are disabled, their tooltip saying why.
    void SetDisabled(const QString& reason);
    bool IsDisabled() const { return !m_disabledReason.isEmpty(); }

    void OpenLink();
    void CloseLink();
    bool IsLinkOpen() const;
    void SwitchReceiverModel();
    void QueryDeviceStatus();
    bool IsStatusQueryRunning() const;
    void ChangePortSettings();

Q_SIGNALS:
    void PortStateChanged(const QString& text);
    void ReceiverStateChanged(const QString& text);

private:
    void ReportOpened(bool opened);
    void FinishStatusQuery(const StatusQuery::Result& result, bool interrupted);

    ReceiverSession& m_session;
    Settings& m_settings;
    CommandRouter& m_router;
    QWidget* m_parent;
    std::function<bool()> m_quitRequested = [] { return false; };
    std::unique_ptr<InputBlocker> m_queryBlocker; // while the status query runs
    bool m_shutDown = false;
    bool m_statusQueryWhenBack = false; // a status query asked for while the device was away
    QString m_disabledReason;
};
