// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ResizableBar.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// A one-pixel 3D rectangle: light top and left, dark bottom and right.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& light, const QColor& dark) {
    // Each line lies on the rectangle's own border pixels, so for a QRect the bottom and right
    // lines fall on bottom() and right(). These are one less than top + height and left + width.
    painter.setPen(light);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(dark);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

enum class Glyph { Close, Expand };

// A small caption button in the look of the system's own: raised face and a black glyph.
void DrawCaptionButton(QPainter& painter, const QRect& box, Glyph glyph, const QPalette& palette) {
    // The box is filled with the button face, then two nested bevels are drawn: Light over Shadow
    // outside and Midlight over Dark inside. This gives the raised look. The glyph is then drawn 3
    // pixels in from the box's edge.
    painter.fillRect(box, palette.button());
    Draw3dRect(painter, box, palette.color(QPalette::Light), palette.color(QPalette::Shadow));
    Draw3dRect(painter, box.adjusted(1, 1, -1, -1), palette.color(QPalette::Midlight), palette.color(QPalette::Dark));
    const QRect inner = box.adjusted(3, 3, -3, -3);
    painter.setPen(palette.color(QPalette::ButtonText));
    if (glyph == Glyph::Close) {
        // The two passes are one pixel apart in x, so each diagonal is two pixels thick. The lines
        // stop one pixel short of the right so the second pass stays inside the inner box.
        for (int d = 0; d < 2; ++d) {
            painter.drawLine(inner.left() + d, inner.top(), inner.right() - 1 + d, inner.bottom());
            painter.drawLine(inner.left() + d, inner.bottom(), inner.right() - 1 + d, inner.top());
        }
    } else {
        // The expand glyph is a window outline whose top line is doubled, like a caption.
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
        painter.drawLine(inner.left(), inner.top() + 1, inner.right() - 1, inner.top() + 1);
    }
}
} // namespace

// The strip on the leading side: grip lines, close box and expand box. Presses elsewhere on it
// fall through to the dock widget, which drags the bar or, on a double click, floats it.
class CResizableBar::Gripper : public QWidget {
public:
    // Auto-fill clears the strip with the palette's window colour before each paint, since
    // paintEvent draws only lines and boxes.
    explicit Gripper(CResizableBar* bar) : QWidget(bar), m_bar(bar) { setAutoFillBackground(true); }

    // The strip is 20 pixels across whichever way it lies; the dock widget stretches the other
    // dimension.
    QSize sizeHint() const override { return {kGripperThickness, kGripperThickness}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        QRect line;
        QPoint step;
        // With the bar docked at the top or bottom, UpdateSide turns on the vertical title bar.
        // The grip lines then run downward from y 38, below the boxes at y 10 and y 23. Otherwise
        // they run across and stop 38 pixels short of the right, where the boxes sit.
        if (m_bar->IsHorizontal()) {
            line = QRect(10, 38, 3, height() - 48);
            step = QPoint(4, 0);
        } else {
            line = QRect(10, 10, width() - 48, 3);
            step = QPoint(0, 4);
        }
        // When the strip is 48 pixels or less along its length, the rectangle is empty and the
        // grip lines are skipped. The two boxes are still drawn.
        if (line.isValid()) {
            Draw3dRect(painter, line, light, dark);
            Draw3dRect(painter, line.translated(step), light, dark);
        }
        // CloseBox and ExpandBox are in the bar's coordinates; subtracting the strip's position
        // maps them into the strip's own.
        DrawCaptionButton(painter, m_bar->CloseBox().translated(-pos()), Glyph::Close, palette());
        DrawCaptionButton(painter, m_bar->ExpandBox().translated(-pos()), Glyph::Expand, palette());
    }
    // Only a left press that lands on a box is accepted. Any other press is ignored, so it passes
    // on to QDockWidget, which can start its own drag. Adding the strip's position turns the point
    // into bar coordinates.
    void mousePressEvent(QMouseEvent* event) override {
        bool handled = false;
        if (event->button() == Qt::LeftButton)
            m_bar->OnGripperPress(event->position().toPoint() + pos(), &handled);
        event->setAccepted(handled);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // A double click on a box is two clicks on it, never the gripper's float toggle.
        const QPoint at = event->position().toPoint() + pos();
        // Accepting the event keeps it from the dock widget, which would otherwise float or dock
        // the bar.
        event->setAccepted(m_bar->CloseBox().contains(at) || m_bar->ExpandBox().contains(at));
    }
    // Releases are always passed on, so a drag that the dock widget began also ends there.
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }

