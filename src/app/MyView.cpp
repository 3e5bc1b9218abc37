#include "app/MyView.h"

#include "app/BitmapButton.h"
#include "app/ColorLabel.h"
#include "app/CommandIds.h"
#include "app/CommandRouter.h"
#include "app/ConfigFile.h"
#include "app/ControlIds.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyApp.h"
#include "app/PaneIds.h"
#include "app/SplashDlg.h"
#include "app/TimerIds.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "pipeline/AlertSound.h"
#include "pipeline/MessageStore.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

namespace {
// The mailbox panel's width and its controls' places, in pixels.
constexpr int kPanelWidth = 75;
constexpr int kHangingIndentTwips = 2000;
const QColor kUnusedGrey(140, 140, 140);

QTimer* MakeTimer(QObject* parent, int ms, bool singleShot) {
    auto* timer = new QTimer(parent);
    timer->setInterval(ms);
    timer->setSingleShot(singleShot);
    return timer;
}
} // namespace

CMyView::CMyView(CMainFrame* frame) : QWidget(frame), m_frame(frame) {
    setObjectName(QStringLiteral("view101"));
    CreateControls();
    m_pollTimer = MakeTimer(this, ViewTimer::kStoragePollMs, false);
    m_flashTimer = MakeTimer(this, ViewTimer::kLampFlashMs, true);
    m_marqueeTimer = MakeTimer(this, ViewTimer::kMarqueeMs, false);
    connect(m_pollTimer, &QTimer::timeout, this, &CMyView::OnStoragePollTick);
    connect(m_flashTimer, &QTimer::timeout, this, &CMyView::RestoreIndicators);
    connect(m_marqueeTimer, &QTimer::timeout, this, &CMyView::OnMarqueeTick);
    m_store = std::make_unique<MessageStore>(DataDirectory::FilePath(QStringLiteral("data.dat")));
    m_sound = std::make_unique<AlertSound>(this);
    CreateLink();
}

CMyView::~CMyView() = default;

void CMyView::CreateControls() {
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("logo%1").arg(Ctl::kLogo));
    m_logo->setGeometry(4, 16, 66, 36);
    m_logo->setScaledContents(true);
    m_logo->setPixmap(Pictures::Bitmap(135));

    const int lineIds[3] = {Ctl::kLine1, Ctl::kLine2, Ctl::kLine3};
    const QRect lineRects[3] = {QRect(4, 4, 51, 2), QRect(4, 10, 51, 2), QRect(3, 175, 72, 2)};
    for (int i = 0; i < 3; ++i) {
        m_lines[i] = new QFrame(this);
        m_lines[i]->setObjectName(QStringLiteral("line%1").arg(lineIds[i]));
        m_lines[i]->setFrameShape(QFrame::HLine);
        m_lines[i]->setFrameShadow(QFrame::Sunken);
        m_lines[i]->setGeometry(lineRects[i]);
    }

    m_panelClose = new CBitmapButton(this);
    m_panelClose->setObjectName(QStringLiteral("button%1").arg(Ctl::kPanelClose));
    m_panelClose->setText(QStringLiteral("X"));
    m_panelClose->move(58, 3);
    connect(m_panelClose, &QAbstractButton::clicked, this, [this] { ShowPanel(false); });

    for (int k = 1; k <= kMailboxCount; ++k) {
        const int y = 58 + (k - 1) * 33 / 2;
        auto* lamp = new CColorLabel(this);
        lamp->setObjectName(QStringLiteral("lamp%1").arg(Ctl::LampId(k)));
        lamp->setGeometry(6, y, 13, 13);
        lamp->setAlignment(Qt::AlignCenter);
        auto* label = new CColorLabel(this);
        label->setObjectName(QStringLiteral("label%1").arg(Ctl::LabelId(k)));
        label->setGeometry(22, y, 52, 13);
        label->setText(QStringLiteral("信箱") + QStringLiteral("一二三四五六七").at(k - 1));
        m_lamps[k - 1] = lamp;
        m_labels[k - 1] = label;
        connect(lamp, &CColorLabel::clicked, this, [this, k] { OnLampClicked(k); });
        connect(label, &CColorLabel::clicked, this, [this, k] { OnLabelClicked(k); });
    }

    m_viewAll = new CBitmapButton(this);
    m_viewAll->setObjectName(QStringLiteral("button%1").arg(Ctl::kViewAll));
    m_viewAll->move(5, 181);
    m_viewMine = new CBitmapButton(this);
    m_viewMine->setObjectName(QStringLiteral("button%1").arg(Ctl::kViewMine));
    m_viewMine->move(39, 181);
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] { SelectView(true); });
    connect(m_viewMine, &QAbstractButton::clicked, this, [this] { SelectView(false); });

    const int paneIds[kPaneCount] = {Ctl::kPaneAll, Ctl::kPaneAllMasked, Ctl::kPaneMine, Ctl::kPaneMineMasked};
    for (int i = 0; i < kPaneCount; ++i) {
        auto* pane = new QTextEdit(this);
        pane->setObjectName(QStringLiteral("pane%1").arg(paneIds[i]));
        pane->setReadOnly(true);
        pane->setAcceptRichText(false);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setGeometry(0, 0, 0, 0);
        m_panes[i] = pane;
    }
}

