// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QString>
#include <algorithm>
#include <compare>
#include <deque>
#include <memory>
#include <vector>

class QMenu;
class QTextLayout;

// One message as a pane shows it: its text with its line breaks ("\n"; a message ends in an
// empty line), in one colour, underlined or not.
struct MessagePaneEntry {
    QString text;
    QColor colour = Qt::black;
    bool underline = false;

    bool operator==(const MessagePaneEntry&) const = default;
};

// Where a pane's entries come from when it does not hold them itself, e.g. query results that
// are formatted only when they are shown or copied. Entry 0 is the top one.
class MessagePaneSource {
public:
    virtual ~MessagePaneSource() = default;
    virtual qsizetype Count() const = 0;
    virtual MessagePaneEntry Entry(qsizetype index) const = 0;
};

// A read-only message pane: entries one below the other, each wrapped with a hanging indent,
// selectable and copyable across entries. Only the entries in view are laid out and painted, and
// the scroll position is an entry and a pixel offset into it, so neither inserting at the top nor
// holding hundreds of thousands of entries costs more than the screenful shown.
class CMessagePane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: an entry and a character offset into its text.
    struct Position {
        qsizetype entry = 0;
        qsizetype offset = 0;
        auto operator<=>(const Position&) const = default;
    };

    explicit CMessagePane(QWidget* parent = nullptr);
    ~CMessagePane() override;

    // The pane's own entries.
    void InsertAtTop(const MessagePaneEntry& entry);
    void SetEntries(std::vector<MessagePaneEntry> entries);
    // The text cut into entries after every empty line, all in one colour without underline.
    void SetText(const QString& text, const QColor& colour);
    void Clear();
    // Entries held elsewhere; entries inserted at the top afterwards go above them.
    void SetSource(std::shared_ptr<const MessagePaneSource> source);

    qsizetype Count() const;
    MessagePaneEntry Entry(qsizetype index) const;
    // All entries' texts one after the other.
    QString Text() const;

    // Wrapped lines of an entry's paragraph start this far right of its first line.
    void SetHangingIndentTwips(int twips);
    int HangingIndentTwips() const { return m_indentTwips; }

    bool HasSelection() const { return m_anchor != m_cursor; }
    QString SelectedText() const;
    QString TextBetween(Position from, Position to) const;
    Position CursorPosition() const { return m_cursor; }
    void Select(Position anchor, Position cursor);
    Position SelectionStart() const { return std::min(m_anchor, m_cursor); }
    Position SelectionEnd() const { return std::max(m_anchor, m_cursor); }

    // The entry at the top of the view and how many pixels of it are scrolled away above.
    qsizetype TopEntry() const { return m_top; }
    int TopOffset() const { return m_topOffset; }
    void ScrollToEntry(qsizetype index);

    // The right-click menu for the current selection; the caller owns it.
    QMenu* CreateContextMenu();

    // The entry and offset under a point of the viewport.
    Position PositionAt(QPoint viewportPoint);
    // Offsets into Text() and back, for assistive technology.
    qsizetype TextOffset(Position position) const;
    Position PositionOfOffset(qsizetype offset) const;
    qsizetype TextLength() const;
    // Where a position is drawn, in viewport coordinates; empty when it is not in view.
    QRect CharacterRect(Position position);
    void EnsureVisible(Position position);

public Q_SLOTS:
    void Copy();
    void SelectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Laid {
        std::shared_ptr<QTextLayout> layout;
        int height = 0;
        qsizetype length = 0; // of the entry's text
    };

    void Reset(std::shared_ptr<const MessagePaneSource> source, std::deque<MessagePaneEntry> newer);
    qsizetype Key(qsizetype index) const { return Count() - 1 - index; }
    Laid Layout(qsizetype index);
    int Height(qsizetype index);
    void ForgetLayouts();
    bool CanLayOut() const;
    qreal LineWidth() const;
    // An entry and a y relative to its top, moved to the entry that y falls in.
    void Normalise(qsizetype& entry, qreal& y);
    Position HitTest(qsizetype entry, qreal x, qreal y);
    void ScrollTo(qsizetype entry, int offset);
    void ScrollBy(int dy);
    void UpdateScrollBar();
    void MoveCursor(QKeyEvent* event);
    qsizetype EntryLength(qsizetype index) const;
    Position EndPosition() const;
    void SetCursor(Position cursor, bool keepAnchor);
    void NotifySelection();

    // The entries: those the pane holds, newest first, above those of the source (if any).
    std::deque<MessagePaneEntry> m_newer;
    std::shared_ptr<const MessagePaneSource> m_source;

    int m_indentTwips = 0;
    QHash<qsizetype, Laid> m_layouts; // entries laid out lately, by their place counted from the bottom
    QHash<qsizetype, int> m_heights;  // heights of every entry laid out at this width and font
    int m_layoutWidth = -1;

    qsizetype m_top = 0;
    int m_topOffset = 0;
    qsizetype m_bottomTop = 0; // the scroll position that shows the last entry at the bottom
    int m_bottomOffset = 0;
    bool m_scrollPending = true;
    bool m_syncingBar = false;

    Position m_anchor;
    Position m_cursor;
    qreal m_cursorX = -1; // the column kept while the cursor moves up and down
    bool m_dragging = false;

    mutable std::vector<qsizetype> m_prefix; // text offset of each entry, built when asked for
    mutable bool m_prefixValid = false;
};
