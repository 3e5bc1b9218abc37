// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TileBkDialog.h"

#include <QMap>

class PortMap;
class QComboBox;

// Dialog 135: the receiver's serial port. The other line settings are shown for information only.
// Outside Windows each COM name stands for a device: the dialog shows the device the chosen name
// is bound to and lets the user bind another.
class CPortSettingsDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 135;
    static constexpr int kPortId = 1021;
    static constexpr int kRateId = 1022;
    static constexpr int kParityId = 1023;
    static constexpr int kDataBitsId = 1024;
    static constexpr int kStopBitsId = 1025;
    static constexpr int kFlowControlId = 1026;

    explicit CPortSettingsDlg(const PortMap& ports, QWidget* parent = nullptr);

    void SetPortName(const QString& portName);
    void SetBaudRate(const QString& baudRate);
    QString PortName() const;
    QString BaudRate() const;

    // The device chosen for the port (1 to 8); outside Windows only.
    QString DeviceFor(int port) const { return m_devices.value(port); }
    QComboBox* Combo(int controlId) const;
    QComboBox* DeviceCombo() const { return m_device; }

private:
    QComboBox* AddCombo(int id, const QStringList& items, bool enabled);
    void ShowDevice();

    QMap<int, QComboBox*> m_combos;
    QComboBox* m_device = nullptr;
    QMap<int, QString> m_devices;
};
