// SPDX-License-Identifier: GPL-3.0-or-later
// The view's side of the receiver link: the receiver commands, and what the session's opening,
// closing and status query show in the status bar and in dialogs.
#include "app/MyView.h"

#include "app/LaunchOptions.h"
#include "app/PaneIds.h"
#include "app/TimerIds.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/DeviceStatusDlg.h"
#include "link/PortMap.h"
#include "link/PortSettingsDlg.h"
#include "link/ReceiverProtocol.h"
#include "link/ReceiverSession.h"
#include "widgets/InputBlocker.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

#include <QTimer>

namespace {
QString OpenedText(const QString& port) {
    return port + QStringLiteral(" 已经打开");
}
QString CannotOpenText(const QString& port) {
    return port + QStringLiteral(" 无法打开");
}
QString LostText(const QString& port) {
    return port + QStringLiteral(" 已经断开");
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

void CMyView::CreateLink() {
    m_session = new ReceiverSession(DataDirectory::FilePath(QStringLiteral("ports.ini")), this);
    connect(m_session, &ReceiverSession::RecordReceived, this, &CMyView::ProcessRecord);
    connect(m_session, &ReceiverSession::Closed, this, [this] { SetStatusPane(Pane::kPort, kClosedText); });
    connect(m_session, &ReceiverSession::DeviceLost, this, [this] {
        SetStatusPane(Pane::kPort, LostText(QString::fromLatin1(m_settings.portName)));
        m_router.UpdateCommandUi();
    });
    connect(m_session, &ReceiverSession::StatusQueryFinished, this, &CMyView::FinishStatusQuery);
}

void CMyView::PrepareLink() {
    // The port the loaded settings name is the one --device binds for this run.
    const QString device = LaunchOptions::Current().device;
    if (!device.isEmpty())
        m_session->Ports().BindForRun(PortMap::PortNumber(QString::fromLatin1(m_settings.portName)), device);
}

void CMyView::BindLinkCommands(CommandRouter& router) {
    router.Bind(
        Cmd::kPowerOn, [this] { OpenLink(); }, [this](QAction& action) { action.setEnabled(!IsLinkOpen()); });
    router.Bind(
        Cmd::kPowerOff, [this] { CloseLink(); }, [this](QAction& action) { action.setEnabled(IsLinkOpen()); });
    router.Bind(
        Cmd::kStorageModel, [this] { SwitchReceiverModel(); },
        [this](QAction& action) { action.setChecked(m_settings.storageModel); });
    router.Bind(Cmd::kDeviceStatus, [this] { QueryDeviceStatus(); });
    router.Bind(Cmd::kPortSettings, [this] { ChangePortSettings(); });
}

void CMyView::OpenLink() {
    const QString port = QString::fromLatin1(m_settings.portName);
    if (m_session->Open(PortMap::PortNumber(port), m_settings.baudRate.toInt())) {
        SetStatusPane(Pane::kPort, OpenedText(port));
    } else {
        MessageBox::Show(this, CannotOpenWarning(port), kWarningCaption, MessageBox::Icon::Error);
        SetStatusPane(Pane::kPort, CannotOpenText(port));
    }
    m_router.UpdateCommandUi();
}

void CMyView::CloseLink() {
    // Commands wait for a running status query, so only the program's end gets here during one.
    // The pane shows the link closed once the receiver has had its quiet time.
    m_session->Close();
    m_router.UpdateCommandUi();
}

bool CMyView::IsLinkOpen() const {
    return m_session->IsOpen();
}

void CMyView::OnStoragePollTick() {
    if (!IsLinkOpen())
        return;
    m_pollTimer->stop();
    m_session->Link().WriteBytes(ReceiverProtocol::StoragePoll());
    m_pollTimer->start();
}

void CMyView::SwitchReceiverModel() {
    const bool wasOpen = IsLinkOpen();
    if (wasOpen)
        CloseLink();
    m_settings.storageModel = !m_settings.storageModel;
    m_settings.baudRate = Settings::BaudRateFor(m_settings.storageModel);
    if (m_settings.storageModel)
        m_pollTimer->start(ViewTimer::kStoragePollMs);
    else
        m_pollTimer->stop();
    if (wasOpen)
        OpenLink();
    m_router.UpdateCommandUi();
}

bool CMyView::IsStatusQueryRunning() const {
    return m_session->IsStatusQueryRunning();
}

void CMyView::QueryDeviceStatus() {
    if (m_session->IsStatusQueryRunning())
        return;
    m_session->SetReadingEnabled(false);
    SetStatusPane(Pane::kReceiver, kCheckingText);
    const bool openedForQuery = !IsLinkOpen();
    if (openedForQuery)
        OpenLink(); // a port that cannot be opened is reported; the attempts run all the same
    if (m_quitRequested() || m_destroyed) {
        m_session->SetReadingEnabled(true);
        return;
    }
    if (m_settings.storageModel)
        m_pollTimer->stop();
    m_queryBlocker = std::make_unique<InputBlocker>();
    m_router.SetBusy(true);
    m_session->StartStatusQuery(m_settings.storageModel, openedForQuery);
}

void CMyView::FinishStatusQuery(const StatusQuery::Result& result, bool interrupted) {
    m_queryBlocker.reset();
    m_router.SetBusy(false);
    if (result.ok)
        SetStatusPane(Pane::kReceiver, result.statusText);
    if (m_settings.storageModel && !m_destroyed)
        m_pollTimer->start(ViewTimer::kStoragePollMs);
    if (interrupted)
        return;
    m_router.UpdateCommandUi();
    if (m_destroyed || m_quitRequested())
        return;

    if (result.ok) {
        CDeviceStatusDlg dialog(this);
        dialog.SetValues(QString::fromLatin1(m_settings.portName), QString::fromLatin1(m_settings.baudRate),
                         result.modelText, result.statusText);
        ModalSeam::Exec(dialog);
    } else {
        SetStatusPane(Pane::kReceiver, kQueryFailedText);
        MessageBox::Show(this, kQueryFailedMessage, kErrorCaption, MessageBox::Icon::Error);
    }
}

void CMyView::ChangePortSettings() {
    PortMap& ports = m_session->Ports();
    CPortSettingsDlg dialog(ports, this);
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
