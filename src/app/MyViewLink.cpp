// The view's side of the receiver link: opening and closing the port, reading what arrived and
// handing complete records on, and the receiver commands.
#include "app/MyView.h"

#include "app/CommandIds.h"
#include "app/CommandRouter.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyApp.h"
#include "app/PaneIds.h"
#include "app/TimerIds.h"
#include "base/DataDirectory.h"
#include "link/DeviceStatusDlg.h"
#include "link/LineAssembler.h"
#include "link/PortMap.h"
#include "link/PortSettingsDlg.h"
#include "link/ReceiverProtocol.h"
#include "link/SerialLink.h"
#include "link/StatusQuery.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {
constexpr qint64 kReadChunk = 512;
constexpr int kSimulatorWaitMs = 10000;

// While the status query runs, user input is ignored and the busy cursor shows; the window
// goes on painting and timers go on running.
class InputBlocker : public QObject {
public:
    InputBlocker() {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~InputBlocker() override {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// The link's running state, a child of the view so it lives and dies with it.
class ViewLink : public QObject {
public:
    explicit ViewLink(QObject* parent) : QObject(parent), ports(DataDirectory::FilePath(QStringLiteral("ports.ini"))) {
        setObjectName(QStringLiteral("viewLink"));
    }
    ~ViewLink() override { StopSimulator(); }

    // --demo: the receiver simulator on a new pseudo-terminal; returns its path.
    QString StartSimulator() {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pelorin-sim"));
        simulator = new QProcess(this);
        simulator->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        simulator->start(program, {});
        const QDeadlineTimer deadline(kSimulatorWaitMs);
        while (simulator->waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))) &&
               !simulator->canReadLine()) {
        }
        if (!simulator->canReadLine()) {
            std::fprintf(stderr, "pelorin: cannot start the receiver simulator %s: %s\n", qUtf8Printable(program),
                         qUtf8Printable(simulator->errorString()));
            StopSimulator();
            return {};
        }
        return QString::fromLocal8Bit(simulator->readLine().trimmed());
    }

    void StopSimulator() {
        if (!simulator)
            return;
        simulator->terminate();
        if (!simulator->waitForFinished(3000))
            simulator->kill();
        simulator->waitForFinished(1000);
        delete simulator;
        simulator = nullptr;
    }

    CSerialLink link;
    LineAssembler assembler;
    PortMap ports;
    QProcess* simulator = nullptr;
    bool reading = false; // inside OnCommRxChar: a nested call leaves the bytes to the loop

    // The status query while it runs.
    LinkQueryPort queryPort{link};
    StatusQueryRunner* query = nullptr;
    std::unique_ptr<InputBlocker> blocker;
    bool queryOpenedLink = false;
};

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
    m_link = new ViewLink(this);
    connect(&m_link->link, &CSerialLink::DataReady, this, &CMyView::OnCommRxChar);
    connect(&m_link->link, &CSerialLink::Closed, this, [this] { SetStatusPane(Pane::kPort, kClosedText); });
    connect(&m_link->link, &CSerialLink::DeviceLost, this, [this] {
        SetStatusPane(Pane::kPort, LostText(QString::fromLatin1(m_settings.portName)));
        m_frame->Router().UpdateCommandUi();
    });
}

