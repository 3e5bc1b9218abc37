// The view's side of the receiver link: opening and closing the port, reading what arrived and
// handing complete records on, and the receiver commands.
#include "app/MyView.h"

#include "app/CommandIds.h"
#include "app/CommandRouter.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/PaneIds.h"
#include "base/DataDirectory.h"
#include "link/LineAssembler.h"
#include "link/PortMap.h"
#include "link/ReceiverProtocol.h"
#include "link/SerialLink.h"
#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {
constexpr qint64 kReadChunk = 512;
constexpr int kSimulatorWaitMs = 10000;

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
};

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
} // namespace

static ViewLink& State(CMyView* view) {
    if (auto* state = view->findChild<ViewLink*>(QStringLiteral("viewLink"), Qt::FindDirectChildrenOnly))
        return *state;
    auto* state = new ViewLink(view);
    QObject::connect(&state->link, &CSerialLink::DataReady, view, &CMyView::OnCommRxChar);
    QObject::connect(&state->link, &CSerialLink::Closed, view,
                     [view] { view->SetStatusPane(Pane::kPort, kClosedText); });
    QObject::connect(&state->link, &CSerialLink::DeviceLost, view, [view] {
        view->SetStatusPane(Pane::kPort, LostText(QString::fromLatin1(view->Config().portName)));
        view->Frame()->Router().UpdateCommandUi();
    });

    // The port the settings name at start-up is the one --device and --demo bind for this run.
    const LaunchOptions& options = LaunchOptions::Current();
    const int port = PortMap::PortNumber(QString::fromLatin1(view->Config().portName));
    if (!options.device.isEmpty())
        state->ports.BindForRun(port, options.device);
    if (options.demo) {
        const QString device = state->StartSimulator();
        if (!device.isEmpty())
            state->ports.BindForRun(port, device);
    }
    return *state;
}

static const ViewLink& State(const CMyView* view) {
    return State(const_cast<CMyView*>(view));
}

void CMyView::BindLinkCommands(CommandRouter& router) {
    router.Bind(
        Cmd::kPowerOn, [this] { OpenLink(); }, [this](QAction& action) { action.setEnabled(!IsLinkOpen()); });
    router.Bind(
        Cmd::kPowerOff, [this] { CloseLink(); }, [this](QAction& action) { action.setEnabled(IsLinkOpen()); });
}

CSerialLink& CMyView::Link() {
    return State(this).link;
}

void CMyView::OpenLink() {
    ViewLink& state = State(this);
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
    // The pane shows the link closed once the receiver has had its quiet time.
    State(this).link.CloseLink();
    m_frame->Router().UpdateCommandUi();
}

bool CMyView::IsLinkOpen() const {
    return State(this).link.IsOpen();
}

void CMyView::SetReadingEnabled(bool enabled) {
    m_readingEnabled = enabled;
    // What waited meanwhile is read at once, not only when the next byte arrives.
    if (enabled && IsLinkOpen() && Link().BytesWaiting() > 0)
        QTimer::singleShot(0, this, &CMyView::OnCommRxChar);
}

void CMyView::OnCommRxChar() {
    ViewLink& state = State(this);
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
    State(this).assembler = LineAssembler();
}

void CMyView::OnStoragePollTick() {
    if (!IsLinkOpen())
        return;
    m_pollTimer->stop();
    Link().WriteBytes(ReceiverProtocol::StoragePoll());
    m_pollTimer->start();
}
