// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's pictures, addressed by their resource IDs. Each is an SVG drawing compiled in
// from res/: bitmaps as ":/bitmap/<id>.svg", icons as ":/icon/<id>.svg".
namespace Pictures {

// The bitmap at its natural size (the drawing's own width and height), sharp on the screen's
// pixel ratio. A null pixmap when there is no such picture.
QPixmap Bitmap(int id, qreal devicePixelRatio = 0);
QIcon Icon(int id);
QSize NaturalSize(const QString& resourcePath);

// Image i of the toolbar strip (bitmap 128), 16 x 15 pixels each, in button order.
QIcon ToolbarImage(int index);

void InitResources();

} // namespace Pictures