void CMyView::OnInitialUpdate() {
    // 3. Port and rate before anything else; sizing may now place the panes.
    m_settings.portName = "COM1";
    m_settings.baudRate = "9600";
    m_layoutReady = true;
    // 4. Wrapped lines of a message start 2000 twips right of its first line.
    for (QTextEdit* pane : m_panes)
        ApplyHangingIndent(pane);
    // 5. Pane 1014 takes the client area right of the panel; the others have no size.
    LayoutPanes();
    // 6. Indicator images; every lamp starts as Hidden.
    m_indicatorImages = {Pictures::Bitmap(133), Pictures::Bitmap(132), Pictures::Bitmap(130), Pictures::Bitmap(169)};
    for (CColorLabel* lamp : m_lamps)
        lamp->setPixmap(m_indicatorImages[kHidden]);
    // 7. Picture buttons, sized to their pictures.
    m_viewAll->LoadBitmaps(137, 139, 137, 140);
    m_viewMine->LoadBitmaps(138, 136, 138, 141);
    m_panelClose->LoadBitmaps(193, 194, 193, 195);
    for (CBitmapButton* button : {m_viewAll, m_viewMine, m_panelClose})
        button->SizeToContent();
    // 8. Start values.
    m_counter = 0;
    m_viewAllMessages = true;
    for (auto& mailbox : m_settings.mailboxes) {
        mailbox.shown = false;
        mailbox.colour = 0;
    }
    m_settings.storageModel = false;
    m_settings.beepOption = true;
    // 9-10. Attention words, then the settings file (its result does not stop start-up).
    LoadAttentionWords();
    LoadSettings();
    // 11-12.
    ApplyPaneFont();
    ApplyPaneBackground();
    if (m_settings.storageModel)
        m_pollTimer->start();
    // 13-14.
    BuildMailboxPanel();
    ResetReceiveBuffer();
    // 15-17. The store: old messages out; the link closed, bound to its device for this run;
    // today's messages into the panes.
    PurgeOldMessages();
    PrepareLink();
    ReloadToday();
    // 18.
    ShowSplash();
    // 19-22.
    m_numbersShown = true;
    m_liveInsertion = true;
    m_readingEnabled = true;
    m_bannerText.clear();
    m_bannerMode = false;
    m_marquee.Reset();
    m_marqueeTimer->start();
    SetStatusPane(Pane::kReceiver, QStringLiteral("  未检测"));
    m_panelShown = true;
    // 23. The link; a port that cannot be opened is reported and the program runs on.
    if (!CMyApp::QuitRequested())
        OpenLink();
    m_frame->Router().UpdateCommandUi();
}

void CMyView::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_marqueeTimer->stop();
    m_pollTimer->stop();
    if (IsLinkOpen())
        CloseLink();
    FlushStore();
    SaveSettings();
}

void CMyView::BindCommands(CommandRouter& router) {
    BindLinkCommands(router);
    BindPipelineCommands(router);
}

void CMyView::ApplyHangingIndent(QTextEdit* pane) {
    const qreal indent = kHangingIndentTwips / 1440.0 * pane->logicalDpiX();
    QTextCursor cursor(pane->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin(indent);
    format.setTextIndent(-indent);
    cursor.mergeBlockFormat(format);
}

void CMyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layoutReady)
        LayoutPanes();
}

