// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessagePane.h"

#include "widgets/EditMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace {
constexpr int kMargin = 4;                         // left and right of the text, as in a text document
constexpr qsizetype kLayoutsKept = 512;            // laid-out entries kept for painting again
constexpr qsizetype kHeightsKept = 2'000'000;      // entry heights kept until the width or font changes
constexpr QChar kLineBreak = QChar::LineSeparator; // how an entry's "\n" is laid out

class AccessibleMessagePane : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleMessagePane(CMessagePane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Pane()->Text() : QAccessibleWidget::text(kind);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Pane()->HasSelection()) {
            *start = Offset(Pane()->SelectionStart());
            *end = Offset(Pane()->SelectionEnd());
        }
    }
    int selectionCount() const override { return Pane()->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int start, int end) override {
        Pane()->Select(Pane()->PositionOfOffset(start), Pane()->PositionOfOffset(end));
    }
    int cursorPosition() const override { return Offset(Pane()->CursorPosition()); }
    void setCursorPosition(int position) override {
        const CMessagePane::Position at = Pane()->PositionOfOffset(position);
        Pane()->Select(at, at);
    }
    QString text(int start, int end) const override {
        return Pane()->TextBetween(Pane()->PositionOfOffset(start), Pane()->PositionOfOffset(end));
    }
    int characterCount() const override { return int(Pane()->TextLength()); }
    QRect characterRect(int offset) const override {
        const QRect rect = Pane()->CharacterRect(Pane()->PositionOfOffset(offset));
        if (rect.isNull())
            return {};
        return {Pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(Pane()->PositionAt(Pane()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { Pane()->EnsureVisible(Pane()->PositionOfOffset(start)); }
    QString attributes(int offset, int* start, int* end) const override {
        // One run of attributes per entry: its colour.
        const CMessagePane::Position at = Pane()->PositionOfOffset(offset);
        *start = Offset({at.entry, 0});
        *end = *start + int(Pane()->Entry(at.entry).text.size());
        return QStringLiteral("color:%1;").arg(Pane()->Entry(at.entry).colour.name());
    }

private:
    CMessagePane* Pane() const { return static_cast<CMessagePane*>(widget()); }
    int Offset(CMessagePane::Position position) const { return int(Pane()->TextOffset(position)); }
};

// The pane's scroll bar paints again only when what it shows changes. With thousands of entries a
// new one moves the handle by less than a pixel, and painting the whole bar would cost more than
// the new line.
class PaneScrollBar final : public QScrollBar {
public:
    explicit PaneScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void sliderChange(SliderChange change) override {
        if (change != SliderOrientationChange && m_painted && Current() == *m_painted)
            return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        m_painted = Current();
        QScrollBar::paintEvent(event);
    }

private:
    // What the range, the page and the value decide of the bar's picture: where the handle is,
    // and whether it stands at either end or has nowhere to go.
    struct Look {
        QRect handle;
        bool atMinimum = false, atMaximum = false, still = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum(), minimum() == maximum()};
    }
    std::optional<Look> m_painted;
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CMessagePane") && object && object->isWidgetType())
        return new AccessibleMessagePane(static_cast<CMessagePane*>(object));
    return nullptr;
}
} // namespace

CMessagePane::CMessagePane(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool accessible = (QAccessible::installFactory(AccessibleFactory), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new PaneScrollBar(this));
    viewport()->setCursor(Qt::IBeamCursor);
    Reset(nullptr, {});
}

CMessagePane::~CMessagePane() = default;

// --- entries ---

void CMessagePane::Reset(std::shared_ptr<const MessagePaneSource> source, std::deque<MessagePaneEntry> newer) {
    m_source = std::move(source);
    m_newer = std::move(newer);
    ForgetLayouts();
    m_top = 0;
    m_topOffset = 0;
    m_anchor = m_cursor = {};
    m_prefixValid = false;
    UpdateScrollBar();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void CMessagePane::InsertAtTop(const MessagePaneEntry& entry) {
    const bool wasEmpty = Count() == 0;
    const bool atTop = m_top == 0 && m_topOffset == 0;
    // Above the entries there already; those stay where they are counted from the bottom, so
    // what is laid out stays valid.
    m_newer.push_front(entry);
    // At the very top the new entry comes into view; anywhere else what is in view stays put.
    if (!atTop)
        ++m_top;
    if (!wasEmpty) {
        ++m_anchor.entry;
        ++m_cursor.entry;
    }
    m_prefixValid = false;
    UpdateScrollBar();
    // What is in view moves down by the new entry's height: its pixels are moved, and only the
    // new entry is painted.
    if (atTop && !wasEmpty && CanLayOut() && !m_scrollPending)
        viewport()->scroll(0, Height(0));
    else if (atTop)
        viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, 0, entry.text);
        QAccessible::updateAccessibility(&event);
    }
}

