// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortSettingsDlg.h"

#include "base/Version.h"
#include "link/PortMap.h"
#include "widgets/DialogUnits.h"
#include "widgets/HoverButton.h"
#include "widgets/PictureIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
QString PortText(int port) {
    return QStringLiteral("COM%1").arg(port);
}
} // namespace

CPortSettingsDlg::CPortSettingsDlg(const PortMap& ports, QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    auto* group = new QGroupBox(QStringLiteral("参数设置"));
    auto* grid = new QGridLayout(group);
    const auto addRow = [&](const QString& label, QWidget* field) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(label), row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
    };
    QStringList portNames;
    for (int port = 1; port <= PortMap::kPortCount; ++port)
        portNames << PortText(port);
    addRow(QStringLiteral("串口："), AddCombo(kPortId, portNames, true));
#ifndef Q_OS_WIN
    // Which device the chosen COM name stands for, and another one to bind it to.
    for (int port = 1; port <= PortMap::kPortCount; ++port) {
        m_devices.insert(port, ports.DeviceFor(port));
        Combo(kPortId)->setItemData(port - 1, m_devices.value(port), Qt::ToolTipRole);
    }
    m_device = new QComboBox;
    m_device->setObjectName(QStringLiteral("deviceCombo"));
    m_device->setEditable(true);
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->addItems(PortMap::FoundDevices());
    m_device->setMinimumContentsLength(12);
    addRow(QStringLiteral("设备："), m_device);
    connect(Combo(kPortId), &QComboBox::currentIndexChanged, this, &CPortSettingsDlg::ShowDevice);
    connect(m_device, &QComboBox::currentTextChanged, this, [this](const QString& device) {
        const int port = Combo(kPortId)->currentIndex() + 1;
        m_devices.insert(port, device.trimmed());
        Combo(kPortId)->setItemData(port - 1, device.trimmed(), Qt::ToolTipRole);
    });
    ShowDevice();
#else
    Q_UNUSED(ports);
#endif
    addRow(QStringLiteral("速率："), AddCombo(kRateId, {"300", "600", "1200", "2400", "4800", "9600"}, false));
    addRow(QStringLiteral("校验："), AddCombo(kParityId, {QStringLiteral("无")}, false));
    addRow(QStringLiteral("数据位："), AddCombo(kDataBitsId, {QStringLiteral("8")}, false));
    addRow(QStringLiteral("停止位："), AddCombo(kStopBitsId, {QStringLiteral("1")}, false));
    addRow(QStringLiteral("协议："), AddCombo(kFlowControlId, {QStringLiteral("comNone")}, false));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(
        MakeOkCancelRow(Pic::kConfirmIcon, QStringLiteral("确认修改"), Pic::kBackIcon, ReturnToMainTip()));

    SetupBackground(Pic::kDotsTile);
    SetCaptionless(Version::DialogTitle(QStringLiteral("通讯设置")), true);
    // The template has no corner button: OK and Cancel leave the dialog.
    CloseButton()->hide();

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 133, 155);
    resize(templateSize.expandedTo(sizeHint()));
}

QComboBox* CPortSettingsDlg::AddCombo(int id, const QStringList& items, bool enabled) {
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    combo->addItems(items);
    combo->setEnabled(enabled);
    m_combos.insert(id, combo);
    return combo;
}

QComboBox* CPortSettingsDlg::Combo(int controlId) const {
    return m_combos.value(controlId);
}

void CPortSettingsDlg::ShowDevice() {
    if (!m_device)
        return;
    const QSignalBlocker blocker(m_device);
    m_device->setCurrentText(m_devices.value(Combo(kPortId)->currentIndex() + 1));
}

void CPortSettingsDlg::SetPortName(const QString& portName) {
    Combo(kPortId)->setCurrentText(portName);
}

void CPortSettingsDlg::SetBaudRate(const QString& baudRate) {
    Combo(kRateId)->setCurrentText(baudRate);
}

QString CPortSettingsDlg::PortName() const {
    return Combo(kPortId)->currentText();
}

QString CPortSettingsDlg::BaudRate() const {
    return Combo(kRateId)->currentText();
}
