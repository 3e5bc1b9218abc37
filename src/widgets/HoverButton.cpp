// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/HoverButton.h"

#include "widgets/Pictures.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace {
// Greys the source icon whenever a pixmap is asked for, so every size and pixel ratio of the
// source gets its own grey copy.
class GreyIconEngine final : public QIconEngine {
public:
    explicit GreyIconEngine(const QIcon& source) : m_source(source) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, Grey(m_source.pixmap(rect.size(), ratio, mode, state)));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // size is in device pixels; the source picks its own picture for the scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QSize logical = scale > 0 ? (QSizeF(size) / scale).toSize() : size;
        return Grey(m_source.pixmap(logical, scale, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_source.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_source.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new GreyIconEngine(m_source); }
    QString key() const override { return QStringLiteral("CHoverButton.grey"); }

private:
    static QPixmap Grey(const QPixmap& pixmap) {
        if (pixmap.isNull())
            return pixmap;
        return QPixmap::fromImage(CHoverButton::GreyCopy(pixmap.toImage()));
    }
    QIcon m_source;
};

// The embossed look of a disabled icon: its dark, opaque pixels in one colour.
QPixmap Silhouette(const QPixmap& pixmap, const QColor& colour) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb ink = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const bool dark = qAlpha(p) >= 128 && qGray(p) < 200;
            line[x] = dark ? ink : qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}
} // namespace

CHoverButton::CHoverButton(QWidget* parent) : CHoverButton(QString(), parent) {}

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
}

CHoverButton* CHoverButton::ForDialog(const QString& text, int id, int iconId, const QString& tip) {
    auto* button = new CHoverButton(text);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->SetHoverIcons(iconId, kGreyIdleIcon);
    button->UseParentBackground();
    button->SetTipText(tip);
    return button;
}

QImage CHoverButton::GreyCopy(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb p = line[x];
            // Integer weights: white stays 255 where floating point would give 254.
            const int g = (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p)) / 1000;
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return grey;
}

QIcon CHoverButton::GreyCopy(const QIcon& icon) {
    if (icon.isNull())
        return {};
    return QIcon(new GreyIconEngine(icon));
}

void CHoverButton::SetHoverIcons(int hoverId, int idleId) {
    const QIcon hover = Pictures::Icon(hoverId);
    QIcon idle;
    if (idleId == kGreyIdleIcon)
        idle = GreyCopy(hover);
    else if (idleId != kNoIdleIcon)
        idle = Pictures::Icon(idleId);
    if (hover.isNull() || (idleId == kGreyIdleIcon && idle.isNull()))
        SetHoverIcons(QIcon(), QIcon());
    else
        SetHoverIcons(hover, idle);
}

void CHoverButton::SetHoverIcons(const QIcon& hover, const QIcon& idle) {
    m_hoverIcon = hover;
    m_idleIcon = hover.isNull() ? QIcon() : idle;
    updateGeometry();
    update();
}

void CHoverButton::SetFlatLook(bool flat, bool repaint) {
    m_flat = flat;
    if (!flat)
        m_hover = false;
    if (repaint)
        update();
}

void CHoverButton::UseParentBackground(bool repaint) {
    m_transparent = true;
    if (repaint)
        update();
}

void CHoverButton::SetTipText(const QString& text, bool activate) {
    if (text.isNull())
        return;
    m_tipText = text;
    setToolTip(activate ? text : QString());
}