void CMessagePane::SetEntries(std::vector<MessagePaneEntry> entries) {
    Reset(nullptr, {std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end())});
}

void CMessagePane::SetText(const QString& text, const QColor& colour) {
    std::vector<MessagePaneEntry> entries;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype blank = text.indexOf(QStringLiteral("\n\n"), from);
        const qsizetype end = blank < 0 ? text.size() : blank + 2;
        entries.push_back({text.mid(from, end - from), colour, false});
        from = end;
    }
    SetEntries(std::move(entries));
}

void CMessagePane::Clear() {
    Reset(nullptr, {});
}

void CMessagePane::SetSource(std::shared_ptr<const MessagePaneSource> source) {
    Reset(std::move(source), {});
}

qsizetype CMessagePane::Count() const {
    return qsizetype(m_newer.size()) + (m_source ? m_source->Count() : 0);
}

MessagePaneEntry CMessagePane::Entry(qsizetype index) const {
    const qsizetype newer = qsizetype(m_newer.size());
    return index < newer ? m_newer[size_t(index)] : m_source->Entry(index - newer);
}

qsizetype CMessagePane::EntryLength(qsizetype index) const {
    return Entry(index).text.size();
}

QString CMessagePane::Text() const {
    QString text;
    for (qsizetype i = 0; i < Count(); ++i)
        text += Entry(i).text;
    return text;
}

QString CMessagePane::TextBetween(Position from, Position to) const {
    if (to <= from || Count() == 0)
        return {};
    if (from.entry == to.entry)
        return Entry(from.entry).text.mid(from.offset, to.offset - from.offset);
    QString text = Entry(from.entry).text.mid(from.offset);
    for (qsizetype i = from.entry + 1; i < to.entry; ++i)
        text += Entry(i).text;
    return text + Entry(to.entry).text.left(to.offset);
}

QString CMessagePane::SelectedText() const {
    return TextBetween(SelectionStart(), SelectionEnd());
}

CMessagePane::Position CMessagePane::EndPosition() const {
    const qsizetype n = Count();
    return n == 0 ? Position{} : Position{n - 1, EntryLength(n - 1)};
}

qsizetype CMessagePane::TextOffset(Position position) const {
    if (!m_prefixValid) {
        const qsizetype n = Count();
        m_prefix.assign(size_t(n) + 1, 0);
        for (qsizetype i = 0; i < n; ++i)
            m_prefix[size_t(i) + 1] = m_prefix[size_t(i)] + EntryLength(i);
        m_prefixValid = true;
    }
    const size_t entry = size_t(std::clamp<qsizetype>(position.entry, 0, qsizetype(m_prefix.size()) - 1));
    return m_prefix[entry] + position.offset;
}

CMessagePane::Position CMessagePane::PositionOfOffset(qsizetype offset) const {
    const qsizetype n = Count();
    if (n == 0)
        return {};
    if (offset >= TextLength())
        return EndPosition();
    offset = std::max<qsizetype>(offset, 0);
    const auto after = std::upper_bound(m_prefix.begin(), m_prefix.end(), offset);
    const qsizetype entry = qsizetype(after - m_prefix.begin()) - 1;
    return {entry, offset - m_prefix[size_t(entry)]};
}

