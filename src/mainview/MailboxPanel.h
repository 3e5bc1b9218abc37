// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Settings.h"

#include <QObject>
#include <QPixmap>
#include <array>

class CBitmapButton;
class CColorLabel;
class QFrame;
class QLabel;
class QTimer;
class QWidget;

// The mailbox panel on the left of the view: the logo, a lamp and a name label per mailbox, the
// two view buttons and the close button. The lamps show each mailbox's state (unused, hidden,
// shown, or flashing while a message arrives); a lamp click shows or hides the mailbox's
// messages, a label click picks its colour. The panel reads and changes the mailboxes' settings
// it is given, which outlive it.
class MailboxPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 75;
    static constexpr int kFlashMs = 30; // how long a lamp flashes for an arriving message
    enum Indicator { kHidden, kShown, kFlash, kUnused, kIndicatorCount };

    // The controls are children of the parent widget, at their fixed places.
    MailboxPanel(std::array<MailboxSettings, kMailboxCount>& mailboxes, QWidget* parent);

    // Takes the indicator pictures (every lamp starts hidden) and gives the buttons theirs.
    void LoadPictures();
    // Names, colours and lamps from the mailboxes' settings.
    void Build();
    // Every lamp back to its mailbox's state, after a flash.
    void RestoreIndicators();
    // The lamp flashes; kFlashMs after the last flash every lamp shows its state again.
    void Flash(int mailbox);
    // A mailbox the receiver has just named: its label shows the name in its colour.
    void ShowNamed(int mailbox);

    void SetShown(bool shown);
    bool IsShown() const { return m_shown; }
    // The view buttons' pictures for the selected view.
    void ShowViewSelected(bool allMessages);

    void OnLampClicked(int mailbox);
    void OnLabelClicked(int mailbox);

Q_SIGNALS:
    // A lamp click changed whether the mailbox's messages are shown.
    void MailboxShownChanged(int mailbox);
    void ViewRequested(bool allMessages);
    void CloseRequested();

private:
    void ShowIndicator(int mailbox, Indicator indicator);
    MailboxSettings& Mailbox(int k) { return m_mailboxes[size_t(k - 1)]; }
    CColorLabel* Lamp(int k) const { return m_lamps[size_t(k - 1)]; }
    CColorLabel* Label(int k) const { return m_labels[size_t(k - 1)]; }
    Indicator StateOf(int mailbox);

    std::array<MailboxSettings, kMailboxCount>& m_mailboxes;
    QLabel* m_logo = nullptr;
    CBitmapButton* m_close = nullptr;
    std::array<QFrame*, 3> m_lines{};
    std::array<CColorLabel*, kMailboxCount> m_lamps{};
    std::array<CColorLabel*, kMailboxCount> m_labels{};
    CBitmapButton* m_viewAll = nullptr;
    CBitmapButton* m_viewMine = nullptr;
    std::array<QPixmap, kIndicatorCount> m_indicatorImages;
    bool m_shown = true;
    QTimer* m_flashTimer = nullptr;
};
