// The view's side of the message pipeline: records in, the store, the panes and the panel.
#include "app/MyView.h"

#include "app/BitmapButton.h"
#include "app/ColorLabel.h"
#include "app/CommandIds.h"
#include "app/CommandRouter.h"
#include "app/MainFrame.h"
#include "app/MenuTable.h"
#include "app/PaneIds.h"
#include "app/Pickers.h"
#include "base/Clock.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "pipeline/AlertSound.h"
#include "pipeline/MessageStore.h"
#include "search/SearchingDlg.h"
#include "widgets/MessageBox.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {
// A message ends in an empty line. The empty line is a line break inside the message's own
// paragraph rather than a paragraph of its own: the text reads the same (a line break comes out
// as "\n"), and every message going in at the top of a pane costs half the layout work.
QString PaneText(QByteArrayView gbk) {
    QString text = Gbk::ToUnicode(gbk);
    text.replace(QStringLiteral("\r\n\r\n"), QString(QChar::LineSeparator) + QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void InsertAtTop(QTextEdit* pane, const QString& text, const QTextCharFormat& format) {
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text, format);
}

QTextCharFormat PlainFormat(const QColor& colour, bool underline = false) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontUnderline(underline);
    return format;
}
} // namespace

void CMyView::BindPipelineCommands(CommandRouter& r) {
    r.Bind(
        Cmd::kHideNumbers,
        [this] {
            m_numbersShown = false;
            LayoutPanes();
        },
        [this](QAction& a) { a.setEnabled(m_numbersShown); });
    r.Bind(
        Cmd::kShowNumbers,
        [this] {
            m_numbersShown = true;
            LayoutPanes();
        },
        [this](QAction& a) { a.setEnabled(!m_numbersShown); });
    r.Bind(Cmd::kClear, [this] { ClearPanes(); });
    r.Bind(Cmd::kCopy, [this] { CopySelection(); });
    r.Bind(
        Cmd::kLive, [this] { SetLiveInsertion(!m_liveInsertion); },
        [this](QAction& a) { a.setChecked(m_liveInsertion); });
    r.Bind(
        Cmd::kBeepOption, [this] { m_settings.beepOption = !m_settings.beepOption; },
        [this](QAction& a) { a.setChecked(m_settings.beepOption); });
    r.Bind(
        Cmd::kPanel, [this] { ShowPanel(!m_panelShown); }, [this](QAction& a) { a.setChecked(m_panelShown); });
    r.Bind(Cmd::kFont, [this] { ChoosePaneFont(); });
    r.Bind(Cmd::kBackground, [this] { ChoosePaneBackground(); });
    r.Bind(Cmd::kSearch, [this] { StartDetailSearch(); });
}

void CMyView::LoadAttentionWords() {
    if (!m_attention.Load(DataDirectory::FilePath(QStringLiteral("attentionword.dat"))))
        MessageBox::Show(this, AttentionTable::OpenErrorText(), QStringLiteral("错误"), MessageBox::Icon::Error);
}

void CMyView::PurgeOldMessages() {
    m_store->PurgeOldMessages(m_settings.retentionDays);
}

void CMyView::ReloadToday() {
    auto* notice = new CSearchingDlg(this);
    notice->Create();
    std::array<bool, kMailboxCount> shown{};
    for (int k = 1; k <= kMailboxCount; ++k)
        shown[size_t(k - 1)] = !m_settings.Mailbox(k).name.isEmpty() && m_settings.Mailbox(k).shown;
    const MessageStore::TodayMessages today = m_store->ReloadToday(shown);
    if (today.counter)
        m_counter = *today.counter;
    if (today.countPaneNumber)
        SetStatusPane(Pane::kCount, MessageCountText(*today.countPaneNumber));
    delete notice;
    const QColor attention = FromColorRef(m_settings.attentionColour);
    SetPaneTexts({PaneText(today.all), PaneText(today.allMasked), PaneText(today.mine), PaneText(today.mineMasked)},
                 {Qt::black, Qt::black, attention, attention});
    ReportStoreState();
}

void CMyView::SetPaneTexts(const std::array<QString, kPaneCount>& texts,
                           const std::array<QColor, kPaneCount>& colours) {
    for (int i = 0; i < kPaneCount; ++i) {
        m_paneTexts[size_t(i)] = texts[size_t(i)];
        QTextEdit* pane = m_panes[size_t(i)];
        pane->clear();
        ApplyHangingIndent(pane);
        InsertAtTop(pane, m_paneTexts[size_t(i)], PlainFormat(colours[size_t(i)]));
        pane->moveCursor(QTextCursor::Start);
    }
}

