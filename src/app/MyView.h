// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Marquee.h"
#include "base/Settings.h"

#include <QWidget>
#include <functional>
#include <memory>

struct AcceptedMessage;
class AlertSound;
class AttentionNotice;
class CAttentionTray;
class CommandRouter;
class FeedSharing;
class MailboxPanel;
class MessageFlow;
class MessagePanes;
class MessageStore;
class QTimer;
class ReceiverCommands;
class ReceiverSession;

// The one view: the mailbox panel on the left and four message panes on the right, of which one
// is visible. It owns the rooms of the running program and wires them: the receiver session
// hands records to the message flow, which stores them and tells the panes, the panel, the sound
// and the tray notice about each accepted message. What the user must know goes to the frame
// through signals.
class CMyView : public QWidget {
    Q_OBJECT
public:
    // Commands are bound to the router, which refreshes their states when the view says so.
    explicit CMyView(CommandRouter& router, QWidget* parent = nullptr);
    ~CMyView() override;

    // Start-up, in its fixed order, and shutdown (link closed, then settings and messages saved).
    void OnInitialUpdate();
    void OnDestroy();
    void BindCommands(CommandRouter& router);

    Settings& Config() { return m_settings; }
    MessagePanes& Panes() const { return *m_panes; }
    MailboxPanel& Panel() const { return *m_panel; }
    MessageFlow& Flow() const { return *m_flow; }
    const MessageStore& Store() const { return *m_store; }
    ReceiverSession& Session() const { return *m_session; }
    AttentionNotice& Notice() const { return *m_notice; }
    const AlertSound& Sound() const { return *m_sound; }
    CAttentionTray& Tray() const { return *m_tray; }
    bool IsLinkOpen() const;
    bool IsStatusQueryRunning() const;
    // Whether the program has been asked to end (a signal): start-up skips what would wait for
    // the user, and no dialog opens. Never, until the application says how to ask.
    void SetQuitCheck(std::function<bool()> quitRequested);

    // An accepted message into the panes, in its mailbox's colour or the attention colour.
    void InsertLiveMessage(const AcceptedMessage& message);
    void SetStatusPane(int paneId, const QString& text);
    // The user asked for the attention messages (from the tray): the window comes up showing them.
    void ShowAttentionMessages();
    // Starts sharing the feed, or taking it as a remote desk, as share.ini or the command line
    // says; the share pane tells how it goes.
    void StartSharing();
    FeedSharing& Sharing() const { return *m_sharing; }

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
    void WireFlow();
    void LayoutPanes();
    bool LoadSettings();
    [[nodiscard]] bool SaveSettings(QString* error = nullptr);
    void ApplyPaneFont();
    void ApplyPaneBackground();
    void LoadAttentionWords();
    void PurgeOldMessages();
    void ReloadToday();
    void ReportStoreState();
    void SaveAtExit();
    void BindPaneCommands(CommandRouter& router);
    void SetLiveInsertion(bool live);
    void SelectView(bool allMessages);
    void ShowPanel(bool shown);
    void ChoosePaneFont();
    void OpenAddressBook();
    void OnMarqueeTick();
    void ChangeShareSettings();
    void OnRemoteChanged(bool remote);

    CommandRouter& m_router;
    std::function<bool()> m_quitRequested = [] { return false; };
    Settings m_settings;

    MailboxPanel* m_panel = nullptr;
    MessagePanes* m_panes = nullptr;
    std::unique_ptr<MessageStore> m_store;
    MessageFlow* m_flow = nullptr;
    ReceiverSession* m_session = nullptr;
    ReceiverCommands* m_receiver = nullptr;
    std::unique_ptr<AlertSound> m_sound;
    std::unique_ptr<AttentionNotice> m_notice;
    CAttentionTray* m_tray = nullptr;
    FeedSharing* m_sharing = nullptr;

    bool m_layoutReady = false;
    bool m_destroyed = false;
    bool m_storeFailureShown = false;
    Marquee m_marquee;
    QTimer* m_marqueeTimer = nullptr;
};
