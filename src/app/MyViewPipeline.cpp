// SPDX-License-Identifier: GPL-3.0-or-later
// The view's side of the message pipeline: records in, the store, the panes and the panel.
#include "app/MyView.h"

#include "app/MenuTable.h"
#include "app/PaneIds.h"
#include "base/Clock.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/TextHelpers.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "pipeline/AlertSound.h"
#include "pipeline/MailboxPanel.h"
#include "pipeline/MessagePanes.h"
#include "store/MessageStore.h"
#include "widgets/ColorLabel.h"
#include "widgets/MessageBox.h"
#include "widgets/Pickers.h"
#include "widgets/SearchingDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

void CMyView::BindPipelineCommands(CommandRouter& r) {
    r.Bind(
        Cmd::kHideNumbers,
        [this] {
            m_panes->ShowNumbers(false);
            LayoutPanes();
        },
        [this](QAction& a) { a.setEnabled(m_panes->NumbersShown()); });
    r.Bind(
        Cmd::kShowNumbers,
        [this] {
            m_panes->ShowNumbers(true);
            LayoutPanes();
        },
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
    r.Bind(Cmd::kBackground, [this] { ChoosePaneBackground(); });
}

void CMyView::LoadAttentionWords() {
    if (!m_attention.Load(DataDirectory::FilePath(QStringLiteral("attentionword.dat"))))
        MessageBox::Show(this, AttentionTable::OpenErrorText(), QStringLiteral("错误"), MessageBox::Icon::Error);
}

void CMyView::PurgeOldMessages() {
    // Nothing is said to the user: an unreadable store is left as it was and read again later.
    if (!m_store->PurgeOldMessages(m_settings.retentionDays))
        qCWarning(lcStore) << "start-up purge skipped:" << m_store->LastError();
}

void CMyView::ReloadToday() {
    auto* notice = new CSearchingDlg(this);
    notice->Create();
    std::array<bool, kMailboxCount> shown{};
    for (int k = 1; k <= kMailboxCount; ++k)
        shown[size_t(k - 1)] = !m_settings.Mailbox(k).name.isEmpty() && m_settings.Mailbox(k).shown;
    const MessageStore::TodayMessages today = m_store->ReloadToday(shown);
    if (!today.readable)
        qCWarning(lcStore) << "today's messages could not be read:" << m_store->LastError();
    if (today.counter)
        m_counter = *today.counter;
    if (today.countPaneNumber)
        SetStatusPane(Pane::kCount, MessageCountText(*today.countPaneNumber));
    delete notice;
    const QColor attention = FromColorRef(m_settings.attentionColour);
    m_panes->SetText(MessagePanes::kAll, today.all, Qt::black);
    m_panes->SetText(MessagePanes::kAllMasked, today.allMasked, Qt::black);
    m_panes->SetText(MessagePanes::kMine, today.mine, attention);
    m_panes->SetText(MessagePanes::kMineMasked, today.mineMasked, attention);
    ReportStoreState();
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
        m_panel->ShowNamed(k);
    }
    m_panel->Flash(k);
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
    if (check.matched)
        AnnounceAttention(message);
}

void CMyView::ReportStoreState() {
    // Said once when writing starts to fail, and taken back when it works again; the messages
    // wait in memory meanwhile.
    if (m_store->WriteFailing() && !m_storeFailureShown) {
        m_storeFailureShown = true;
        const QString text = QStringLiteral("信息无法写入 %1（%2），已收到的信息暂存在内存中，恢复后自动写入。")
                                 .arg(QDir::toNativeSeparators(m_store->Path()), m_store->LastError());
        SetStatusPane(Pane::kPrompt, text);
        qCWarning(lcStore).noquote() << text;
    } else if (!m_store->WriteFailing() && m_storeFailureShown) {
        m_storeFailureShown = false;
        SetStatusPane(Pane::kPrompt, MenuTable::kIdleText);
    }
}

void CMyView::InsertLiveMessage(const RecordOutcome& message, bool matched) {
    const QTime now = Clock::Now().time();
    const QByteArray head = PaddedNumber(message.counter, 4) + "  " + PaddedRight(message.labelText, 9);
    const QByteArray time = " " + now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + "\r\n\r\n";
    const QByteArray plain = head + message.recordText + time;
    const QByteArray masked = head + message.maskedText + time;
    const QColor colour =
        FromColorRef(matched ? m_settings.attentionColour : m_settings.Mailbox(message.mailbox).colour);
    m_panes->InsertAtTop(MessagePanes::kAll, plain, colour, matched);
    m_panes->InsertAtTop(MessagePanes::kAllMasked, masked, colour, matched);
    if (!matched)
        return;
    m_panes->InsertAtTop(MessagePanes::kMine, plain, colour, matched);
    m_panes->InsertAtTop(MessagePanes::kMineMasked, masked, colour, matched);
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

void CMyView::RestoreIndicators() {
    m_flashTimer->stop();
    m_panel->RestoreIndicators();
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

void CMyView::ChoosePaneBackground() {
    if (const auto colour = Pickers::Color(this, Qt::black)) {
        m_settings.backgroundColour = ToColorRef(*colour);
        ApplyPaneBackground();
    }
}
