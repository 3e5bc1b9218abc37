#pragma once

#include "app/Marquee.h"
#include "app/Settings.h"

#include <QPixmap>
#include <QWidget>
#include <array>

class CBitmapButton;
class CColorLabel;
class CMainFrame;
class CommandRouter;
class QFrame;
class QLabel;
class QTextEdit;
class QTimer;

// The one view: the mailbox panel on the left and four message panes on the right, of which one
// is visible. It owns the running state of the program; each operation hands the work to a core
// class and applies the result to the widgets.
class CMyView : public QWidget {
    Q_OBJECT
public:
    explicit CMyView(CMainFrame* frame);
    ~CMyView() override;

    // Start-up, in its fixed order, and shutdown (link closed, then settings saved).
    void OnInitialUpdate();
    void OnDestroy();
    void BindCommands(CommandRouter& router);

    enum PaneIndex { kPaneAll, kPaneAllMasked, kPaneMine, kPaneMineMasked, kPaneCount };
    enum Indicator { kHidden, kShown, kFlash, kUnused, kIndicatorCount };

    Settings& Config() { return m_settings; }
    QTextEdit* PaneWidget(PaneIndex index) const { return m_panes[index]; }
    void LayoutPanes();
    void BuildMailboxPanel();
    void SetStatusPane(int paneId, const QString& text);
    QString StatusPane(int paneId) const;
    CMainFrame* Frame() const { return m_frame; }

    // Settings file.
    bool LoadSettings();
    void SaveSettings();
    void ApplyPaneFont();
    void ApplyPaneBackground();

    // --- receiver link ---
    void OpenLink();
    void CloseLink();
    bool IsLinkOpen() const;
    void OnCommRxChar();
    void ResetReceiveBuffer();
    void SetReadingEnabled(bool enabled) { m_readingEnabled = enabled; }
    bool ReadingEnabled() const { return m_readingEnabled; }
    void OnStoragePollTick();

    // --- message pipeline ---
    void LoadAttentionWords();
    void PurgeOldMessages();
    void ReloadToday();
    void ProcessRecord(const QByteArray& record);
    void RestoreIndicators();
    void OnLampClicked(int mailbox);
    void OnLabelClicked(int mailbox);
    void AppendBanner(const QByteArray& text);

    QSize sizeHint() const override { return {800, 500}; }
    QSize minimumSizeHint() const override { return {240, 200}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void BindLinkCommands(CommandRouter& router);
    void BindPipelineCommands(CommandRouter& router);
    void ApplyHangingIndent(QTextEdit* pane);
    void ShowSplash();
    void OnMarqueeTick();
    int VisiblePane() const;

    CMainFrame* m_frame;
    Settings m_settings;

    // Main form controls.
    QLabel* m_logo = nullptr;
    CBitmapButton* m_panelClose = nullptr;
    std::array<QFrame*, 3> m_lines{};
    std::array<CColorLabel*, Settings::kMailboxes> m_lamps{};
    std::array<CColorLabel*, Settings::kMailboxes> m_labels{};
    CBitmapButton* m_viewAll = nullptr;
    CBitmapButton* m_viewMine = nullptr;
    std::array<QTextEdit*, kPaneCount> m_panes{};
    std::array<QPixmap, kIndicatorCount> m_indicatorImages;

    // View state.
    bool m_layoutReady = false;
    bool m_viewAllMessages = true;
    bool m_numbersShown = true;
    bool m_panelShown = true;
    bool m_liveInsertion = true;
    bool m_readingEnabled = false;
    bool m_destroyed = false;
    int m_counter = 0;
    QByteArray m_bannerText;
    bool m_bannerMode = false;
    Marquee m_marquee;

    QTimer* m_pollTimer = nullptr;    // storage-model poll
    QTimer* m_flashTimer = nullptr;   // end of the lamp flash
    QTimer* m_marqueeTimer = nullptr; // caption marquee
};
