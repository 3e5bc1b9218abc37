// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free static function,
// which InitResources calls; call it before the first picture is loaded from the compiled-in
// resources.
static void InitPelorinResources() {
    Q_INIT_RESOURCE(pelorin);
}

namespace Pictures {
namespace {
QString BitmapPath(int id) {
    return QStringLiteral(":/bitmap/%1.svg").arg(id);
}
QString IconPath(int id) {
    return QStringLiteral(":/icon/%1.svg").arg(id);
}

// A positive ratio is used as given. Zero or a negative ratio asks the application for its screen
// ratio, or gives 1.0 when no QGuiApplication exists yet.
qreal ScreenRatio(qreal ratio) {
    if (ratio > 0)
        return ratio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Returns a null pixmap when the file is missing or is not valid SVG. The pixmap holds size ×
// ratio device pixels but reports size in logical pixels: 16×15 at ratio 2 is 32×30 pixels,
// painted into a 16×15 logical rectangle. A non-null source first crops the drawing to that view
// box.
QPixmap Render(const QString& path, QSize size, qreal ratio, const QRectF& source = {}) {
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    if (!source.isNull())
        renderer.setViewBox(source);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
} // namespace

void InitResources() {
    InitPelorinResources();
}

QSize NaturalSize(const QString& resourcePath) {
    if (!QFile::exists(resourcePath))
        return {};
    QSvgRenderer renderer(resourcePath);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QPixmap Bitmap(int id, qreal devicePixelRatio) {
    const QString path = BitmapPath(id);
    return Render(path, NaturalSize(path), ScreenRatio(devicePixelRatio));
}

QIcon Icon(int id) {
    const QString path = IconPath(id);
    if (!QFile::exists(path))
        return {};
    QIcon icon;
    const QSize size = NaturalSize(path);
    // A 1x and a 2x pixmap let QIcon pick the sharper one on high-density screens.
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(Render(path, size, ratio));
    return icon;
}

QIcon ToolbarImage(int index) {
    const QString path = BitmapPath(128);
    const QSize image(16, 15);
    // Image n is read from the view box that starts n × 16 units along the strip: index 3 takes x
    // 48 to 64 and y 0 to 15, in the drawing's own units.
    const QRectF source(index * image.width(), 0, image.width(), image.height());
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(Render(path, image, ratio, source));
    return icon;
}

} // namespace Pictures