void CMyView::ProcessRecord(const QByteArray& record) {
    MailboxTable mailboxes;
    for (int k = 1; k <= kMailboxCount; ++k)
        mailboxes[size_t(k - 1)] = MailboxInfo{m_settings.Mailbox(k).name, m_settings.Mailbox(k).shown};
    const RecordOutcome outcome = RecordProcessor::Process(record, mailboxes, m_counter, m_bannerText.isEmpty());
    if (outcome.kind == RecordOutcome::Kind::Ignored)
        return;
    if (outcome.kind == RecordOutcome::Kind::Banner) {
        m_bannerText += outcome.bannerPiece;
        m_bannerMode = true;
        return;
    }
    const int k = outcome.mailbox;
    if (!outcome.newName.isEmpty()) {
        MailboxSettings& mailbox = m_settings.Mailbox(k);
        mailbox.name = outcome.newName;
        mailbox.shown = true;
        CColorLabel* label = m_labels[size_t(k - 1)];
        label->setEnabled(true);
        label->setVisible(m_panelShown);
        label->SetLabelColor(FromColorRef(mailbox.colour));
        label->setText(Gbk::ToUnicode(mailbox.name));
    }
    m_lamps[size_t(k - 1)]->setPixmap(m_indicatorImages[kFlash]);
    m_flashTimer->start();
    if (outcome.kind != RecordOutcome::Kind::Counted)
        return;
    m_counter = outcome.counter;
    DispatchMessageRecord(outcome);
    SetStatusPane(Pane::kCount, MessageCountText(m_counter));
}

void CMyView::DispatchMessageRecord(const RecordOutcome& message) {
    const AttentionTable::Check check = m_attention.CheckAttentionWords(message.recordText);
    if (check.alerted)
        m_sound->Alert(check.alertWord);
    m_store->StoreRecord(message.mailbox, message.labelText, message.recordText, message.counter, check.matched);
    ReportStoreState();
    if (!message.shown)
        return;
    if (!check.alerted && m_settings.beepOption)
        m_sound->OptionBeep();
    InsertLiveMessage(message, check.matched);
}

void CMyView::ReportStoreState() {
    // Said once when writing starts to fail, and taken back when it works again; the messages
    // wait in memory meanwhile.
    if (m_store->WriteFailing() && !m_storeFailureShown) {
        m_storeFailureShown = true;
        const QString text = QStringLiteral("信息无法写入 %1（%2），已收到的信息暂存在内存中，恢复后自动写入。")
                                 .arg(QDir::toNativeSeparators(m_store->Path()), m_store->LastError());
        SetStatusPane(Pane::kPrompt, text);
        std::fprintf(stderr, "pelorin: %s\n", qUtf8Printable(text));
    } else if (!m_store->WriteFailing() && m_storeFailureShown) {
        m_storeFailureShown = false;
        SetStatusPane(Pane::kPrompt, MenuTable::kIdleText);
    }
}

void CMyView::FlushStore() {
    if (m_store->WriteFailing())
        m_store->Flush();
}

void CMyView::InsertLiveMessage(const RecordOutcome& message, bool matched) {
    const QTime now = Clock::Now().time();
    const QByteArray head = PaddedNumber(message.counter, 4) + "  " + PaddedRight(message.labelText, 9);
    const QByteArray time = " " + now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + "\r\n\r\n";
    const QString plain = PaneText(head + message.recordText + time);
    const QString masked = PaneText(head + message.maskedText + time);
    const QColor colour =
        FromColorRef(matched ? m_settings.attentionColour : m_settings.Mailbox(message.mailbox).colour);
    const QTextCharFormat format = PlainFormat(colour, matched);
    const std::array<const QString*, kPaneCount> lines = {&plain, &masked, &plain, &masked};
    for (int i = 0; i < kPaneCount; ++i) {
        if ((i == kPaneMine || i == kPaneMineMasked) && !matched)
            continue;
        if (m_liveInsertion)
            InsertAtTop(m_panes[size_t(i)], *lines[size_t(i)], format);
        else
            m_paneTexts[size_t(i)].prepend(*lines[size_t(i)]);
    }
}

