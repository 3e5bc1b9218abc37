// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The borderless "正在检索信息......" notice shown while the message store is read. Its dots
// move every 200 ms whenever the event loop runs.
class CSearchingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 160;
    static constexpr int kLabelId = 1038;
    static constexpr int kDotsTimer = 1;
    static constexpr int kDotsTimerMs = 200;

    // caller: the window that runs the search; the notice belongs to its top-level window.
    explicit CSearchingDlg(QWidget* caller);

    // Shows the notice at once; the caller destroys it when its work ends.
    void Create();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Tick();

    QLabel* m_label;
    QTimer m_timer;
    int m_step = 0;
};
