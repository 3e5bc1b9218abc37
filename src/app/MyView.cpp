// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyView.h"

#include "addressbook/AddressBookDlg.h"
#include "app/FirstPaint.h"
#include "app/LaunchOptions.h"
#include "app/MenuTable.h"
#include "app/PaneIds.h"
#include "app/SplashDlg.h"
#include "app/TimerIds.h"
#include "attention/AlertSound.h"
#include "attention/AttentionNotice.h"
#include "attention/AttentionTray.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "feed/FeedSharing.h"
#include "feed/ShareSettingsDlg.h"
#include "link/ReceiverCommands.h"
#include "link/ReceiverSession.h"
#include "mainview/MailboxPanel.h"
#include "mainview/MessagePanes.h"
#include "messages/MessageFlow.h"
#include "messages/RecordProcessor.h"
#include "settings/SettingsCommands.h"
#include "store/MessageStore.h"
#include "tools/ToolCommands.h"
#include "widgets/ColorLabel.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"
#include "widgets/SearchingDlg.h"

#include <QDir>
#include <QTimer>

namespace {
const QString kErrorCaption = QStringLiteral("错误");
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

CMyView::CMyView(CommandRouter& router, QWidget* parent) : QWidget(parent), m_router(router) {
    setObjectName(QStringLiteral("view101"));
    m_panel = new MailboxPanel(m_settings.mailboxes, this);
    m_panes = new MessagePanes(this);
    connect(m_panel, &MailboxPanel::CloseRequested, this, [this] { ShowPanel(false); });
    connect(m_panel, &MailboxPanel::ViewRequested, this, &CMyView::SelectView);
    connect(m_panel, &MailboxPanel::MailboxShownChanged, this, &CMyView::ReloadToday);
    m_marqueeTimer = new QTimer(this);
    m_marqueeTimer->setInterval(ViewTimer::kMarqueeMs);
    connect(m_marqueeTimer, &QTimer::timeout, this, &CMyView::OnMarqueeTick);

    m_store = std::make_unique<MessageStore>(DataDirectory::FilePath(DataFile::kMessages));
    connect(m_store.get(), &MessageStore::StateChanged, this, &CMyView::ReportStoreState);
    m_sound = std::make_unique<AlertSound>(this);
    m_notice = std::make_unique<AttentionNotice>(DataDirectory::FilePath(AttentionNotice::FileName()));
    m_tray = new CAttentionTray(*m_notice, Pictures::Icon(Pic::kProgramIcon), this);
    connect(m_tray, &CAttentionTray::Activated, this, &CMyView::ShowAttentionMessages);
    // Choosing the "我的信息" view is looking at them.
    connect(m_panel, &MailboxPanel::ViewRequested, this, [this](bool allMessages) {
        if (!allMessages)
            m_notice->MarkSeen();
    });

    m_session = new ReceiverSession(DataDirectory::FilePath(DataFile::kPorts), this);
    m_receiver = new ReceiverCommands(*m_session, m_settings, m_router, this);
    // A remote desk's port pane tells the remote feed's state instead.
    connect(m_receiver, &ReceiverCommands::PortStateChanged, this, [this](const QString& text) {
        if (!m_sharing->IsRemote())
            SetStatusPane(Pane::kPort, text);
    });
    connect(m_receiver, &ReceiverCommands::ReceiverStateChanged, this,
            [this](const QString& text) { SetStatusPane(Pane::kReceiver, text); });
    m_flow = new MessageFlow(m_settings.mailboxes, *m_store, this);
    WireFlow();
    m_sharing = new FeedSharing(DataDirectory::Path(), *m_flow, *m_store, this);
    connect(m_sharing, &FeedSharing::StatusChanged, this,
            [this](const QString& text) { SetStatusPane(Pane::kShare, text); });
    connect(m_sharing, &FeedSharing::RemotePortChanged, this,
            [this](const QString& text) { SetStatusPane(Pane::kPort, text); });
    connect(m_sharing, &FeedSharing::RemoteChanged, this, &CMyView::OnRemoteChanged);
}

CMyView::~CMyView() = default;

void CMyView::WireFlow() {
    // The link hands its records to the flow; each consumer takes the flow's messages.
    connect(m_session, &ReceiverSession::RecordReceived, m_flow, &MessageFlow::ProcessRecord);
    connect(m_flow, &MessageFlow::MailboxNamed, m_panel, &MailboxPanel::ShowNamed);
    connect(m_flow, &MessageFlow::MailboxFlashed, m_panel, &MailboxPanel::Flash);
    connect(m_flow, &MessageFlow::MessageAccepted, this, [this](const AcceptedMessage& message) {
        ReportStoreState();
        m_sound->Sound(message, m_settings.beepOption);
        InsertLiveMessage(message);
        // The notice shows the text as the panes do: masked while the numbers are hidden.
        if (message.shown && message.attention)
            m_notice->OnAttentionMessage(message.label, m_panes->NumbersShown() ? message.text : message.maskedText);
    });
    connect(m_flow, &MessageFlow::CounterChanged, this,
            [this](qint64 counter) { SetStatusPane(Pane::kCount, MessageCountText(counter)); });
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
    m_flow->SetCounter(0);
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
    // The panes' font and background.
    ApplyPaneFont();
    ApplyPaneBackground();
    // The panel as the settings say, and an empty receive buffer.
    m_panel->Build();
    m_session->ResetReceiveBuffer();
    // The store: the link closed, in the model the settings say, bound to its device for this
    // run; today's messages into the panes. The purge of old messages keeps every message of
    // today, so the panes are the same without it: it waits until the window has painted.
    m_receiver->Prepare(LaunchOptions::Current().device);
    ReloadToday();
    AfterFirstPaint(window(), [this] { PurgeOldMessages(); });
    // The start-up picture.
    if (!LaunchOptions::Current().noSplash && !m_quitRequested()) {
        CSplashDlg splash;
        splash.exec();
    }
    // Numbers shown, reading on, no banner; the caption marquee starts.
    m_panes->ShowNumbers(true);
    m_session->SetReadingEnabled(true);
    m_flow->ResetBanner();
    m_marquee.Reset();
    m_marqueeTimer->start();
    SetStatusPane(Pane::kReceiver, QStringLiteral("  未检测"));
    // Sharing, which may make this a remote desk; else the link: a port that cannot be opened
    // is reported and the program runs on.
    StartSharing();
    if (!m_quitRequested() && !m_sharing->IsRemote())
        m_receiver->OpenLink();
    m_router.UpdateCommandUi();
}

void CMyView::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_marqueeTimer->stop();
    m_receiver->Shutdown();
    m_sharing->Stop();
    SaveAtExit();
}