qsizetype CMessagePane::TextLength() const {
    TextOffset({});
    return m_prefix.back();
}

// --- selection ---

void CMessagePane::Select(Position anchor, Position cursor) {
    const auto valid = [this](Position p) {
        if (Count() == 0)
            return Position{};
        p.entry = std::clamp<qsizetype>(p.entry, 0, Count() - 1);
        p.offset = std::clamp<qsizetype>(p.offset, 0, EntryLength(p.entry));
        return p;
    };
    m_anchor = valid(anchor);
    m_cursor = valid(cursor);
    m_cursorX = -1;
    viewport()->update();
    NotifySelection();
}

void CMessagePane::SelectAll() {
    Select({}, EndPosition());
}

void CMessagePane::SetCursor(Position cursor, bool keepAnchor) {
    m_cursor = cursor;
    m_cursorX = -1;
    if (!keepAnchor)
        m_anchor = cursor;
    EnsureVisible(cursor);
    viewport()->update();
    NotifySelection();
}

void CMessagePane::NotifySelection() {
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent event(this, int(TextOffset(SelectionStart())), int(TextOffset(SelectionEnd())));
    event.setCursorPosition(int(TextOffset(m_cursor)));
    QAccessible::updateAccessibility(&event);
}

void CMessagePane::Copy() {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

QMenu* CMessagePane::CreateContextMenu() {
    // The pane is read only: what would change its text is there, greyed.
    return EditMenu::Create(this, {
                                      .undo = {},
                                      .cut = {},
                                      .copy = {HasSelection(), [this] { Copy(); }},
                                      .paste = {},
                                      .clearSelection = {},
                                      .selectAll = {true, [this] { SelectAll(); }},
                                  });
}

// --- layout ---

void CMessagePane::SetHangingIndentTwips(int twips) {
    m_indentTwips = twips;
    ForgetLayouts();
    UpdateScrollBar();
    viewport()->update();
}

void CMessagePane::ForgetLayouts() {
    m_layouts.clear();
    m_heights.clear();
    m_layoutWidth = viewport()->width();
}

bool CMessagePane::CanLayOut() const {
    return viewport()->width() > 0 && viewport()->height() > 0;
}

qreal CMessagePane::LineWidth() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

CMessagePane::Laid CMessagePane::Layout(qsizetype index) {
    if (m_layoutWidth != viewport()->width())
        ForgetLayouts();
    const qsizetype key = Key(index);
    if (const auto found = m_layouts.constFind(key); found != m_layouts.cend())
        return *found;
    if (m_layouts.size() >= kLayoutsKept)
        m_layouts.clear();

    const MessagePaneEntry entry = Entry(index);
    // The entry's last line break ends its last paragraph and starts no line of its own.
    QString text = entry.text.endsWith(QLatin1Char('\n')) ? entry.text.chopped(1) : entry.text;
    text.replace(QLatin1Char('\n'), kLineBreak);
    auto layout = std::make_shared<QTextLayout>(text, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    QTextCharFormat format;
    format.setForeground(entry.colour);
    format.setFontUnderline(entry.underline);
    layout->setFormats({QTextLayout::FormatRange{0, int(text.size()), format}});

    const qreal width = LineWidth();
    const qreal indent = m_indentTwips / 1440.0 * logicalDpiX();
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // A paragraph's first line starts at the left; its wrapped lines hang to the right.
        const int start = line.textStart();
        const qreal x = (start == 0 || text.at(start - 1) == kLineBreak) ? 0 : indent;
        line.setLineWidth(std::max<qreal>(1, width - x));
        line.setPosition({x, y});
        y += line.height();
    }
    layout->endLayout();

    const Laid laid{std::move(layout), std::max(1, qCeil(y)), entry.text.size()};
    if (m_heights.size() >= kHeightsKept)
        m_heights.clear();
    m_heights.insert(key, laid.height);
    m_layouts.insert(key, laid);
    return laid;
}

int CMessagePane::Height(qsizetype index) {
    if (m_layoutWidth == viewport()->width()) {
        if (const auto found = m_heights.constFind(Key(index)); found != m_heights.cend())
            return *found;
    }
    return Layout(index).height;
}

// --- scrolling ---

void CMessagePane::UpdateScrollBar() {
    if (!CanLayOut()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    // The last scroll position: the last entries just fill the view.
    const qsizetype n = Count();
    const int viewHeight = viewport()->height();
    qsizetype first = n;
    qint64 filled = 0;
    while (first > 0 && filled < viewHeight)
        filled += Height(--first);
    m_bottomTop = first;
    m_bottomOffset = int(std::max<qint64>(0, filled - viewHeight));

    if (n == 0) {
        m_top = 0;
        m_topOffset = 0;
    } else if (Position{m_top, m_topOffset} > Position{m_bottomTop, m_bottomOffset}) {
        m_top = m_bottomTop;
        m_topOffset = m_bottomOffset;
    }
    QScrollBar* bar = verticalScrollBar();
    m_syncingBar = true;
    bar->setRange(0, int(m_bottomTop));
    bar->setPageStep(int(std::max<qsizetype>(1, n - m_bottomTop)));
    bar->setValue(int(m_top));
    m_syncingBar = false;
}

void CMessagePane::Normalise(qsizetype& entry, qreal& y) {
    const qsizetype n = Count();
    entry = std::clamp<qsizetype>(entry, 0, std::max<qsizetype>(0, n - 1));
    if (n == 0)
        return;
    while (y < 0 && entry > 0)
        y += Height(--entry);
    while (entry < n - 1 && y >= Height(entry))
        y -= Height(entry++);
}

void CMessagePane::ScrollTo(qsizetype entry, int offset) {
    if (!CanLayOut()) {
        m_top = entry;
        m_topOffset = offset;
        return;
    }
    if (m_scrollPending)
        UpdateScrollBar();
    qreal y = offset;
    Normalise(entry, y);
    m_top = entry;
    m_topOffset = std::max(0, int(y));
    UpdateScrollBar(); // keeps the position at or above the last one
    viewport()->update();
}

void CMessagePane::ScrollBy(int dy) {
    ScrollTo(m_top, m_topOffset + dy);
}

void CMessagePane::ScrollToEntry(qsizetype index) {
    ScrollTo(index, 0);
}

void CMessagePane::scrollContentsBy(int, int) {
    if (m_syncingBar)
        return;
    // The scroll bar counts entries; its end is the last scroll position.
    const qsizetype value = verticalScrollBar()->value();
    if (value >= m_bottomTop) {
        m_top = m_bottomTop;
        m_topOffset = m_bottomOffset;
    } else {
        m_top = value;
        m_topOffset = 0;
    }
    viewport()->update();
}

void CMessagePane::EnsureVisible(Position position) {
    if (!CanLayOut() || Count() == 0)
        return;
    if (m_scrollPending)
        UpdateScrollBar();
    const Laid laid = Layout(position.entry);
    QTextLine line = laid.layout->lineForTextPosition(int(position.offset));
    if (!line.isValid())
        line = laid.layout->lineAt(laid.layout->lineCount() - 1);
    const int lineTop = qFloor(line.y());
    const int lineBottom = qCeil(line.y() + line.height());
    if (Position{position.entry, lineTop} < Position{m_top, m_topOffset}) {
        ScrollTo(position.entry, lineTop);
        return;
    }
    const int viewHeight = viewport()->height();
    qint64 y = -m_topOffset;
    qsizetype i = m_top;
    while (i < position.entry && y < viewHeight)
        y += Height(i++);
    if (i == position.entry && y + lineBottom <= viewHeight)
        return;
    ScrollTo(position.entry, lineBottom - viewHeight);
}

// --- hit testing ---

CMessagePane::Position CMessagePane::HitTest(qsizetype entry, qreal x, qreal y) {
    if (Count() == 0)
        return {};
    Normalise(entry, y);
    if (y < 0)
        return {entry, 0};
    const Laid laid = Layout(entry);
    if (y >= laid.height)
        return {entry, laid.length};
    QTextLine line = laid.layout->lineAt(laid.layout->lineCount() - 1);
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        if (y < laid.layout->lineAt(i).y() + laid.layout->lineAt(i).height()) {
            line = laid.layout->lineAt(i);
            break;
        }
    }
    int offset = line.xToCursor(x);
    // The end of a line that ends in a line break is before the break, not on the next line.
    const int end = line.textStart() + line.textLength();
    if (offset == end && end > line.textStart() && laid.layout->text().at(end - 1) == kLineBreak)
        --offset;
    return {entry, offset};
}

CMessagePane::Position CMessagePane::PositionAt(QPoint viewportPoint) {
    if (m_scrollPending)
        UpdateScrollBar();
    return HitTest(m_top, viewportPoint.x() - kMargin, viewportPoint.y() + m_topOffset);
}

QRect CMessagePane::CharacterRect(Position position) {
    if (!CanLayOut() || Count() == 0 || position.entry < m_top)
        return {};
    const int viewHeight = viewport()->height();
    qint64 y = -m_topOffset;
    qsizetype i = m_top;
    while (i < position.entry && y < viewHeight)
        y += Height(i++);
    if (i != position.entry || y >= viewHeight)
        return {};
    const Laid laid = Layout(position.entry);
    const QTextLine line = laid.layout->lineForTextPosition(int(position.offset));
    if (!line.isValid())
        return {};
    const qreal left = line.cursorToX(int(position.offset));
    const qreal right =
        position.offset < line.textStart() + line.textLength() ? line.cursorToX(int(position.offset) + 1) : left + 1;
    return QRectF(kMargin + left, qreal(y) + line.y(), std::max<qreal>(1, right - left), line.height()).toRect();
}

// --- events ---

void CMessagePane::paintEvent(QPaintEvent* event) {
    if (m_scrollPending)
        UpdateScrollBar();
    // Only the entries in the part to be painted are drawn (after a scroll, the new one).
    const QRect dirty = event->rect();
    QPainter painter(viewport());
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const Position start = SelectionStart();
    const Position end = SelectionEnd();
    const int viewHeight = viewport()->height();
    const qsizetype n = Count();
    qreal y = -m_topOffset;
    for (qsizetype i = m_top; i < n && y < std::min(viewHeight, dirty.bottom() + 1); ++i) {
        if (y + Height(i) <= dirty.top()) {
            y += Height(i);
            continue;
        }
        const Laid laid = Layout(i);
        QList<QTextLayout::FormatRange> selections;
        if (HasSelection() && i >= start.entry && i <= end.entry) {
            const qsizetype from = i == start.entry ? start.offset : 0;
            const qsizetype to = std::min(i == end.entry ? end.offset : laid.length, laid.layout->text().size());
            if (to > from)
                selections.append({int(from), int(to - from), selected});
        }
        laid.layout->draw(&painter, QPointF(kMargin, y), selections);
        y += laid.height;
    }
}

void CMessagePane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!CanLayOut())
        return;
    UpdateScrollBar();
    ScrollTo(m_top, m_topOffset);
}