private:
    CResizableBar* m_bar;
};

// The sizing edge on the inner side of a docked bar.
class CResizableBar::Edge : public QWidget {
public:
    explicit Edge(CResizableBar* bar) : QWidget(bar), m_bar(bar) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Draw3dRect(painter, rect(), palette().color(QPalette::Light), palette().color(QPalette::Dark));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A second press during a drag is ignored, so StartTracking never grabs the mouse or
        // installs the filter twice.
        if (event->button() == Qt::LeftButton && !m_bar->m_tracking)
            m_bar->StartTracking();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves only shift the tracker line; the bar's size changes at release. A floating bar
        // gets no tracker movement.
        if (m_bar->m_tracking && !m_bar->isFloating())
            m_bar->TrackTo(event->position().toPoint() + pos());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release point is tracked once more before the drag is accepted. The size then
        // follows where the button came up, even with no move event at that spot.
        if (event->button() == Qt::LeftButton && m_bar->m_tracking) {
            m_bar->TrackTo(event->position().toPoint() + pos());
            m_bar->StopTracking(true);
        }
    }

private:
    CResizableBar* m_bar;
};

// The client area: the hosted dialog inside the borders and the sizing edge's room.
class CResizableBar::Client : public QWidget {
public:
    explicit Client(CResizableBar* bar) : QWidget(bar), m_bar(bar) { setAutoFillBackground(true); }

    // Each hint is built from a stored size. Floating, it is the last floating client size. Docked
    // at the top or bottom, it is the floating width plus side margins by the stored horizontal
    // height. At the left or right, it is the stored vertical width by the floating height plus
    // margins. Example: a 300×40 dialog docked at the bottom, with margins 0, 6, 3, 3, hints
    // 303×49.
    QSize sizeHint() const override {
        if (m_bar->isFloating())
            return m_bar->m_floatingSize;
        const QMargins m = contentsMargins();
        if (m_bar->IsHorizontal())
            return {HostedWidth() + m.left() + m.right(), m_bar->m_horizontalSize.height()};
        return {m_bar->m_verticalSize.width(), HostedHeight() + m.top() + m.bottom()};
    }
    // Whatever its hint, the client may shrink to 32×32.
    QSize minimumSizeHint() const override { return {kMinimumThickness, kMinimumThickness}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The hosted dialog fills the client inside its margins, which leave room for the sizing
        // edge and the border.
        if (m_bar->m_hosted)
            m_bar->m_hosted->setGeometry(contentsRect());
    }

private:
    int HostedWidth() const { return m_bar->m_floatingSize.width(); }
    int HostedHeight() const { return m_bar->m_floatingSize.height(); }
    CResizableBar* m_bar;
};

// The line that follows the mouse while the sizing edge is dragged, drawn over the frame.
class CResizableBar::Tracker : public QWidget {
public:
    // The tracker is a child of the frame, so its geometry is given in frame coordinates (see
    // ShowTracker). Mouse events pass through it, and it paints no system background.
    explicit Tracker(QWidget* frame) : QWidget(frame) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Dense4Pattern in the text colour gives a half-tone line through which the widgets
        // beneath stay visible.
        painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

CResizableBar::CResizableBar(const QString& title, QWidget* dialog, QMainWindow* frame, Qt::DockWidgetAreas areas)
    : QDockWidget(title, frame), m_frame(frame), m_hosted(dialog) {
    setAllowedAreas(areas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetVerticalTitleBar);
    // The edge is created after the client, so it stacks above it. It stays hidden until
    // UpdateSide finds a dock side.
    m_gripper = new Gripper(this);
    setTitleBarWidget(m_gripper);
    m_client = new Client(this);
    setWidget(m_client);
    m_edge = new Edge(this);
    m_edge->hide();

    if (dialog) {
        // A dialog that was explicitly resized keeps its size. Otherwise its size hint is used,
        // falling back to its current size when the hint is invalid.
        QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
        if (!size.isValid())
            size = dialog->size();
        dialog->setParent(m_client, Qt::Widget);
        dialog->show();
        m_floatingSize = size;
        // The docked sizes add the 6-pixel edge and the 3-pixel border on the thickness axis. A
        // 300×40 dialog gives 300×49 at the top or bottom and 309×40 at the left or right.
        m_horizontalSize = QSize(size.width(), size.height() + kEdgeThickness + kBorder);
        m_verticalSize = QSize(size.width() + kEdgeThickness + kBorder, size.height());
    }
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { UpdateSide(); });
    // On floating, the bar is resized to the remembered floating size plus the gripper's 20 pixels
    // across.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        UpdateSide();
        if (floating)
            resize(m_floatingSize + QSize(kGripperThickness, 0));
    });
    UpdateSide();
}

