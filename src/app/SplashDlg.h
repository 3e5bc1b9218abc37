// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// The start-up picture: closes itself after three seconds or at any mouse button.
class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSplashDlg(QWidget* parent = nullptr);
    static constexpr int kTimerMs = 3000;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};
