// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A button drawn with pictures: up, down, focused and disabled, sized to its up picture.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Picture resource IDs; 0 leaves that state on the up picture.
    void LoadBitmaps(int up, int down, int focus = 0, int disabled = 0);
    void SizeToContent();

    int UpBitmap() const { return m_ids[0]; }
    int DownBitmap() const { return m_ids[1]; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_ids[4] = {};
    QPixmap m_pictures[4];
};