void CMessagePane::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (m_scrollPending)
        UpdateScrollBar();
}

void CMessagePane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ForgetLayouts();
        UpdateScrollBar();
        viewport()->update();
    }
}

void CMessagePane::wheelEvent(QWheelEvent* event) {
    const int line = fontMetrics().lineSpacing();
    const int dy = !event->pixelDelta().isNull()
                       ? -event->pixelDelta().y()
                       : -event->angleDelta().y() * QApplication::wheelScrollLines() * line / 120;
    ScrollBy(dy);
    event->accept();
}

void CMessagePane::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event->modifiers() & Qt::ShiftModifier && event->key() != Qt::Key_Shift &&
               (event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousChar ||
                event == QKeySequence::SelectNextLine || event == QKeySequence::SelectPreviousLine ||
                event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage ||
                event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectEndOfLine ||
                event == QKeySequence::SelectStartOfDocument || event == QKeySequence::SelectEndOfDocument)) {
        MoveCursor(event);
    } else {
        const int line = fontMetrics().lineSpacing();
        const int page = std::max(line, viewport()->height() - line);
        switch (event->key()) {
        case Qt::Key_Up:
            ScrollBy(-line);
            break;
        case Qt::Key_Down:
            ScrollBy(line);
            break;
        case Qt::Key_PageUp:
            ScrollBy(-page);
            break;
        case Qt::Key_PageDown:
            ScrollBy(page);
            break;
        case Qt::Key_Home:
            ScrollTo(0, 0);
            break;
        case Qt::Key_End:
            ScrollTo(Count(), 0);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

void CMessagePane::MoveCursor(QKeyEvent* event) {
    const qsizetype n = Count();
    if (n == 0 || !CanLayOut())
        return;
    Position p = m_cursor;
    // The end of an entry and the start of the next are the same place in the text: a step
    // over the last character of an entry lands on the next one.
    if (event == QKeySequence::SelectNextChar) {
        if (p.offset + 1 < EntryLength(p.entry) || (p.entry + 1 == n && p.offset < EntryLength(p.entry)))
            ++p.offset;
        else if (p.entry + 1 < n)
            p = {p.entry + 1, 0};
    } else if (event == QKeySequence::SelectPreviousChar) {
        if (p.offset > 0)
            --p.offset;
        else if (p.entry > 0)
            p = {p.entry - 1, std::max<qsizetype>(0, EntryLength(p.entry - 1) - 1)};
    } else if (event == QKeySequence::SelectStartOfDocument) {
        p = {};
    } else if (event == QKeySequence::SelectEndOfDocument) {
        p = EndPosition();
    } else {
        const Laid laid = Layout(p.entry);
        QTextLine line = laid.layout->lineForTextPosition(int(p.offset));
        if (!line.isValid())
            line = laid.layout->lineAt(laid.layout->lineCount() - 1);
        const int lineEnd = line.textStart() + line.textLength();
        if (event == QKeySequence::SelectStartOfLine) {
            p.offset = line.textStart();
        } else if (event == QKeySequence::SelectEndOfLine) {
            const bool broken = lineEnd > line.textStart() && laid.layout->text().at(lineEnd - 1) == kLineBreak;
            p.offset = broken ? lineEnd - 1 : lineEnd;
        } else {
            const qreal page = std::max<qreal>(line.height(), viewport()->height() - line.height());
            qreal dy = line.height();
            if (event == QKeySequence::SelectPreviousLine)
                dy = -line.height();
            else if (event == QKeySequence::SelectNextPage)
                dy = page;
            else if (event == QKeySequence::SelectPreviousPage)
                dy = -page;
            // Up and down keep to the column they started from, across shorter lines.
            const qreal x = m_cursorX >= 0 ? m_cursorX : line.cursorToX(int(p.offset));
            SetCursor(HitTest(p.entry, x, line.y() + line.height() / 2 + dy), true);
            m_cursorX = x;
            return;
        }
    }
    SetCursor(p, true);
}

void CMessagePane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    SetCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_dragging = true;
    event->accept();
}

void CMessagePane::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Dragging above or below the view scrolls the text under the mouse.
    if (point.y() < 0)
        ScrollBy(point.y());
    else if (point.y() > viewport()->height())
        ScrollBy(point.y() - viewport()->height());
    m_cursor = PositionAt(point);
    viewport()->update();
    event->accept();
}

void CMessagePane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    NotifySelection();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
    event->accept();
}

void CMessagePane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Count() == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the mouse.
    const Position at = PositionAt(event->position().toPoint());
    const QString text = Entry(at.entry).text;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.offset);
    const qsizetype start = words.isAtBoundary() ? at.offset : std::max<qsizetype>(0, words.toPreviousBoundary());
    words.setPosition(at.offset);
    const qsizetype next = words.toNextBoundary();
    Select({at.entry, start}, {at.entry, next < 0 ? text.size() : next});
    event->accept();
}

void CMessagePane::contextMenuEvent(QContextMenuEvent* event) {
    EditMenu::Exec(this, CreateContextMenu(), event->globalPos());
}
