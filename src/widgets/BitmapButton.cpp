// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/BitmapButton.h"

#include "widgets/Pictures.h"

#include <QPainter>

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

void CBitmapButton::LoadBitmaps(int up, int down, int focus, int disabled) {
    const int ids[4] = {up, down, focus, disabled};
    for (int i = 0; i < 4; ++i) {
        m_ids[i] = ids[i];
        m_pictures[i] = ids[i] ? Pictures::Bitmap(ids[i]) : QPixmap();
    }
    update();
}

void CBitmapButton::SizeToContent() {
    if (!m_pictures[0].isNull())
        setFixedSize(m_pictures[0].deviceIndependentSize().toSize());
}

QSize CBitmapButton::sizeHint() const {
    return m_pictures[0].isNull() ? QSize(16, 16) : m_pictures[0].deviceIndependentSize().toSize();
}

void CBitmapButton::paintEvent(QPaintEvent*) {
    int state = 0;
    if (!isEnabled())
        state = 3;
    else if (isDown() || isChecked())
        state = 1;
    else if (hasFocus())
        state = 2;
    const QPixmap& picture = m_pictures[state].isNull() ? m_pictures[0] : m_pictures[state];
    QPainter painter(this);
    if (!picture.isNull())
        painter.drawPixmap(0, 0, picture);
    if (!text().isEmpty() && picture.isNull())
        painter.drawText(rect(), Qt::AlignCenter, text());
}
