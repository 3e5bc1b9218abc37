// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyView.h"

#include "addressbook/AddressBookDlg.h"
#include "app/LaunchOptions.h"
#include "app/PaneIds.h"
#include "app/SplashDlg.h"
#include "app/TimerIds.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/ReceiverSession.h"
#include "pipeline/AlertSound.h"
#include "pipeline/MailboxPanel.h"
#include "pipeline/MessagePanes.h"
#include "settings/AttentionNotice.h"
#include "store/MessageStore.h"
#include "tools/ToolCommands.h"
#include "widgets/ColorLabel.h"
#include "widgets/InputBlocker.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

#include <QTimer>

namespace {
QTimer* MakeTimer(QObject* parent, int ms, bool singleShot) {
    auto* timer = new QTimer(parent);
    timer->setInterval(ms);
    timer->setSingleShot(singleShot);
    return timer;
}
} // namespace

CMyView::CMyView(CommandRouter& router, QWidget* parent) : QWidget(parent), m_router(router) {
    setObjectName(QStringLiteral("view101"));
    CreateControls();
    m_pollTimer = MakeTimer(this, ViewTimer::kStoragePollMs, false);
    m_flashTimer = MakeTimer(this, ViewTimer::kLampFlashMs, true);
    m_marqueeTimer = MakeTimer(this, ViewTimer::kMarqueeMs, false);
    connect(m_pollTimer, &QTimer::timeout, this, &CMyView::OnStoragePollTick);
    connect(m_flashTimer, &QTimer::timeout, this, &CMyView::RestoreIndicators);
    connect(m_marqueeTimer, &QTimer::timeout, this, &CMyView::OnMarqueeTick);
    m_store = std::make_unique<MessageStore>(DataDirectory::FilePath(QStringLiteral("data.dat")));
    connect(m_store.get(), &MessageStore::StateChanged, this, &CMyView::ReportStoreState);
    m_sound = std::make_unique<AlertSound>(this);
    CreateLink();
    CreateNotice();
}

CMyView::~CMyView() = default;

void CMyView::CreateControls() {
    m_panel = new MailboxPanel(m_settings.mailboxes, this);
    m_panes = new MessagePanes(this);
    connect(m_panel, &MailboxPanel::CloseRequested, this, [this] { ShowPanel(false); });
    connect(m_panel, &MailboxPanel::ViewRequested, this, &CMyView::SelectView);
    connect(m_panel, &MailboxPanel::MailboxShownChanged, this, &CMyView::ReloadToday);
}

void CMyView::OnInitialUpdate() {
    // Port and rate before anything else; sizing may now place the panes.
    m_settings.portName = "COM1";
    m_settings.baudRate = "9600";
    m_layoutReady = true;
    // The all-messages pane takes the client area right of the panel; the others have no size.
    LayoutPanes();
    // Indicator images, every lamp starting as hidden; picture buttons sized to their pictures.
    m_panel->LoadPictures();
    // Start values, for what the settings file does not hold.
    m_counter = 0;
    m_panes->SelectView(true);
    for (auto& mailbox : m_settings.mailboxes) {
        mailbox.shown = false;
        mailbox.colour = 0;
    }
    m_settings.storageModel = false;
    m_settings.beepOption = true;
    // Attention words, then the settings file (its result does not stop start-up).
    LoadAttentionWords();
    LoadSettings();
    // The panes' font and background, and the storage model's poll.
    ApplyPaneFont();
    ApplyPaneBackground();
    if (m_settings.storageModel)
        m_pollTimer->start();
    // The panel as the settings say, and an empty receive buffer.
    BuildMailboxPanel();
    m_session->ResetReceiveBuffer();
    // The store: old messages out; the link closed, bound to its device for this run;
    // today's messages into the panes.
    PurgeOldMessages();
    PrepareLink();
    ReloadToday();
    // The start-up picture.
    ShowSplash();
    // Numbers shown, reading on, no banner; the caption marquee starts.
    m_panes->ShowNumbers(true);
    m_session->SetReadingEnabled(true);
    m_bannerText.clear();
    m_bannerMode = false;
    m_marquee.Reset();
    m_marqueeTimer->start();
    SetStatusPane(Pane::kReceiver, QStringLiteral("  未检测"));
    // The link; a port that cannot be opened is reported and the program runs on.
    if (!m_quitRequested())
        OpenLink();
    m_router.UpdateCommandUi();
}

void CMyView::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_marqueeTimer->stop();
    m_pollTimer->stop();
    if (IsLinkOpen())
        CloseLink();
    SaveAtExit();
}

void CMyView::BindCommands(CommandRouter& router) {
    BindLinkCommands(router);
    BindPipelineCommands(router);
    BindSettingsCommands(router);
    router.Bind(Cmd::kAddressBook, [this] { OpenAddressBook(); });
    BindToolCommands(router, this);
}

void CMyView::OpenAddressBook() {
    if (m_quitRequested())
        return;
    CAddressBookDlg book(window());
    book.SetQuitCheck(m_quitRequested);
    ModalSeam::Exec(book);
}

void CMyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layoutReady)
        LayoutPanes();
}

void CMyView::LayoutPanes() {
    QRect area = rect();
    if (m_panel->IsShown())
        area.setLeft(MailboxPanel::kWidth);
    m_panes->Layout(area);
}

void CMyView::BuildMailboxPanel() {
    m_panel->Build();
}

void CMyView::SetStatusPane(int paneId, const QString& text) {
    Q_EMIT StatusPaneChanged(paneId, text);
}

void CMyView::SetQuitCheck(std::function<bool()> quitRequested) {
    m_quitRequested = std::move(quitRequested);
}

bool CMyView::LoadSettings() {
    const ConfigFile::LoadResult result =
        ConfigFile::Load(DataDirectory::InstallDefault(QStringLiteral("config.ini")), m_settings);
    if (result == ConfigFile::LoadResult::Ok)
        return true;
    MessageBox::Show(this, ConfigFile::Message(result), QStringLiteral("错误"), MessageBox::Icon::Error);
    return false;
}

bool CMyView::SaveSettings(QString* error) {
    const QString path = DataDirectory::FilePath(QStringLiteral("config.ini"));
    QString reason;
    if (ConfigFile::Save(path, m_settings, &reason))
        return true;
    qCWarning(lcApp).noquote() << "cannot write" << path << ":" << reason;
    if (error)
        *error = reason;
    return false;
}

void CMyView::ApplyPaneFont() {
    QFont font = m_panes->PaneFont();
    const qsizetype nul = m_settings.faceName.indexOf('\0');
    const QString face = Gbk::ToUnicode(m_settings.faceName.left(nul < 0 ? m_settings.faceName.size() : nul));
    if (!face.isEmpty())
        font.setFamilies({face, QStringLiteral("Noto Sans CJK SC")});
    if (m_settings.fontHeight > 0)
        font.setPointSizeF(m_settings.fontHeight / 20.0);
    m_panes->SetPaneFont(font);
}

void CMyView::ApplyPaneBackground() {
    m_panes->SetBackground(FromColorRef(m_settings.backgroundColour));
}

void CMyView::ShowSplash() {
    if (LaunchOptions::Current().noSplash || m_quitRequested())
        return;
    CSplashDlg splash;
    splash.exec();
}

void CMyView::OnMarqueeTick() {
    const auto caption =
        m_marquee.Tick([this] { return m_bannerMode ? m_bannerText : Marquee::TitleText(m_settings.title); });
    if (caption)
        Q_EMIT CaptionChanged(Gbk::ToUnicode(*caption));
}
