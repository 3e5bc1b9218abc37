// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <memory>

class CMainFrame;
class QSocketNotifier;
class SimulatorProcess;

// The application: start-up order, and a clean end on SIGTERM and SIGINT.
class CMyApp : public QApplication {
    Q_OBJECT
public:
    CMyApp(int& argc, char** argv);
    ~CMyApp() override;

    // Builds the main window and runs the view's start-up with the options of
    // LaunchOptions::Current(), read before the application was made. Returns false when the
    // program should end at once with exitCode().
    bool InitInstance();
    int ExitCode() const { return m_exitCode; }
    CMainFrame* MainFrame() const { return m_frame.get(); }

    // Set once SIGTERM or SIGINT arrived: open dialogs close and the main window closes the
    // normal way.
    static bool QuitRequested();
    void RequestQuit();

private:
    void InstallSignalHandlers();

    std::unique_ptr<SimulatorProcess> m_simulator; // outlives the frame: the link closes first
    std::unique_ptr<CMainFrame> m_frame;
    QSocketNotifier* m_signalNotifier = nullptr;
    int m_exitCode = 0;
};