void CMyView::BindCommands(CommandRouter& router) {
    m_receiver->BindCommands();
    BindPaneCommands(router);
    BindSettingsCommands(router, m_settings, this, [this] { LoadAttentionWords(); });
    router.Bind(Cmd::kAddressBook, [this] { OpenAddressBook(); });
    router.Bind(Cmd::kShareSettings, [this] { ChangeShareSettings(); });
    BindToolCommands(router, this);
}

void CMyView::BindPaneCommands(CommandRouter& r) {
    const auto showNumbers = [this](bool shown) {
        m_panes->ShowNumbers(shown);
        LayoutPanes();
    };
    r.Bind(
        Cmd::kHideNumbers, [showNumbers] { showNumbers(false); },
        [this](QAction& a) { a.setEnabled(m_panes->NumbersShown()); });
    r.Bind(
        Cmd::kShowNumbers, [showNumbers] { showNumbers(true); },
        [this](QAction& a) { a.setEnabled(!m_panes->NumbersShown()); });
    r.Bind(Cmd::kClear, [this] { m_panes->Clear(); });
    r.Bind(Cmd::kCopy, [this] { m_panes->Copy(); });
    r.Bind(
        Cmd::kLive, [this] { SetLiveInsertion(m_panes->Frozen()); },
        [this](QAction& a) { a.setChecked(!m_panes->Frozen()); });
    r.Bind(
        Cmd::kBeepOption, [this] { m_settings.beepOption = !m_settings.beepOption; },
        [this](QAction& a) { a.setChecked(m_settings.beepOption); });
    r.Bind(
        Cmd::kPanel, [this] { ShowPanel(!m_panel->IsShown()); },
        [this](QAction& a) { a.setChecked(m_panel->IsShown()); });
    r.Bind(Cmd::kFont, [this] { ChoosePaneFont(); });
    r.Bind(Cmd::kBackground, [this] {
        if (const auto colour = Pickers::Color(this, Qt::black)) {
            m_settings.backgroundColour = ToColorRef(*colour);
            ApplyPaneBackground();
        }
    });
}

