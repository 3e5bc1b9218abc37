// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ColorLabel.h"

#include <QMouseEvent>

CColorLabel::CColorLabel(QWidget* parent) : QLabel(parent), m_colour(palette().color(QPalette::WindowText)) {}

CColorLabel& CColorLabel::SetLabelColor(const QColor& colour) {
    m_colour = colour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    setPalette(p);
    repaint();
    return *this;
}

void CColorLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled())
        Q_EMIT clicked();
}

QColor FromColorRef(quint32 ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

quint32 ToColorRef(const QColor& colour) {
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}