int CMyView::VisiblePane() const {
    if (m_viewAllMessages)
        return m_numbersShown ? kPaneAll : kPaneAllMasked;
    return m_numbersShown ? kPaneMine : kPaneMineMasked;
}

void CMyView::LayoutPanes() {
    const QRect client = rect();
    const int x0 = m_panelShown ? kPanelWidth : client.left();
    const int visible = VisiblePane();
    for (int i = 0; i < kPaneCount; ++i) {
        if (i == visible) {
            m_panes[i]->setGeometry(x0, client.top(), client.right() + 1 - x0, client.height());
            m_panes[i]->show();
        } else {
            // Hidden as well as sized to nothing: a pane that is not seen then costs no layout
            // work when messages go in at its top.
            m_panes[i]->setGeometry(0, 0, 0, 0);
            m_panes[i]->hide();
        }
    }
    m_panes[visible]->update();
}

void CMyView::BuildMailboxPanel() {
    for (int k = 1; k <= kMailboxCount; ++k) {
        const MailboxSettings& mailbox = m_settings.Mailbox(k);
        CColorLabel* label = m_labels[k - 1];
        CColorLabel* lamp = m_lamps[k - 1];
        if (!mailbox.name.isEmpty()) {
            label->setText(Gbk::ToUnicode(mailbox.name));
            label->setEnabled(true);
            label->SetLabelColor(FromColorRef(mailbox.colour));
            lamp->setPixmap(m_indicatorImages[mailbox.shown ? kShown : kHidden]);
        } else {
            label->setText(QStringLiteral("未使用"));
            label->SetLabelColor(kUnusedGrey);
            label->setEnabled(false);
            lamp->setPixmap(m_indicatorImages[kUnused]);
        }
    }
}

void CMyView::SetStatusPane(int paneId, const QString& text) {
    m_frame->SetPaneText(paneId, text);
}

QString CMyView::StatusPane(int paneId) const {
    return m_frame->PaneText(paneId);
}

bool CMyView::LoadSettings() {
    const ConfigFile::LoadResult result =
        ConfigFile::Load(DataDirectory::FilePath(QStringLiteral("config.ini")), m_settings);
    if (result == ConfigFile::LoadResult::Ok)
        return true;
    MessageBox::Show(this, ConfigFile::Message(result), QStringLiteral("错误"), MessageBox::Icon::Error);
    return false;
}

void CMyView::SaveSettings() {
    QString error;
    const QString path = DataDirectory::FilePath(QStringLiteral("config.ini"));
    if (!ConfigFile::Save(path, m_settings, &error))
        std::fprintf(stderr, "pelorin: cannot write %s: %s\n", qUtf8Printable(path), qUtf8Printable(error));
}

void CMyView::ApplyPaneFont() {
    QFont font = m_panes[kPaneAll]->font();
    const qsizetype nul = m_settings.faceName.indexOf('\0');
    const QString face = Gbk::ToUnicode(m_settings.faceName.left(nul < 0 ? m_settings.faceName.size() : nul));
    if (!face.isEmpty())
        font.setFamilies({face, QStringLiteral("Noto Sans CJK SC")});
    if (m_settings.fontHeight > 0)
        font.setPointSizeF(m_settings.fontHeight / 20.0);
    for (QTextEdit* pane : m_panes) {
        pane->document()->setDefaultFont(font);
        pane->setFont(font);
    }
}

void CMyView::ApplyPaneBackground() {
    for (QTextEdit* pane : m_panes) {
        QPalette p = pane->palette();
        p.setColor(QPalette::Base, FromColorRef(m_settings.backgroundColour));
        pane->setPalette(p);
    }
}

void CMyView::ShowSplash() {
    if (LaunchOptions::Current().noSplash || CMyApp::QuitRequested())
        return;
    CSplashDlg splash;
    splash.exec();
}

void CMyView::OnMarqueeTick() {
    const auto caption =
        m_marquee.Tick([this] { return m_bannerMode ? m_bannerText : Marquee::TitleText(m_settings.title); });
    if (caption)
        m_frame->setWindowTitle(Gbk::ToUnicode(*caption));
}
