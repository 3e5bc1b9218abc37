// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <deque>

struct AcceptedMessage;
class CMessagePane;
class QFont;
class QRect;
class QWidget;

// The view's four message panes: every message, every message with its phone numbers masked,
// my messages (those that hold an attention word), and those masked. One pane is visible at a
// time, chosen by the view selector (all or mine) and whether numbers are shown. Each entry
// goes in at the top with its own colour and underline; a message's wrapped lines hang
// indented under its first line.
//
// While frozen the panes stand still: new messages go to the frozen texts only, and unfreezing
// shows those texts.
class MessagePanes : public QObject {
    Q_OBJECT
public:
    enum Index { kAll, kAllMasked, kMine, kMineMasked, kCount };

    // The panes are children of the parent widget, with no size until laid out.
    explicit MessagePanes(QWidget* parent);

    // Which pane is visible.
    void SelectView(bool allMessages);
    bool ViewAll() const { return m_viewAll; }
    void ShowNumbers(bool shown);
    bool NumbersShown() const { return m_numbersShown; }
    Index VisiblePane() const;
    // The visible pane takes the area; the others are hidden with no size.
    void Layout(const QRect& area);

    void SetPaneFont(const QFont& font);
    QFont PaneFont() const;
    void SetBackground(const QColor& colour);

    // Entries, as GBK bytes whose line ends are CR LF; a message ends in an empty line.
    void InsertAtTop(Index pane, QByteArrayView gbk, const QColor& colour, bool underline);
    void SetText(Index pane, const QByteArray& gbk, const QColor& colour);
    // An accepted message of a shown mailbox at the top of both panes of every message, and of
    // my messages when it holds an attention word (underlined there and here): its number, label
    // and text, and the time it arrived. Nothing for a message of a hidden mailbox.
    void InsertMessage(const AcceptedMessage& message, const QColor& colour);
    void Clear();
    QString Text(Index pane) const;

    void Freeze();
    // Shows the frozen texts, each pane in its colour.
    void Unfreeze(const std::array<QColor, kCount>& colours);
    bool Frozen() const { return m_frozen; }

    // Copies the selection of the plain pane of the current view, or all of it when nothing is
    // selected: a copy keeps the numbers even while they are hidden.
    void Copy();

    CMessagePane* Widget(Index pane) const { return m_panes[size_t(pane)]; }

private:
    std::array<CMessagePane*, kCount> m_panes{};
    // While frozen: each pane's messages, newest first, as they will show when unfrozen.
    std::array<std::deque<QString>, kCount> m_frozenTexts;
    bool m_viewAll = true;
    bool m_numbersShown = true;
    bool m_frozen = false;
};