bool CMyView::IsLinkOpen() const {
    return m_receiver->IsLinkOpen();
}

bool CMyView::IsStatusQueryRunning() const {
    return m_receiver->IsStatusQueryRunning();
}

void CMyView::SetQuitCheck(std::function<bool()> quitRequested) {
    m_quitRequested = std::move(quitRequested);
    m_receiver->SetQuitCheck(m_quitRequested);
}

void CMyView::InsertLiveMessage(const AcceptedMessage& message) {
    const quint32 colour = message.attention ? m_settings.attentionColour : m_settings.Mailbox(message.mailbox).colour;
    m_panes->InsertMessage(message, FromColorRef(colour));
}

void CMyView::SetStatusPane(int paneId, const QString& text) {
    if (paneId == Pane::kPort && m_sharing && !m_sharing->IsRemote())
        m_sharing->SetPortText(text); // told in the feed's status
    Q_EMIT StatusPaneChanged(paneId, text);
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

bool CMyView::LoadSettings() {
    const ConfigFile::LoadResult result =
        ConfigFile::Load(DataDirectory::InstallDefault(DataFile::kSettings), m_settings);
    if (result == ConfigFile::LoadResult::Ok)
        return true;
    MessageBox::Show(this, ConfigFile::Message(result), kErrorCaption, MessageBox::Icon::Error);
    return false;
}

bool CMyView::SaveSettings(QString* error) {
    const QString path = DataDirectory::FilePath(DataFile::kSettings);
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

void CMyView::ChoosePaneFont() {
    const auto font = Pickers::Font(this, m_panes->PaneFont());
    if (!font)
        return;
    m_settings.fontHeight = quint32(qRound(font->pointSizeF() * 20));
    m_settings.faceName = Gbk::FromUnicode(font->family()).left(31);
    m_settings.faceName.append(QByteArray(32 - m_settings.faceName.size(), '\0'));
    m_panes->SetPaneFont(*font);
}

void CMyView::LoadAttentionWords() {
    if (!m_flow->Attention().Load(DataDirectory::FilePath(DataFile::kAttentionWords)))
        MessageBox::Show(this, AttentionTable::OpenErrorText(), kErrorCaption, MessageBox::Icon::Error);
}

void CMyView::PurgeOldMessages() {
    // Nothing is said to the user: an unreadable store is left as it was and read again later.
    if (!m_store->PurgeOldMessages(m_settings.retentionDays))
        qCWarning(lcStore) << "start-up purge skipped:" << m_store->LastError();
}

void CMyView::ReloadToday() {
    auto notice = std::make_unique<CSearchingDlg>(this);
    notice->Create();
    std::array<bool, kMailboxCount> shown{};
    for (int k = 1; k <= kMailboxCount; ++k)
        shown[size_t(k - 1)] = !m_settings.Mailbox(k).name.isEmpty() && m_settings.Mailbox(k).shown;
    const MessageStore::TodayMessages today = m_store->ReloadToday(shown);
    if (!today.readable)
        qCWarning(lcStore) << "today's messages could not be read:" << m_store->LastError();
    if (today.counter)
        m_flow->SetCounter(*today.counter);
    if (today.countPaneNumber)
        SetStatusPane(Pane::kCount, MessageCountText(*today.countPaneNumber));
    notice.reset();
    const QColor attention = FromColorRef(m_settings.attentionColour);
    m_panes->SetText(MessagePanes::kAll, today.all, Qt::black);
    m_panes->SetText(MessagePanes::kAllMasked, today.allMasked, Qt::black);
    m_panes->SetText(MessagePanes::kMine, today.mine, attention);
    m_panes->SetText(MessagePanes::kMineMasked, today.mineMasked, attention);
    ReportStoreState();
}

void CMyView::ReportStoreState() {
    // Said once when writing starts to fail, and taken back when it works again; the messages
    // wait in memory meanwhile.
    if (m_store->WriteFailing() && !m_storeFailureShown) {
        m_storeFailureShown = true;
        const QString text = QStringLiteral("信息无法写入 %1（%2），已收到的信息暂存在内存中，恢复后自动写入。")
                                 .arg(Native(m_store->Path()), m_store->LastError());
        SetStatusPane(Pane::kPrompt, text);
        qCWarning(lcStore).noquote() << text;
    } else if (!m_store->WriteFailing() && m_storeFailureShown) {
        m_storeFailureShown = false;
        SetStatusPane(Pane::kPrompt, MenuTable::kIdleText);
    }
}

void CMyView::SaveAtExit() {
    // While the messages or the settings cannot be written the user chooses between another try
    // and quitting all the same. Asked to end by a signal, nobody is there to answer: we quit at
    // once, as on "quit anyway". Messages left over then go to the recovery file.
    for (;;) {
        QStringList failures;
        if (!m_store->Close()) {
            failures << QStringLiteral("%1 条信息无法写入 %2：%3")
                            .arg(m_store->PendingCount())
                            .arg(Native(m_store->Path()), m_store->LastError());
        }
        QString error;
        if (!SaveSettings(&error))
            failures << QStringLiteral("设置无法写入 %1：%2")
                            .arg(Native(DataDirectory::FilePath(DataFile::kSettings)), error);
        if (failures.isEmpty())
            return;
        if (m_quitRequested())
            break;
        QString text =
            failures.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n选“重试”再次保存，选“忽略”仍然退出。");
        if (m_store->PendingCount() > 0)
            text += QStringLiteral("未写入的信息将存入恢复文件，下次启动时取回。");
        const auto answer = MessageBox::Show(window(), text, kErrorCaption, MessageBox::Icon::Error,
                                             QMessageBox::Retry | QMessageBox::Ignore);
        if (answer != QMessageBox::Retry)
            break;
    }
    if (m_store->PendingCount() > 0 && !m_store->WriteRecoveryFile())
        qCWarning(lcStore).noquote() << m_store->PendingCount()
                                     << "messages could not be kept for the next start:" << m_store->LastError();
}

void CMyView::SetLiveInsertion(bool live) {
    if (!live) {
        m_panes->Freeze();
        return;
    }
    const QColor attention = FromColorRef(m_settings.attentionColour);
    m_panes->Unfreeze({Qt::black, Qt::black, attention, attention});
}

void CMyView::SelectView(bool allMessages) {
    if (allMessages == m_panes->ViewAll())
        return;
    m_panel->ShowViewSelected(allMessages);
    m_panes->SelectView(allMessages);
    LayoutPanes();
}

void CMyView::ShowPanel(bool shown) {
    m_panel->SetShown(shown);
    LayoutPanes();
    m_router.UpdateCommandUi();
}

void CMyView::OpenAddressBook() {
    if (m_quitRequested())
        return;
    CAddressBookDlg book(window());
    book.SetQuitCheck(m_quitRequested);
    ModalSeam::Exec(book);
}

void CMyView::ShowAttentionMessages() {
    QWidget* top = window();
    top->setWindowState((top->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    top->show();
    top->raise();
    top->activateWindow();
    SelectView(false);
    m_notice->MarkSeen();
}

void CMyView::OnMarqueeTick() {
    const auto caption = m_marquee.Tick(
        [this] { return m_flow->BannerMode() ? m_flow->BannerText() : Marquee::TitleText(m_settings.title); });
    if (caption)
        Q_EMIT CaptionChanged(Gbk::ToUnicode(*caption));
}

void CMyView::StartSharing() {
    const LaunchOptions& launch = LaunchOptions::Current();
    m_sharing->Start({launch.shareUrl, launch.remoteUrl, launch.feed});
}

void CMyView::ChangeShareSettings() {
    CShareSettingsDlg dialog(m_sharing->SettingsPath(), m_sharing->StatusText(), this);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    // The dialog's settings hold from now on, also over the command line's for this run.
    LaunchOptions::Current().shareUrl.clear();
    LaunchOptions::Current().remoteUrl.clear();
    LaunchOptions::Current().feed.clear();
    StartSharing();
}

void CMyView::OnRemoteChanged(bool remote) {
    // A remote desk drives no receiver; a desk that stops being one opens its link as at start.
    m_receiver->SetDisabled(remote ? QStringLiteral("远程接收时本机不连接信息机（可在“共享设置”中更改）") : QString());
    if (!remote && m_layoutReady && !m_quitRequested())
        m_receiver->OpenLink();
}
