// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SplashDlg.h"

#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QPainter>
#include <QTimer>

CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(Pictures::Bitmap(Pic::kSplash)) {
    setObjectName(QStringLiteral("splash163"));
    setFixedSize(300, 225);
}

void CSplashDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(kTimerMs, this, &QDialog::accept);
}

void CSplashDlg::mousePressEvent(QMouseEvent* event) {
    accept();
    QDialog::mousePressEvent(event);
}

void CSplashDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), QColor(0x1f, 0x4e, 0x79));
    else
        painter.drawPixmap(0, 0, m_picture);
}