void CMyView::SetLiveInsertion(bool live) {
    if (live == m_liveInsertion)
        return;
    if (!live) {
        for (int i = 0; i < kPaneCount; ++i)
            m_paneTexts[size_t(i)] = m_panes[size_t(i)]->toPlainText();
        m_liveInsertion = false;
        return;
    }
    m_liveInsertion = true;
    const QColor attention = FromColorRef(m_settings.attentionColour);
    SetPaneTexts(m_paneTexts, {Qt::black, Qt::black, attention, attention});
}

void CMyView::ClearPanes() {
    for (int i = 0; i < kPaneCount; ++i) {
        m_panes[size_t(i)]->clear();
        ApplyHangingIndent(m_panes[size_t(i)]);
        m_paneTexts[size_t(i)].clear();
    }
}

void CMyView::CopySelection() {
    // Always from the plain pane, so a copy keeps the numbers even while they are hidden.
    QTextEdit* pane = m_panes[m_viewAllMessages ? kPaneAll : kPaneMine];
    if (!pane->textCursor().hasSelection())
        pane->selectAll();
    pane->copy();
}

void CMyView::SelectView(bool allMessages) {
    if (allMessages == m_viewAllMessages)
        return;
    if (allMessages) {
        m_viewAll->LoadBitmaps(137, 137, 137, 140);
        m_viewMine->LoadBitmaps(138, 136, 138, 141);
    } else {
        m_viewAll->LoadBitmaps(139, 137, 139, 140);
        m_viewMine->LoadBitmaps(136, 136, 136, 141);
    }
    m_viewAllMessages = allMessages;
    LayoutPanes();
}

void CMyView::ShowPanel(bool shown) {
    QList<QWidget*> controls = {m_panelClose, m_logo, m_viewAll, m_viewMine};
    for (QFrame* line : m_lines)
        controls.append(line);
    for (int k = 0; k < kMailboxCount; ++k)
        controls << m_labels[size_t(k)] << m_lamps[size_t(k)];
    for (QWidget* control : controls)
        control->setVisible(shown);
    m_panelShown = shown;
    LayoutPanes();
    m_frame->Router().UpdateCommandUi();
}

void CMyView::RestoreIndicators() {
    m_flashTimer->stop();
    for (int k = 1; k <= kMailboxCount; ++k) {
        const MailboxSettings& mailbox = m_settings.Mailbox(k);
        const Indicator image = mailbox.name.isEmpty() ? kUnused : (mailbox.shown ? kShown : kHidden);
        m_lamps[size_t(k - 1)]->setPixmap(m_indicatorImages[image]);
    }
}

void CMyView::OnLampClicked(int mailbox) {
    MailboxSettings& settings = m_settings.Mailbox(mailbox);
    CColorLabel* lamp = m_lamps[size_t(mailbox - 1)];
    if (settings.name.isEmpty()) {
        lamp->setPixmap(m_indicatorImages[kUnused]);
        settings.shown = false;
        return;
    }
    settings.shown = !settings.shown;
    lamp->setPixmap(m_indicatorImages[settings.shown ? kShown : kHidden]);
    ReloadToday();
}

void CMyView::OnLabelClicked(int mailbox) {
    MailboxSettings& settings = m_settings.Mailbox(mailbox);
    if (settings.name.isEmpty())
        return;
    if (const auto colour = Pickers::Color(nullptr, Qt::black))
        settings.colour = ToColorRef(*colour);
    m_labels[size_t(mailbox - 1)]->SetLabelColor(FromColorRef(settings.colour));
}

void CMyView::ChoosePaneFont() {
    const auto font = Pickers::Font(this, m_panes[kPaneAll]->document()->defaultFont());
    if (!font)
        return;
    m_settings.fontHeight = quint32(qRound(font->pointSizeF() * 20));
    m_settings.faceName = Gbk::FromUnicode(font->family()).left(31);
    m_settings.faceName.append(QByteArray(32 - m_settings.faceName.size(), '\0'));
    for (QTextEdit* pane : m_panes) {
        pane->document()->setDefaultFont(*font);
        pane->setFont(*font);
    }
}

void CMyView::ChoosePaneBackground() {
    if (const auto colour = Pickers::Color(this, Qt::black)) {
        m_settings.backgroundColour = ToColorRef(*colour);
        ApplyPaneBackground();
    }
}

void CMyView::StartDetailSearch() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("search.exe");
#else
    const QString name = QStringLiteral("pelorin-search");
#endif
    const QString program = DataDirectory::DeliveredFilePath(name);
    const QFileInfo info(program);
    if (info.isFile() && info.isExecutable())
        QProcess::startDetached(program, {}, info.absolutePath());
}
