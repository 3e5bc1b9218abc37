// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TileBkDialog.h"

class QLineEdit;
class QPushButton;

// Dialog 190: the receiver's port, rate, body number (or model) and status after a status query.
class CDeviceStatusDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 190;
    static constexpr int kPortId = 1007;
    static constexpr int kRateId = 1008;
    static constexpr int kBodyNumberId = 1009;
    static constexpr int kStatusId = 1010;

    explicit CDeviceStatusDlg(QWidget* parent = nullptr);

    void SetValues(const QString& portName, const QString& baudRate, const QString& model, const QString& status);
    QString Value(int controlId) const;

    static QString Title();

private:
    QLineEdit* m_port;
    QLineEdit* m_rate;
    QLineEdit* m_bodyNumber;
    QLineEdit* m_status;
};
