#pragma once

#include <QFontMetrics>
#include <QSize>

// Dialog units of a font: a quarter of its average character width across, an eighth of its
// height down, as the dialogs' templates give their sizes in them.
inline QSize DialogUnitsSize(const QFontMetrics& metrics, int width, int height) {
    const qreal baseX =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    return QSize(qRound(width * baseX / 4), qRound(height * metrics.height() / 8.0));
}
