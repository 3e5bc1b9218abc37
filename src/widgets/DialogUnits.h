// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

// The font every dialog of the program is laid out in.
inline QFont DialogFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    return font;
}

// Dialog units of a font: a quarter of its average character width across, an eighth of its
// height down, as the dialogs' templates give their places and sizes in them.
inline QRect DialogUnits(const QFontMetrics& metrics, int x, int y, int width, int height) {
    const qreal baseX =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const qreal baseY = metrics.height();
    return QRect(qRound(x * baseX / 4), qRound(y * baseY / 8), qRound(width * baseX / 4), qRound(height * baseY / 8));
}

inline QSize DialogUnitsSize(const QFontMetrics& metrics, int width, int height) {
    return DialogUnits(metrics, 0, 0, width, height).size();
}
