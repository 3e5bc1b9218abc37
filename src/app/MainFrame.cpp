// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFrame.h"

#include "app/AboutDlg.h"
#include "app/MenuTable.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "app/TimerIds.h"
#include "base/Clock.h"
#include "base/TextHelpers.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "search/QueryBarDlg.h"
#include "store/MessageStore.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"
#include "widgets/ResizableBar.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {
struct PaneTemplate {
    int id;
    QString text;
};

const QList<PaneTemplate>& PaneTemplates() {
    static const QList<PaneTemplate> panes = {
        {Pane::kCount, QStringLiteral("信息00000条")},
        {Pane::kReceiver, QStringLiteral("还未检测")},
        {Pane::kPort, QStringLiteral("正在联机。。.")},
        {Pane::kShare, QStringLiteral("未共享")},
        {Pane::kClock, QStringLiteral("0000年00月00日 星期日 00:00:00")},
    };
    return panes;
}
// Whether b is a with some digits replaced by other digits.
bool SameButDigits(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(a[i].isDigit() && b[i].isDigit()))
            return false;
    }
    return true;
}
} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(MenuTable::kCaption);
    setWindowIcon(Pictures::Icon(Pic::kProgramIcon));
    m_router = new CommandRouter(this);
    CreateActions();
    CreateMenu();
    CreateToolBar();
    CreateStatusBar();
    CreateQueryBar();
    m_view = new CMyView(*m_router, this);
    connect(m_view, &CMyView::StatusPaneChanged, this, &CMainFrame::SetPaneText);
    connect(m_view, &CMyView::CaptionChanged, this, &QWidget::setWindowTitle);
    setCentralWidget(m_view);
    // The query searches the store's image, which holds every stored message, written or not.
    m_queryDialog->SetStoreImage([view = m_view] { return view->Store().SharedImage(); });
    BindFrameCommands();
    m_view->BindCommands(*m_router);

    m_clock = new QTimer(this);
    m_clock->setSingleShot(true);
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &CMainFrame::OnClockTick);
    OnClockTick();
}

CMainFrame::~CMainFrame() {
    // Hiding the children while the window is torn down would otherwise refresh commands of
    // half-destroyed windows.
    m_router->Clear();
}

void CMainFrame::CreateActions() {
    for (const MenuTable::Popup& popup : MenuTable::Menu()) {
        for (const MenuTable::Item& item : popup.items) {
            if (item.id == 0)
                continue;
            QAction* action = m_router->Add(item.id, item.text, this);
            action->setCheckable(item.checkable);
            if (!item.shortcut.isEmpty())
                action->setShortcut(item.shortcut);
            const MenuTable::Prompt prompt = MenuTable::PromptFor(item.id);
            action->setStatusTip(prompt.statusTip);
            action->setToolTip(prompt.toolTip.isEmpty() ? prompt.statusTip : prompt.toolTip);
            addAction(action);
        }
    }
}