void CMyView::PrepareLink() {
    // The port the loaded settings name is the one --device and --demo bind for this run.
    const LaunchOptions& options = LaunchOptions::Current();
    const int port = PortMap::PortNumber(QString::fromLatin1(m_settings.portName));
    if (!options.device.isEmpty())
        m_link->ports.BindForRun(port, options.device);
    if (options.demo && !m_link->simulator) {
        const QString device = m_link->StartSimulator();
        if (!device.isEmpty())
            m_link->ports.BindForRun(port, device);
    }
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

CSerialLink& CMyView::Link() {
    return (*m_link).link;
}

void CMyView::OpenLink() {
    ViewLink& state = *m_link;
    const QString port = QString::fromLatin1(m_settings.portName);
    const QString device = state.ports.DeviceFor(PortMap::PortNumber(port));
    if (state.link.OpenPort(device, m_settings.baudRate.toInt())) {
        SetStatusPane(Pane::kPort, OpenedText(port));
        // Bytes may have arrived while the port was being set up.
        if (state.link.BytesWaiting() > 0)
            QTimer::singleShot(0, this, &CMyView::OnCommRxChar);
    } else {
        MessageBox::Show(this, CannotOpenWarning(port), kWarningCaption, MessageBox::Icon::Error);
        SetStatusPane(Pane::kPort, CannotOpenText(port));
    }
    m_frame->Router().UpdateCommandUi();
}

void CMyView::CloseLink() {
    // Commands wait for a running status query, so only the program's end gets here during one.
    if ((*m_link).query)
        FinishStatusQuery(true);
    // The pane shows the link closed once the receiver has had its quiet time.
    (*m_link).link.CloseLink();
    m_frame->Router().UpdateCommandUi();
}

bool CMyView::IsLinkOpen() const {
    return (*m_link).link.IsOpen();
}

void CMyView::SetReadingEnabled(bool enabled) {
    m_readingEnabled = enabled;
    // What waited meanwhile is read at once, not only when the next byte arrives.
    if (enabled && IsLinkOpen() && Link().BytesWaiting() > 0)
        QTimer::singleShot(0, this, &CMyView::OnCommRxChar);
}

void CMyView::OnCommRxChar() {
    ViewLink& state = *m_link;
    // Handing a record on may open a message box, whose event loop brings the next
    // notification; the loop below reads those bytes in turn, so records keep their order.
    if (state.reading)
        return;
    state.reading = true;
    while (m_readingEnabled && state.link.BytesWaiting() > 0) {
        const QByteArray chunk = state.link.ReadBytes(kReadChunk);
        if (chunk.isEmpty())
            break;
        for (const QByteArray& record : state.assembler.Feed(chunk))
            ProcessRecord(record);
    }
    state.reading = false;
}

void CMyView::ResetReceiveBuffer() {
    (*m_link).assembler = LineAssembler();
}

void CMyView::OnStoragePollTick() {
    if (!IsLinkOpen())
        return;
    m_pollTimer->stop();
    Link().WriteBytes(ReceiverProtocol::StoragePoll());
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
    m_frame->Router().UpdateCommandUi();
}

bool CMyView::IsStatusQueryRunning() const {
    return (*m_link).query != nullptr;
}

void CMyView::QueryDeviceStatus() {
    ViewLink& state = *m_link;
    if (state.query)
        return;
    // The query reads the replies itself; records arriving meanwhile are handed on after it.
    m_readingEnabled = false;
    SetStatusPane(Pane::kReceiver, kCheckingText);
    state.queryOpenedLink = !IsLinkOpen();
    if (state.queryOpenedLink)
        OpenLink(); // a port that cannot be opened is reported; the attempts run all the same
    if (CMyApp::QuitRequested() || m_destroyed) {
        SetReadingEnabled(true);
        return;
    }
    if (m_settings.storageModel)
        m_pollTimer->stop();
    state.query = new StatusQueryRunner(state.queryPort, m_settings.storageModel, &state);
    connect(state.query, &StatusQueryRunner::Finished, this, [this] { FinishStatusQuery(false); });
    state.blocker = std::make_unique<InputBlocker>();
    m_frame->Router().SetBusy(true);
    state.query->Start();
}

void CMyView::FinishStatusQuery(bool quietly) {
    ViewLink& state = *m_link;
    StatusQueryRunner* query = std::exchange(state.query, nullptr);
    query->Abort();
    // Later: this may run inside the query's own signal.
    query->deleteLater();
    state.blocker.reset();
    m_frame->Router().SetBusy(false);
    const StatusQuery::Result result = query->Query().Outcome();
    const QByteArray passedOn = query->Query().TakePassedOn();

    if (result.ok)
        SetStatusPane(Pane::kReceiver, result.statusText);
    if (m_settings.storageModel && !m_destroyed)
        m_pollTimer->start(ViewTimer::kStoragePollMs);
    // What the receiver sent while it was asked, then what is still waiting, before the link
    // may close. A box opened on the way must not let newer bytes overtake them.
    m_readingEnabled = true;
    state.reading = true;
    for (const QByteArray& record : state.assembler.Feed(passedOn))
        ProcessRecord(record);
    state.reading = false;
    OnCommRxChar();
    if (quietly)
        return;
    if (state.queryOpenedLink)
        CloseLink();
    m_frame->Router().UpdateCommandUi();
    if (m_destroyed || CMyApp::QuitRequested())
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
    ViewLink& state = *m_link;
    CPortSettingsDlg dialog(state.ports, this);
    dialog.SetPortName(QString::fromLatin1(m_settings.portName));
    dialog.SetBaudRate(QString::fromLatin1(m_settings.baudRate));
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.PortName();
    bool deviceChanged = false;
#ifndef Q_OS_WIN
    for (int port = 1; port <= PortMap::kPortCount; ++port) {
        const QString device = dialog.DeviceFor(port);
        if (device == state.ports.DeviceFor(port))
            continue;
        state.ports.Bind(port, device);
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
