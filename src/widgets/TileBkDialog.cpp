// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TileBkDialog.h"

#include "widgets/HoverButton.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWindow>

namespace {
constexpr QSize kTitleIconSize(16, 16);
constexpr QSize kCloseButtonSize(20, 19);
constexpr int kTitleTextLeft = 23;

// Properties that remember how a control looked before it was put on the pattern.
const char* const kStaticLookProperty = "tileStaticLook";
// The original palette and auto-fill live as dynamic properties on each control. ApplyStaticLook
// restores them when the tile goes away or the control becomes typeable again.
const char* const kOriginalPaletteProperty = "tileOriginalPalette";
const char* const kOriginalAutoFillProperty = "tileOriginalAutoFill";

enum class StaticKind { None, Label, Edit };

// Labels, and edits the user cannot type into, are painted like static texts; rich text panes
// and every other control keep their own look.
StaticKind KindOf(const QWidget* widget) {
    // An enabled, writable edit counts as None and keeps its own base colour.
    if (qobject_cast<const QLabel*>(widget))
        return StaticKind::Label;
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->isReadOnly() || !line->isEnabled() ? StaticKind::Edit : StaticKind::None;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->isReadOnly() || !plain->isEnabled() ? StaticKind::Edit : StaticKind::None;
    return StaticKind::None;
}

// Edits are watched because their kind changes with their read-only and enabled states.
bool IsEdit(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}
} // namespace

CTileBkDialog::CTileBkDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

QString CTileBkDialog::ReturnToMainTip() {
    return QStringLiteral("返回主界面");
}

QHBoxLayout* CTileBkDialog::MakeOkCancelRow(int okIconId, const QString& okTip, int cancelIconId,
                                            const QString& cancelTip) {
    CHoverButton* ok = CHoverButton::ForDialog(QStringLiteral("确定"), 1, okIconId, okTip);
    // OK is the default button, so Enter accepts, and the stretch pushes the two buttons to the
    // ends of the row. The caller places the returned layout.
    ok->setDefault(true);
    CHoverButton* cancel = CHoverButton::ForDialog(QStringLiteral("取消"), 2, cancelIconId, cancelTip);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    return buttons;
}

void CTileBkDialog::SetupBackground(int bitmapId) {
    // Zero means no tile: the dialog paints its window colour, and every control gets its own look
    // back.
    SetupBackground(bitmapId == 0 ? QPixmap() : Pictures::Bitmap(bitmapId, devicePixelRatioF()));
}

void CTileBkDialog::SetupBackground(const QPixmap& tile) {
    m_tile = tile;
    ApplyStaticLooks();
    update();
}

CHoverButton* CTileBkDialog::SetCaptionless(const QString& title, bool draggable, int closeResult) {
    // This may be called again. The title widgets are created once, and the top margin is raised
    // to at least kTitleHeight to leave room for them.
    setWindowFlag(Qt::FramelessWindowHint, true);
    m_backgroundDrag = draggable;
    QMargins margins = contentsMargins();
    margins.setTop(std::max(margins.top(), kTitleHeight));
    setContentsMargins(margins);

    if (!m_titleIcon) {
        m_titleIcon = new QLabel(this);
        m_titleIcon->setObjectName(QStringLiteral("titleIcon"));
        m_titleText = new QLabel(this);
        m_titleText->setObjectName(QStringLiteral("titleText"));
        m_closeButton = new CHoverButton(this);
        m_closeButton->setObjectName(QStringLiteral("cornerClose"));
        // Enter belongs to the dialog's own default button, never to the corner.
        m_closeButton->setAutoDefault(false);
        m_closeButton->setFixedSize(kCloseButtonSize);
        m_closeButton->SetHoverIcons(Pic::kCloseIcon, CHoverButton::kGreyIdleIcon);
        m_closeButton->UseParentBackground();
        m_closeButton->SetTipText(ReturnToMainTip());
    }
    m_titleIcon->setPixmap(Pictures::Icon(Pic::kTitleIcon).pixmap(kTitleIconSize, devicePixelRatioF()));
    m_titleText->setText(title);
    // Removing the button's earlier connections to this dialog keeps repeated calls from stacking
    // close handlers. A click then ends the dialog with closeResult.
    m_closeButton->disconnect(this);
    connect(m_closeButton, &QPushButton::clicked, this, [this, closeResult] { done(closeResult); });
    PlaceTitle();
    ApplyStaticLooks();
    return m_closeButton;
}

void CTileBkDialog::PlaceTitle() {
    if (!m_titleIcon)
        return;
    m_titleIcon->setGeometry(QRect(QPoint(4, 1), kTitleIconSize));
    // The text is centred in the title band above the two separator lines and fills the width
    // between x 23 and the close button.
    const int textHeight = m_titleText->sizeHint().height();
    m_titleText->setGeometry(kTitleTextLeft, (kTitleHeight - 2 - textHeight) / 2,
                             std::max(0, width() - kTitleTextLeft - kCloseButtonSize.width()), textHeight);
    m_closeButton->move(width() - kCloseButtonSize.width(), 0);
    m_closeButton->raise();
}

