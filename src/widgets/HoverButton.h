// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPushButton>

// The push button of the program's dialogs. In its flat look it shows no frame until the mouse is
// over it; while hovered or pressed it draws its colour icon, otherwise the idle icon (usually a
// grey copy). The dialog's own background shows through it. Towards its dialog it is an ordinary
// push button: clicked(), default button, Enter and Space as usual.
class CHoverButton : public QPushButton {
    Q_OBJECT
public:
    // Idle icon choices of SetHoverIcons besides a picture id.
    static constexpr int kNoIdleIcon = 0;
    static constexpr int kGreyIdleIcon = -2;
    // Room between the left edge, the icon and the caption.
    static constexpr int kIconGap = 3;

    explicit CHoverButton(QWidget* parent = nullptr);
    explicit CHoverButton(const QString& text, QWidget* parent = nullptr);
    // A button of one of the program's dialogs: named "button<id>", the icon with its grey idle
    // copy, the dialog's background behind it, and the tip.
    static CHoverButton* ForDialog(const QString& text, int id, int iconId, const QString& tip);

    // Hover icon from the pictures by id; idle icon: kNoIdleIcon (the hover icon in every state),
    // kGreyIdleIcon (a grey copy of the hover icon) or a picture id. A hover icon that cannot be
    // loaded, or a grey copy that cannot be made, leaves the button without any icon.
    void SetHoverIcons(int hoverId, int idleId = kGreyIdleIcon);
    // The same with ready icons; a null idle icon draws the hover icon in every state.
    void SetHoverIcons(const QIcon& hover, const QIcon& idle);
    void SetFlatLook(bool flat, bool repaint = true);
    // The parent's background shows behind the button instead of a button face.
    void UseParentBackground(bool repaint = true);
    // A null text changes nothing; an inactive tip keeps its text but does not show.
    void SetTipText(const QString& text, bool activate = true);

    bool IsFlatLook() const { return m_flat; }
    bool IsHovered() const { return m_hover; }
    bool UsesParentBackground() const { return m_transparent; }
    QString TipText() const { return m_tipText; }
    const QIcon& HoverIcon() const { return m_hoverIcon; }
    const QIcon& IdleIcon() const { return m_idleIcon; }

    // grey = integer part of (0.299 R + 0.587 G + 0.114 B); black stays black, alpha is kept.
    static QImage GreyCopy(const QImage& image);
    // A grey copy rendered from the icon at every size and pixel ratio it is asked for.
    static QIcon GreyCopy(const QIcon& icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Fills the face when the button does not use the parent's background.
    virtual void PaintFace(QPainter& painter, const QRect& rect);
    // The thin frame of the flat look: raised while hovered, sunken while pressed.
    virtual void PaintFrame(QPainter& painter, const QRect& rect, bool sunken);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void TrackHover(bool inside, Qt::MouseButtons buttons);
    void CancelHover();
    QSize IconSize() const;
    void DrawIcon(QPainter& painter, const QRect& box, bool pressed, bool disabled);
    void DrawCaption(QPainter& painter, QRect box, bool pressed, bool disabled);
    void DrawRaisedLines(QPainter& painter, const QRect& rect);

    bool m_flat = true;
    bool m_hover = false;
    bool m_drawBorder = true;
    bool m_flatFocus = false;
    bool m_transparent = false;
    QIcon m_hoverIcon;
    QIcon m_idleIcon;
    QString m_tipText;
};
