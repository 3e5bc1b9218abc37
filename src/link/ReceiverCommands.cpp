// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ReceiverCommands.h"

#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/DeviceStatusDlg.h"
#include "link/PortMap.h"
#include "link/PortSettingsDlg.h"
#include "link/ReceiverSession.h"
#include "widgets/InputBlocker.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

namespace {
QString OpenedText(const QString& port) {
    return port + QStringLiteral(" 已经打开");
}
QString CannotOpenText(const QString& port) {
    return port + QStringLiteral(" 无法打开");
}
QString CannotOpenWarning(const QString& port) {
    return QStringLiteral("端口“") + port + QStringLiteral("”未发现或者被其他软件占用，无法打开！");
}
const QString kClosedText = QStringLiteral("    已经关机");
const QString kWarningCaption = QStringLiteral("警告");
const QString kCheckingText = QStringLiteral("正在检测...");
const QString kQueryFailedText = QStringLiteral("联机失败!");
const QString kQueryFailedMessage = QStringLiteral("读取信息失败！请检查连线或机型。");
const QString kErrorCaption = QStringLiteral("错误");
} // namespace

ReceiverCommands::ReceiverCommands(ReceiverSession& session, Settings& settings, CommandRouter& router, QWidget* parent)
    : QObject(parent), m_session(session), m_settings(settings), m_router(router), m_parent(parent) {
    connect(&m_session, &ReceiverSession::Closed, this, [this] { Q_EMIT PortStateChanged(kClosedText); });
    // A device that went away is opened again by the link; meanwhile the status bar says why it
    // cannot be, once per change, and a status query waits for it.
    const auto port = [this] { return QString::fromLatin1(m_settings.portName); };
    connect(&m_session, &ReceiverSession::DeviceLost, this, [this, port] {
        m_statusQueryWhenBack = m_statusQueryWhenBack || m_session.IsStatusQueryRunning();
        Q_EMIT PortStateChanged(ReceiverSession::AwayText(port(), CSerialLink::Away::Removed));
        m_router.UpdateCommandUi();
    });
    connect(&m_session, &ReceiverSession::StillAway, this, [this, port](CSerialLink::Away reason) {
        Q_EMIT PortStateChanged(ReceiverSession::AwayText(port(), reason));
    });
    connect(&m_session, &ReceiverSession::DeviceBack, this, [this, port] {
        Q_EMIT PortStateChanged(OpenedText(port()));
        m_router.UpdateCommandUi();
        if (std::exchange(m_statusQueryWhenBack, false))
            QueryDeviceStatus();
    });
    connect(&m_session, &ReceiverSession::StatusQueryFinished, this, &ReceiverCommands::FinishStatusQuery);
}

ReceiverCommands::~ReceiverCommands() = default;

void ReceiverCommands::BindCommands() {
    // Each command's state, and why it is off when the receiver is not ours to drive.
    const auto state = [this](QAction& action, bool enabled) {
        action.setEnabled(enabled && m_disabledReason.isEmpty());
        action.setToolTip(m_disabledReason); // empty: the action's own text
    };
    m_router.Bind(
        Cmd::kPowerOn, [this] { OpenLink(); }, [this, state](QAction& action) { state(action, !IsLinkOpen()); });
    m_router.Bind(
        Cmd::kPowerOff, [this] { CloseLink(); }, [this, state](QAction& action) { state(action, IsLinkOpen()); });
    m_router.Bind(
        Cmd::kStorageModel, [this] { SwitchReceiverModel(); },
        [this, state](QAction& action) {
            action.setChecked(m_settings.storageModel);
            state(action, true);
        });
    m_router.Bind(
        Cmd::kDeviceStatus, [this] { QueryDeviceStatus(); }, [state](QAction& action) { state(action, true); });
    m_router.Bind(
        Cmd::kPortSettings, [this] { ChangePortSettings(); }, [state](QAction& action) { state(action, true); });
}

void ReceiverCommands::SetDisabled(const QString& reason) {
    m_disabledReason = reason;
    if (!reason.isEmpty()) {
        m_session.SetStorageModel(false); // no poll either
        if (IsLinkOpen())
            CloseLink();
    } else {
        m_session.SetStorageModel(m_settings.storageModel);
    }
    m_router.UpdateCommandUi();
}

void ReceiverCommands::Prepare(const QString& device) {
    m_session.SetStorageModel(m_settings.storageModel);
    if (!device.isEmpty())
        m_session.Ports().BindForRun(PortMap::PortNumber(QString::fromLatin1(m_settings.portName)), device);
}

void ReceiverCommands::Shutdown() {
    m_shutDown = true;
    m_session.SetStorageModel(false);
    if (IsLinkOpen())
        CloseLink();
}

