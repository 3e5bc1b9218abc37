// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QMainWindow>

class CommandRouter;
class CMyView;
class CQueryBarDlg;
class QDockWidget;
class QLabel;
class QTimer;
class QToolBar;

// The main window: menu, toolbar with text labels, status bar with its panes and clock, the
// docked query bar, and the view.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CommandRouter& Router() { return *m_router; }
    CMyView* View() const { return m_view; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QDockWidget* QueryBar() const { return m_queryBar; }
    CQueryBarDlg* QueryBarDialog() const { return m_queryDialog; }

    // Status bar panes by ID; pane 0 is the prompt.
    void SetPaneText(int paneId, const QString& text);
    QString PaneText(int paneId) const;

    // Closes the link and saves the settings; runs once, at the first close.
    void Shutdown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateQueryBar();
    void BindFrameCommands();
    void OnClockTick();

    CommandRouter* m_router = nullptr;
    CMyView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_queryBar = nullptr;
    CQueryBarDlg* m_queryDialog = nullptr;
    QHash<int, QLabel*> m_panes;
    bool m_digitsAlike = false; // the status panes' digits are all as wide as each other
    QTimer* m_clock = nullptr;
    bool m_shutDown = false;
};