QSize CHoverButton::IconSize() const {
    if (m_hoverIcon.isNull())
        return {};
    QList<QSize> sizes = m_hoverIcon.availableSizes();
    if (sizes.isEmpty())
        return m_hoverIcon.actualSize(QSize(16, 16));
    return *std::min_element(sizes.begin(), sizes.end(),
                             [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
}

QSize CHoverButton::sizeHint() const {
    const QSize icon = IconSize();
    const QString caption = text();
    QSize textSize;
    if (!caption.isEmpty())
        textSize = fontMetrics().size(Qt::TextShowMnemonic, caption);
    int width = textSize.width() + 16;
    if (icon.isValid())
        width += icon.width() + (caption.isEmpty() ? 0 : kIconGap);
    const int height = std::max(icon.height(), textSize.height()) + 8;
    return {width, height};
}

QSize CHoverButton::minimumSizeHint() const {
    return sizeHint();
}

void CHoverButton::TrackHover(bool inside, Qt::MouseButtons buttons) {
    if (!m_flat || !isEnabled())
        return;
    // A drag that started somewhere else must not light the button.
    if ((buttons & Qt::LeftButton) && !m_hover)
        return;
    if (!inside) {
        CancelHover();
        return;
    }
    if (!m_hover) {
        m_hover = true;
        update();
    }
}

void CHoverButton::CancelHover() {
    if (m_flat && m_hover) {
        m_hover = false;
        update();
    }
}

void CHoverButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    TrackHover(true, QGuiApplication::mouseButtons());
}

void CHoverButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    TrackHover(rect().contains(event->position().toPoint()), event->buttons());
}

void CHoverButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    CancelHover();
}

void CHoverButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    CancelHover();
}

void CHoverButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        // The focus moves on only when the button had it: Qt passes it to the next control
        // before this event. Taking it from whatever else had it would send the user's typing
        // elsewhere.
        if (!isEnabled())
            CancelHover();
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            CancelHover();
        break;
    default:
        break;
    }
}

void CHoverButton::PaintFace(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, palette().button());
}

void CHoverButton::PaintFrame(QPainter& painter, const QRect& rect, bool sunken) {
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor& topLeft = sunken ? dark : light;
    const QColor& bottomRight = sunken ? light : dark;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

void CHoverButton::DrawRaisedLines(QPainter& painter, const QRect& r) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(l, b, l, t);
    painter.drawLine(l, t, rt, t);
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawLine(l + 1, b - 1, l + 1, t + 1);
    painter.drawLine(l + 1, t + 1, rt - 1, t + 1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(l, b, rt, b);
    painter.drawLine(rt, b, rt, t);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(l + 1, b - 1, rt - 1, b - 1);
    painter.drawLine(rt - 1, b - 1, rt - 1, t + 1);
}

void CHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool pressed = isDown();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    QRect r = rect();

    if (!m_flat && (focused || isDefault())) {
        painter.setPen(Qt::black);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (!m_transparent)
        PaintFace(painter, r);

    if (pressed) {
        if (!m_flat) {
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else if (m_drawBorder) {
            PaintFrame(painter, r, true);
        }
    } else if (!m_flat) {
        DrawRaisedLines(painter, r);
    } else if (m_hover && m_drawBorder) {
        PaintFrame(painter, r, false);
    }

    QRect captionBox = rect();
    if (!m_hoverIcon.isNull()) {
        const QSize icon = IconSize();
        DrawIcon(painter, captionBox, pressed, disabled);
        if (!text().isEmpty())
            captionBox.setLeft(captionBox.left() + icon.width() + kIconGap);
    }
    if (!text().isEmpty())
        DrawCaption(painter, captionBox, pressed, disabled);

    if ((!m_flat || m_flatFocus) && focused) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = r.adjusted(3, 3, -3, -3);
        option.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHoverButton::DrawIcon(QPainter& painter, const QRect& box, bool pressed, bool disabled) {
    const QSize size = IconSize();
    const bool useHover = pressed || m_hover || m_idleIcon.isNull();
    const QIcon& icon = useHover ? m_hoverIcon : m_idleIcon;
    QPoint at;
    if (text().isEmpty())
        at = QPoint(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2);
    else
        at = QPoint(box.left() + kIconGap, box.top() + (box.height() - size.height()) / 2);
    if (pressed)
        at += QPoint(1, 1);
    const QPixmap pixmap = icon.pixmap(size, devicePixelRatioF());
    if (!disabled) {
        painter.drawPixmap(at, pixmap);
        return;
    }
    painter.drawPixmap(at + QPoint(1, 1), Silhouette(pixmap, palette().color(QPalette::Light)));
    painter.drawPixmap(at, Silhouette(pixmap, palette().color(QPalette::Dark)));
}

void CHoverButton::DrawCaption(QPainter& painter, QRect box, bool pressed, bool disabled) {
    if (pressed)
        box.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.setFont(font());
    if (disabled) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(box.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(box, flags, text());
        return;
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(box, flags, text());
}