void CTileBkDialog::paintEvent(QPaintEvent*) {
    // Without a tile, the dialog is filled with the window colour. The separator lines are drawn
    // only once SetCaptionless has made the title widgets.
    QPainter painter(this);
    if (m_tile.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawTiledPixmap(rect(), m_tile);
    if (m_titleIcon) {
        // The thin white line under the title, with a shadow above it so it reads on any picture.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, kTitleHeight - 2, width() - 1, kTitleHeight - 2);
        painter.setPen(Qt::white);
        painter.drawLine(0, kTitleHeight - 1, width() - 1, kTitleHeight - 1);
    }
}

void CTileBkDialog::showEvent(QShowEvent* event) {
    // Reapplying on show catches controls added after SetupBackground.
    QDialog::showEvent(event);
    ApplyStaticLooks();
}

void CTileBkDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceTitle();
}

void CTileBkDialog::ApplyStaticLooks() {
    // Only controls whose nearest enclosing tiled dialog is this one are styled here.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        // A tiled dialog inside this one looks after its own controls.
        QWidget* owner = child->parentWidget();
        while (owner && owner != this && !qobject_cast<CTileBkDialog*>(owner))
            owner = owner->parentWidget();
        if (owner != this)
            continue;
        // An edit gets the filter before its first look is saved. Later read-only or enabled
        // changes then reapply its look.
        if (IsEdit(child) && !child->property(kOriginalPaletteProperty).isValid())
            child->installEventFilter(this);
        ApplyStaticLook(child);
    }
}

void CTileBkDialog::ApplyStaticLook(QWidget* widget) {
    // With no tile, or a kind of None, a saved palette and auto-fill are put back if a look was
    // applied. Otherwise the look is built from the original palette. A label gets the tile as its
    // Window brush with auto-fill. An edit gets it as its Base brush, with its text in the
    // window-text colour so it reads like a label.
    const StaticKind kind = m_tile.isNull() ? StaticKind::None : KindOf(widget);
    const bool applied = widget->property(kStaticLookProperty).toBool();
    if (kind == StaticKind::None) {
        if (applied) {
            widget->setPalette(widget->property(kOriginalPaletteProperty).value<QPalette>());
            widget->setAutoFillBackground(widget->property(kOriginalAutoFillProperty).toBool());
            widget->setProperty(kStaticLookProperty, false);
        }
        return;
    }
    // The originals are saved only while no look is on, so a reapply never stores a tiled palette
    // as the original.
    if (!widget->property(kOriginalPaletteProperty).isValid() || !applied) {
        widget->setProperty(kOriginalPaletteProperty, QVariant::fromValue(widget->palette()));
        widget->setProperty(kOriginalAutoFillProperty, widget->autoFillBackground());
    }
    QPalette look = widget->property(kOriginalPaletteProperty).value<QPalette>();
    // A texture brush is painted from the control's own top-left corner.
    const QBrush pattern(m_tile);
    const QColor text = look.color(QPalette::Active, QPalette::WindowText);
    if (kind == StaticKind::Label) {
        look.setBrush(QPalette::Window, pattern);
        widget->setAutoFillBackground(true);
    } else {
        look.setBrush(QPalette::Base, pattern);
        // Only the Active and Inactive text colours change; disabled text keeps its original
        // colour.
        look.setColor(QPalette::Active, QPalette::Text, text);
        look.setColor(QPalette::Inactive, QPalette::Text, text);
    }
    widget->setPalette(look);
    widget->setProperty(kStaticLookProperty, true);
}

bool CTileBkDialog::eventFilter(QObject* watched, QEvent* event) {
    // A read-only or enabled change can switch an edit to the static look or back to its own.
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange) {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            ApplyStaticLook(widget);
    }
    return QDialog::eventFilter(watched, event);
}

void CTileBkDialog::mousePressEvent(QMouseEvent* event) {
    // The drag starts only on left presses that reach the dialog itself, and only when the dialog
    // is a window and draggable.
    if (event->button() == Qt::LeftButton && m_backgroundDrag && isWindow()) {
        // The window manager moves the window as if its caption were dragged; where it cannot
        // (no window manager), the dialog follows the mouse itself.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            event->accept();
            return;
        }
        m_dragging = true;
        // The offset from the frame's top-left corner to the pointer is kept for the whole drag. A
        // press at 230,110 on a frame at 200,100 keeps the frame 30,10 behind the pointer.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CTileBkDialog::mouseMoveEvent(QMouseEvent* event) {
    // The dialog moves only while the left button is held.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CTileBkDialog::mouseReleaseEvent(QMouseEvent* event) {
    // The left release ends a self-run drag; other events go to QDialog.
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}