void CMainFrame::CreateMenu() {
    for (const MenuTable::Popup& popup : MenuTable::Menu()) {
        QMenu* menu = menuBar()->addMenu(popup.title);
        for (const MenuTable::Item& item : popup.items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_router->Action(item.id));
        }
        connect(menu, &QMenu::aboutToShow, m_router, &CommandRouter::UpdateCommandUi);
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar%1").arg(Cmd::kToolbar));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    int image = 0;
    for (const MenuTable::ToolbarSlot& slot : MenuTable::Toolbar()) {
        if (slot.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        // The toolbar shows its own label under the picture; the menu keeps its text.
        QAction* command = m_router->Action(slot.id);
        command->setIcon(Pictures::ToolbarImage(image++));
        command->setIconText(slot.label);
        command->setIconVisibleInMenu(false);
        m_toolBar->addAction(command);
        if (QWidget* button = m_toolBar->widgetForAction(command)) {
            button->setObjectName(QStringLiteral("toolbutton%1").arg(slot.id));
            button->setMinimumSize(31, 35);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar%1").arg(Cmd::kStatusBar));
    auto* prompt = new QLabel(MenuTable::kIdleText, bar);
    prompt->setObjectName(QStringLiteral("pane0"));
    bar->addWidget(prompt, 1);
    m_panes.insert(Pane::kPrompt, prompt);
    for (const PaneTemplate& pane : PaneTemplates()) {
        auto* label = new QLabel(pane.text, bar);
        label->setObjectName(QStringLiteral("pane%1").arg(pane.id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // A fixed size: a new text repaints the pane alone instead of laying out the status bar.
        label->setFixedSize(label->sizeHint().width() + 8, label->sizeHint().height());
        bar->addPermanentWidget(label);
        m_panes.insert(pane.id, label);
    }
    const QFontMetrics metrics = m_panes.value(Pane::kCount)->fontMetrics();
    m_digitsAlike = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        m_digitsAlike =
            m_digitsAlike && metrics.horizontalAdvance(QLatin1Char(digit)) == metrics.horizontalAdvance('0');
}

void CMainFrame::CreateQueryBar() {
    m_queryDialog = new CQueryBarDlg;
    m_queryBar = new CResizableBar(QStringLiteral("查询"), m_queryDialog, this);
    m_queryBar->setObjectName(QStringLiteral("bar%1").arg(Cmd::kQueryBar));
    addDockWidget(Qt::BottomDockWidgetArea, m_queryBar);
}

void CMainFrame::BindFrameCommands() {
    CommandRouter& r = *m_router;
    r.Bind(
        Cmd::kToolbar, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); },
        [this](QAction& a) { a.setChecked(m_toolBar->isVisible()); });
    r.Bind(
        Cmd::kStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](QAction& a) { a.setChecked(statusBar()->isVisible()); });
    r.Bind(
        Cmd::kQueryBar,
        [this] {
            // The check mark of the command decides, as it mirrors the bar's visibility.
            const bool checked = !m_queryBar->isHidden();
            m_queryBar->setVisible(!checked);
        },
        [this](QAction& a) { a.setChecked(!m_queryBar->isHidden()); });
    r.Bind(Cmd::kAbout, [this] {
        CAboutDlg about(this);
        about.exec();
    });
    connect(m_queryBar, &QDockWidget::visibilityChanged, &r, &CommandRouter::UpdateCommandUi);
}

void CMainFrame::OnClockTick() {
    const QDateTime now = Clock::Now();
    SetPaneText(Pane::kClock, ClockText(now));
    // The next tick comes just after the next second has begun: each second is shown once, when
    // it begins, and the clock wakes the program no more often than it changes. (Half a second at
    // least: a clock that stands still, as in tests, is not asked again and again.)
    m_clock->start(
        std::max(FrameTimer::kClockMs / 2, FrameTimer::kClockMs - now.time().msec() + FrameTimer::kClockLateMs));
}

void CMainFrame::SetPaneText(int paneId, const QString& text) {
    if (QLabel* pane = m_panes.value(paneId)) {
        const QString before = pane->text();
        pane->setText(text);
        // The fixed panes grow to what they show, and only then lay the bar out again; the
        // prompt pane stretches anyway. The label's measure lays the text out twice: a count or
        // a time whose digits alone changed is as wide as before when the font's digits are.
        if (paneId != Pane::kPrompt && !(m_digitsAlike && SameButDigits(before, text)) &&
            pane->sizeHint().width() > pane->maximumWidth())
            pane->setFixedWidth(pane->sizeHint().width());
        // Painted with the rest of the window in the next pass: a repaint here would paint every
        // other change waiting (the panes) once more on its own.
        pane->update();
    }
}

QString CMainFrame::PaneText(int paneId) const {
    const QLabel* pane = m_panes.value(paneId);
    return pane ? pane->text() : QString();
}

void CMainFrame::Shutdown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_clock->stop();
    m_view->OnDestroy();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
}
