// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/HoverButton.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

class QHBoxLayout;

// The base of the program's own dialogs: the client area is tiled with a bitmap from the top-left
// corner (never scaled); labels and read-only or disabled edits stand on the bitmap pattern (filled
// from their own top-left corner) in the window-text colour; caption-less dialogs get the program's
// title line and corner close button and may be moved by dragging their background.
//
// Typical set-up, in the constructor or when first shown:
//     SetupBackground(Pic::kDotsTile);
//     SetCaptionless(Version::DialogTitle(QStringLiteral("通讯录")), true);
class CTileBkDialog : public QDialog {
    Q_OBJECT
public:
    // Height of the title line of a caption-less dialog; a layout on the dialog starts below it.
    static constexpr int kTitleHeight = 21;

    explicit CTileBkDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Tiles the picture with this bitmap id (0: none); a picture that cannot be loaded leaves the
    // default background. May run again; the old background is dropped.
    void SetupBackground(int bitmapId);
    void SetupBackground(const QPixmap& tile);
    const QPixmap& TileBitmap() const { return m_tile; }

    // Caption-less look: no window frame, icon and title text at the top left above a thin white
    // line, and a small close button in the top right corner that ends the dialog with
    // closeResult. Call before the dialog is first shown. Returns the close button.
    CHoverButton* SetCaptionless(const QString& title, bool draggable, int closeResult = QDialog::Rejected);
    // Pressing the left button on the background moves the dialog (a top-level dialog only).
    void SetBackgroundDrag(bool on) { m_backgroundDrag = on; }
    bool HasBackgroundDrag() const { return m_backgroundDrag; }
    CHoverButton* CloseButton() const { return m_closeButton; }
    QLabel* TitleLabel() const { return m_titleText; }

    // The tooltip of the buttons that leave a dialog for the main window.
    static QString ReturnToMainTip();

    // The row of "确定" (button 1, the default button, accepts) and "取消" (button 2, rejects).
    QHBoxLayout* MakeOkCancelRow(int okIconId, const QString& okTip, int cancelIconId, const QString& cancelTip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyStaticLooks();
    void ApplyStaticLook(QWidget* widget);
    void PlaceTitle();

    QPixmap m_tile;
    bool m_backgroundDrag = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QPointer<QLabel> m_titleIcon;
    QPointer<QLabel> m_titleText;
    QPointer<CHoverButton> m_closeButton;
};