CResizableBar::~CResizableBar() {
    // A bar destroyed mid-drag removes its application-wide filter. The tracker belongs to the
    // frame; through the QPointer, the delete does nothing when the frame has already destroyed
    // it.
    if (m_tracking)
        qApp->removeEventFilter(this);
    delete m_tracker;
}

Qt::DockWidgetArea CResizableBar::DockedSide() const {
    if (isFloating() || !m_frame)
        return Qt::NoDockWidgetArea;
    // The const_cast is needed because QMainWindow::dockWidgetArea takes a non-const pointer.
    return m_frame->dockWidgetArea(const_cast<CResizableBar*>(this));
}

bool CResizableBar::IsHorizontal() const {
    // Floating and undocked both count as horizontal, so such a bar uses the vertical title bar
    // and the top-or-bottom hint.
    return m_side != Qt::LeftDockWidgetArea && m_side != Qt::RightDockWidgetArea;
}

QMargins CResizableBar::ClientMargins() const {
    // The gripper takes the leading side; the edge the inner side; a thin border the rest.
    switch (m_side) {
    case Qt::BottomDockWidgetArea:
        return {0, kEdgeThickness, kBorder, kBorder};
    case Qt::TopDockWidgetArea:
        return {0, kBorder, kBorder, kEdgeThickness};
    case Qt::LeftDockWidgetArea:
        return {kBorder, 0, kEdgeThickness, kBorder};
    case Qt::RightDockWidgetArea:
        return {kEdgeThickness, 0, kBorder, kBorder};
    default:
        return {};
    }
}