void ReceiverCommands::OpenLink() {
    if (IsDisabled())
        return;
    ReportOpened(
        m_session.Open(PortMap::PortNumber(QString::fromLatin1(m_settings.portName)), m_settings.baudRate.toInt()));
    m_router.UpdateCommandUi();
}

void ReceiverCommands::ReportOpened(bool opened) {
    const QString port = QString::fromLatin1(m_settings.portName);
    if (opened) {
        Q_EMIT PortStateChanged(OpenedText(port));
        return;
    }
    MessageBox::Show(m_parent, CannotOpenWarning(port), kWarningCaption, MessageBox::Icon::Error);
    Q_EMIT PortStateChanged(CannotOpenText(port));
}

void ReceiverCommands::CloseLink() {
    // Commands wait for a running status query, so only the program's end gets here during one.
    // The pane shows the link closed once the receiver has had its quiet time.
    m_session.Close();
    m_router.UpdateCommandUi();
}

bool ReceiverCommands::IsLinkOpen() const {
    // A link whose device is away is still meant to be open.
    return m_session.IsOpen() || m_session.IsAway();
}

void ReceiverCommands::SwitchReceiverModel() {
    m_settings.storageModel = !m_settings.storageModel;
    m_settings.baudRate = Settings::BaudRateFor(m_settings.storageModel);
    const ReceiverSession::Reopened reopened =
        m_session.SwitchModel(m_settings.storageModel, PortMap::PortNumber(QString::fromLatin1(m_settings.portName)),
                              m_settings.baudRate.toInt());
    if (reopened != ReceiverSession::Reopened::NotOpen)
        ReportOpened(reopened == ReceiverSession::Reopened::Opened);
    m_router.UpdateCommandUi();
}

bool ReceiverCommands::IsStatusQueryRunning() const {
    return m_session.IsStatusQueryRunning();
}

void ReceiverCommands::QueryDeviceStatus() {
    if (m_session.IsStatusQueryRunning())
        return;
    Q_EMIT ReceiverStateChanged(kCheckingText);
    if (m_session.IsAway()) { // asked when the device is back
        m_statusQueryWhenBack = true;
        return;
    }
    m_session.SetReadingEnabled(false);
    const bool openedForQuery = !IsLinkOpen();
    if (openedForQuery)
        OpenLink(); // a port that cannot be opened is reported; the attempts run all the same
    if (m_quitRequested() || m_shutDown) {
        m_session.SetReadingEnabled(true);
        return;
    }
    m_queryBlocker = std::make_unique<InputBlocker>();
    m_router.SetBusy(true);
    m_session.StartStatusQuery(openedForQuery);
}

void ReceiverCommands::FinishStatusQuery(const StatusQuery::Result& result, bool interrupted) {
    m_queryBlocker.reset();
    m_router.SetBusy(false);
    if (result.ok)
        Q_EMIT ReceiverStateChanged(result.statusText);
    if (interrupted)
        return;
    m_router.UpdateCommandUi();
    if (m_shutDown || m_quitRequested())
        return;

    if (result.ok) {
        CDeviceStatusDlg dialog(m_parent);
        dialog.SetValues(QString::fromLatin1(m_settings.portName), QString::fromLatin1(m_settings.baudRate),
                         result.modelText, result.statusText);
        ModalSeam::Exec(dialog);
    } else {
        Q_EMIT ReceiverStateChanged(kQueryFailedText);
        MessageBox::Show(m_parent, kQueryFailedMessage, kErrorCaption, MessageBox::Icon::Error);
    }
}

void ReceiverCommands::ChangePortSettings() {
    PortMap& ports = m_session.Ports();
    CPortSettingsDlg dialog(ports, m_parent);
    dialog.SetPortName(QString::fromLatin1(m_settings.portName));
    dialog.SetBaudRate(QString::fromLatin1(m_settings.baudRate));
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.PortName();
    bool deviceChanged = false;
#ifndef Q_OS_WIN
    for (int port = 1; port <= PortMap::kPortCount; ++port) {
        const QString device = dialog.DeviceFor(port);
        if (device == ports.DeviceFor(port))
            continue;
        ports.Bind(port, device);
        deviceChanged = deviceChanged || port == PortMap::PortNumber(chosen);
    }
#endif
    if (chosen == QString::fromLatin1(m_settings.portName) && !deviceChanged)
        return;
    m_settings.baudRate = dialog.BaudRate().toLatin1();
    m_settings.portName = chosen.toLatin1();
    if (IsLinkOpen()) {
        CloseLink();
        OpenLink();
    }
}
