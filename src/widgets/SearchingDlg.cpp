// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SearchingDlg.h"

#include "widgets/DialogUnits.h"

#include <QFrame>
#include <QLabel>

namespace {
const QString kNotice = QStringLiteral("正在检索信息");
constexpr int kMaxDots = 6;

} // namespace

// The notice is parented to the caller's top-level window, or has no parent when there is no
// caller. It is frameless, so the etched frame below is its only border.
CSearchingDlg::CSearchingDlg(QWidget* caller)
    : QDialog(caller ? caller->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("searchingDlg%1").arg(kDialogId));
    setModal(false);
    setFont(DialogFont());
    const QFontMetrics metrics(font());
    // The fixed size is 169×53 dialog units, converted to pixels through the dialog font's
    // metrics.
    setFixedSize(DialogUnits(metrics, 0, 0, 169, 53).size());

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken); // etched
    frame->setGeometry(rect());

    // The label starts with all six dots, so its size hint covers the longest text the timer will
    // show.
    m_label = new QLabel(kNotice + QString(kMaxDots, QLatin1Char('.')), this);
    m_label->setObjectName(QStringLiteral("label%1").arg(kLabelId));
    // The 129×8-unit rectangle can only grow: a larger hint widens or heightens it, and a smaller
    // one leaves it as it is.
    const QRect labelRect = DialogUnits(metrics, 11, 23, 129, 8);
    // Wide enough for the text in whatever font stands in for 宋体.
    m_label->setGeometry(labelRect.adjusted(0, 0, qMax(0, m_label->sizeHint().width() - labelRect.width()),
                                            qMax(0, m_label->sizeHint().height() - labelRect.height())));

    m_timer.setInterval(kDotsTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CSearchingDlg::Tick);
}

void CSearchingDlg::Create() {
    show();
    // The caller keeps the event loop busy while it searches: paint now.
    repaint();
}

void CSearchingDlg::showEvent(QShowEvent* event) {
    // Each showing restarts the dots from none.
    QDialog::showEvent(event);
    m_step = 0;
    m_timer.start();
}

void CSearchingDlg::Tick() {
    // m_step runs 0 to 6 and then wraps, so one tick every 200 ms shows 0, 1, … 6 dots and then 0
    // again.
    m_label->setText(kNotice + QString(m_step, QLatin1Char('.')));
    if (++m_step > kMaxDots)
        m_step = 0;
}
