// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/DeviceStatusDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/PictureIds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* AddRow(QGridLayout* grid, int row, const QString& label, int id) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(new QLabel(label), row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    return edit;
}
} // namespace

CDeviceStatusDlg::CDeviceStatusDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setWindowTitle(Title());

    auto* portGroup = new QGroupBox(QStringLiteral("端口信息"));
    auto* portGrid = new QGridLayout(portGroup);
    m_port = AddRow(portGrid, 0, QStringLiteral("端口："), kPortId);
    m_rate = AddRow(portGrid, 1, QStringLiteral("速率："), kRateId);

    auto* receiverGroup = new QGroupBox(QStringLiteral("信息机信息"));
    auto* receiverGrid = new QGridLayout(receiverGroup);
    m_bodyNumber = AddRow(receiverGrid, 0, QStringLiteral("机身号："), kBodyNumberId);
    m_status = AddRow(receiverGrid, 1, QStringLiteral("状态："), kStatusId);

    // The template's hidden Cancel: Escape leaves the dialog as well.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portGroup);
    layout->addWidget(receiverGroup);
    layout->addStretch(1);

    SetupBackground(Pic::kLatticeTile);
    // The corner button is the dialog's OK.
    CHoverButton* close = SetCaptionless(Title(), false, QDialog::Accepted);
    close->setObjectName(QStringLiteral("button1"));

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 151, 137);
    resize(templateSize.expandedTo(sizeHint()));
}

QString CDeviceStatusDlg::Title() {
    return QStringLiteral("查看信息机工作状态");
}

void CDeviceStatusDlg::SetValues(const QString& portName, const QString& baudRate, const QString& model,
                                 const QString& status) {
    m_port->setText(portName);
    m_rate->setText(baudRate);
    m_bodyNumber->setText(model);
    m_status->setText(status);
}

QString CDeviceStatusDlg::Value(int controlId) const {
    switch (controlId) {
    case kPortId:
        return m_port->text();
    case kRateId:
        return m_rate->text();
    case kBodyNumberId:
        return m_bodyNumber->text();
    case kStatusId:
        return m_status->text();
    default:
        return {};
    }
}