void CResizableBar::UpdateSide() {
    // A side change cancels any running drag without applying it. The vertical title bar is set
    // exactly when the bar lies horizontally, which puts the gripper on the left. Features are
    // reset only when that flag changes.
    if (m_tracking)
        StopTracking(false);
    m_side = DockedSide();
    QDockWidget::DockWidgetFeatures f = features();
    f.setFlag(QDockWidget::DockWidgetVerticalTitleBar, IsHorizontal());
    if (f != features())
        setFeatures(f);
    m_client->setContentsMargins(ClientMargins());
    // The edge shows only while docked. It is raised above the client after every new geometry.
    m_edge->setVisible(m_side != Qt::NoDockWidgetArea);
    m_edge->setCursor(IsHorizontal() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    m_edge->setGeometry(SizingEdge());
    m_edge->raise();
    m_client->updateGeometry();
    update();
}

// The edge lies on the side that faces into the frame, e.g. the top of a bar docked at the bottom.
// For a 400×49 bar docked at the top it spans y 43 to 48. Floating gives an empty rectangle.
QRect CResizableBar::SizingEdge() const {
    const QRect r = rect();
    switch (m_side) {
    case Qt::BottomDockWidgetArea:
        return {r.left(), r.top(), r.width(), kEdgeThickness};
    case Qt::TopDockWidgetArea:
        return {r.left(), r.bottom() + 1 - kEdgeThickness, r.width(), kEdgeThickness};
    case Qt::LeftDockWidgetArea:
        return {r.right() + 1 - kEdgeThickness, r.top(), kEdgeThickness, r.height()};
    case Qt::RightDockWidgetArea:
        return {r.left(), r.top(), kEdgeThickness, r.height()};
    default:
        return {};
    }
}

QRect CResizableBar::CloseBox() const {
    // For a horizontal bar the 12-pixel boxes stack down the left gripper, the expand box 13
    // pixels below the close box. Otherwise the 11-pixel boxes sit at the right end of the top
    // gripper, the expand box 13 pixels to the left.
    if (IsHorizontal())
        return {7, 10, 12, 12};
    return {width() - 21, 7, 11, 11};
}

QRect CResizableBar::ExpandBox() const {
    if (IsHorizontal())
        return CloseBox().translated(0, 13);
    return CloseBox().translated(-13, 0);
}

void CResizableBar::ToggleDocking() {
    setFloating(!isFloating());
}

void CResizableBar::OnGripperPress(const QPoint& pos, bool* handled) {
    *handled = true;
    if (CloseBox().contains(pos)) {
        hide();
        Q_EMIT Closed();
    } else if (ExpandBox().contains(pos)) {
        ToggleDocking();
    } else {
        *handled = false;
    }
}

void CResizableBar::resizeEvent(QResizeEvent* event) {
    // The base class lays out first, then the edge follows the new size and stays above the
    // client. Only a visible floating bar records its client size, so docked layouts never
    // overwrite the floating size.
    QDockWidget::resizeEvent(event);
    m_edge->setGeometry(SizingEdge());
    m_edge->raise();
    if (isFloating() && isVisible())
        m_floatingSize = m_client->size();
}

void CResizableBar::StartTracking() {
    // Both points start at the edge's centre, and the tracker's offset is their difference.
    // Grabbing the mouse on the edge keeps moves arriving outside it, and the application filter
    // watches for anything that takes the grab away.
    m_tracking = true;
    m_trackStart = SizingEdge().center();
    m_trackCentre = m_trackStart;
    m_edge->grabMouse();
    qApp->installEventFilter(this);
    ShowTracker();
}

void CResizableBar::TrackTo(const QPoint& barPos) {
    // Only the coordinate across the edge follows the mouse, and an unchanged coordinate skips the
    // redraw.
    if (IsHorizontal()) {
        if (m_trackCentre.y() == barPos.y())
            return;
        m_trackCentre.setY(barPos.y());
    } else {
        if (m_trackCentre.x() == barPos.x())
            return;
        m_trackCentre.setX(barPos.x());
    }
    ShowTracker();
}

void CResizableBar::ShowTracker() {
    // Without a frame there is nothing to draw on. The tracker is made on first use and then
    // reused.
    if (!m_frame)
        return;
    if (!m_tracker)
        m_tracker = new Tracker(m_frame);
    QRect track = SizingEdge();
    // For a left or right bar, the line stops 4 pixels above the edge's bottom.
    if (!IsHorizontal())
        track.setBottom(track.bottom() - 4);
    track.translate(m_trackCentre - m_trackStart);
    // The moved rectangle is mapped into frame coordinates and shrunk one pixel on each side, so a
    // 400×6 edge becomes a 398×4 line.
    track = QRect(mapTo(m_frame, track.topLeft()), track.size()).adjusted(1, 1, -1, -1);
    m_tracker->setGeometry(track);
    m_tracker->raise();
    m_tracker->show();
}

void CResizableBar::StopTracking(bool accept) {
    // Returns at once unless a drag is running. It ends the drag, removes the filter and the grab,
    // and hides the tracker. Only with accept, a frame and a docked side is a new thickness
    // applied.
    if (!m_tracking)
        return;
    m_tracking = false;
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber() == m_edge)
        m_edge->releaseMouse();
    if (m_tracker)
        m_tracker->hide();
    if (!accept || !m_frame)
        return;

    // Dragging toward the frame's inside thickens the bar. A bottom bar 49 high, dragged up 30
    // pixels, gets moved.y −30 and so a thickness of 79.
    const QPoint moved = m_trackCentre - m_trackStart;
    int thickness = 0;
    int limit = 0;
    switch (m_side) {
    case Qt::TopDockWidgetArea:
        thickness = height() + moved.y();
        limit = height() + m_frame->height();
        break;
    case Qt::BottomDockWidgetArea:
        thickness = height() - moved.y();
        limit = height() + m_frame->height();
        break;
    case Qt::LeftDockWidgetArea:
        thickness = width() + moved.x();
        limit = width() + m_frame->width();
        break;
    case Qt::RightDockWidgetArea:
        thickness = width() - moved.x();
        limit = width() + m_frame->width();
        break;
    default:
        return;
    }
    // The thickness is clamped between 32 and the bar's size plus the frame's size, so a drag down
    // to 10 gives 32. It is stored as the docked size for that orientation and handed to the frame
    // through resizeDocks.
    thickness = std::max(kMinimumThickness, std::min(thickness, limit));
    if (IsHorizontal()) {
        m_horizontalSize.setHeight(thickness);
        m_frame->resizeDocks({this}, {thickness}, Qt::Vertical);
    } else {
        m_verticalSize.setWidth(thickness);
        m_frame->resizeDocks({this}, {thickness}, Qt::Horizontal);
    }
}

bool CResizableBar::eventFilter(QObject* watched, QEvent* event) {
    // While a drag runs, this sees every event in the application; each one is handed on to the
    // base class's filter.
    if (m_tracking) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Another window took the mouse: the drag ends and the old size stays.
            if (QWidget::mouseGrabber() != m_edge)
                StopTracking(false);
            break;
        case QEvent::WindowDeactivate:
            // Deactivation of the bar's own window cancels the drag, and the old size stays.
            if (watched == window())
                StopTracking(false);
            break;
        default:
            break;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
