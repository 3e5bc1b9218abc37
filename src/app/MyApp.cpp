// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyApp.h"

#include "app/FirstPaint.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "base/DataDirectory.h"
#include "base/MemoryRelease.h"
#include "base/QtTranslation.h"
#include "link/SimulatorProcess.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
bool g_quitRequested = false;

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
#endif
} // namespace

CMyApp::CMyApp(int& argc, char** argv) : QApplication(argc, argv) {
    MemoryRelease::ReturnLargeBlocksWhenFreed();
    setApplicationName(QStringLiteral("pelorin"));
    setApplicationVersion(QStringLiteral(PELORIN_VERSION));
    QtTranslation::Install(*this);
    Pictures::InitResources();
    InstallSignalHandlers();
}

CMyApp::~CMyApp() = default;

bool CMyApp::QuitRequested() {
    return g_quitRequested;
}

bool CMyApp::InitInstance() {
    LaunchOptions& options = LaunchOptions::Current();
    DataDirectory::SetOverride(options.dataDir);
    // --demo: the receiver simulator on a new pseudo-terminal stands in for the device.
    if (options.demo) {
        m_simulator = std::make_unique<SimulatorProcess>();
        const QString device = m_simulator->Start(SimulatorProcess::DefaultProgram());
        if (!device.isEmpty())
            options.device = device;
    }

    setWindowIcon(Pictures::Icon(Pic::kProgramIcon));
    m_frame = std::make_unique<CMainFrame>();
    m_frame->View()->SetQuitCheck(&CMyApp::QuitRequested);
    m_frame->View()->OnInitialUpdate();
    if (g_quitRequested) {
        m_frame->Shutdown();
        m_exitCode = 0;
        return false;
    }
    // Fill the screen also where no window manager maximizes.
    if (const QScreen* screen = m_frame->screen())
        m_frame->setGeometry(screen->availableGeometry());
    // How benchmarks time a start-up from outside.
    if (qEnvironmentVariableIsSet("PELORIN_PRINT_FIRST_PAINT")) {
        AfterFirstPaint(m_frame.get(), [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
        });
    }
    m_frame->showMaximized();
    return true;
}

void CMyApp::RequestQuit() {
    g_quitRequested = true;
    // Unwind every open dialog first; the start-up sequence and the main window then end the
    // normal way.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = activeModalWidget();
        if (!modal)
            break;
        modal->close();
        if (modal->isVisible())
            modal->hide();
    }
    if (m_frame && m_frame->isVisible())
        QTimer::singleShot(0, m_frame.get(), &QWidget::close);
}

void CMyApp::InstallSignalHandlers() {
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        RequestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif
}
