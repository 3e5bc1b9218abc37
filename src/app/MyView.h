// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Marquee.h"
#include "base/Settings.h"
#include "link/StatusQuery.h"
#include "pipeline/AttentionTable.h"
#include "pipeline/RecordProcessor.h"

#include <QWidget>
#include <functional>
#include <memory>

class ReceiverSession;
class CommandRouter;
class QTimer;
class AlertSound;
class AttentionNotice;
class CAttentionTray;
class InputBlocker;
class MailboxPanel;
class MessagePanes;
class MessageStore;

// The one view: the mailbox panel on the left and four message panes on the right, of which one
// is visible. It owns the running state of the program; each operation hands the work to a core
// class and applies the result to the widgets.
class CMyView : public QWidget {
    Q_OBJECT
public:
    // Commands are bound to the router, which refreshes their states when the view says so.
    explicit CMyView(CommandRouter& router, QWidget* parent = nullptr);
    ~CMyView() override;

    // Start-up, in its fixed order, and shutdown (link closed, then settings saved).
    void OnInitialUpdate();
    void OnDestroy();
    void BindCommands(CommandRouter& router);

    Settings& Config() { return m_settings; }
    MessagePanes& Panes() const { return *m_panes; }
    MailboxPanel& Panel() const { return *m_panel; }
    void LayoutPanes();
    void BuildMailboxPanel();
    void SetStatusPane(int paneId, const QString& text);
    // Whether the program has been asked to end (a signal): start-up skips what would wait for
    // the user, and no dialog opens. Never, until the application says how to ask.
    void SetQuitCheck(std::function<bool()> quitRequested);

    // Settings file.
    bool LoadSettings();
    [[nodiscard]] bool SaveSettings(QString* error = nullptr);
    void ApplyPaneFont();
    void ApplyPaneBackground();

    // --- receiver link ---
    void OpenLink();
    void CloseLink();
    bool IsLinkOpen() const;
    ReceiverSession& Session() const { return *m_session; }
    void OnStoragePollTick();
    void SwitchReceiverModel();
    void QueryDeviceStatus();
    bool IsStatusQueryRunning() const;
    void ChangePortSettings();

    // --- message pipeline ---
    void LoadAttentionWords();
    void PurgeOldMessages();
    void ReloadToday();
    void ProcessRecord(const QByteArray& record);
    void RestoreIndicators();
    void InsertLiveMessage(const RecordOutcome& message, bool matched);
    const MessageStore& Store() const { return *m_store; }
    qint64 Counter() const { return m_counter; }
    const QByteArray& BannerText() const { return m_bannerText; }

    // --- personal settings ---
    AttentionNotice& Notice() const { return *m_notice; }
    CAttentionTray& Tray() const { return *m_tray; }
    // The user asked for the attention messages (from the tray): the window comes up showing them.
    void ShowAttentionMessages();

    QSize sizeHint() const override { return {800, 500}; }
    QSize minimumSizeHint() const override { return {240, 200}; }

Q_SIGNALS:
    // A status bar pane's text, by pane ID.
    void StatusPaneChanged(int paneId, const QString& text);
    // The main window's caption (the marquee).
    void CaptionChanged(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateLink();
    void PrepareLink();
    void BindLinkCommands(CommandRouter& router);
    void FinishStatusQuery(const StatusQuery::Result& result, bool interrupted);
    void BindPipelineCommands(CommandRouter& router);
    void BindSettingsCommands(CommandRouter& router);
    void ChangeRetention();
    void EditAttentionWords();
    void CreateNotice();
    void AnnounceAttention(const RecordOutcome& message);
    void ShowSplash();
    void DispatchMessageRecord(const RecordOutcome& message);
    void ReportStoreState();
    void SaveAtExit();
    void KeepPendingForNextStart();
    void SetLiveInsertion(bool live);
    void SelectView(bool allMessages);
    void ShowPanel(bool shown);
    void ChoosePaneFont();
    void ChoosePaneBackground();
    void OpenAddressBook();
    void OnMarqueeTick();

    CommandRouter& m_router;
    std::function<bool()> m_quitRequested = [] { return false; };
    Settings m_settings;

    // Main form controls.
    MailboxPanel* m_panel = nullptr;
    MessagePanes* m_panes = nullptr;

    // View state.
    bool m_layoutReady = false;
    bool m_destroyed = false;
    qint64 m_counter = 0;
    QByteArray m_bannerText;
    bool m_bannerMode = false;
    Marquee m_marquee;

    ReceiverSession* m_session = nullptr;
    std::unique_ptr<InputBlocker> m_queryBlocker; // while the status query runs

    // Message pipeline.
    std::unique_ptr<MessageStore> m_store;
    AttentionTable m_attention;
    std::unique_ptr<AlertSound> m_sound;
    bool m_storeFailureShown = false;

    // Desktop notice of attention messages.
    std::unique_ptr<AttentionNotice> m_notice;
    CAttentionTray* m_tray = nullptr;

    QTimer* m_pollTimer = nullptr;    // storage-model poll
    QTimer* m_flashTimer = nullptr;   // end of the lamp flash
    QTimer* m_marqueeTimer = nullptr; // caption marquee
};
