// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TileBkDialog.h"

class CEnterEdit;
class QLineEdit;

// Dialog 176: the number of days messages are kept. Shows the old value and takes a new one,
// which "确定" clamps to the range the store accepts.
class CKeepTimeDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 176;
    static constexpr int kOldValueId = 1043;
    static constexpr int kNewValueId = 1044;

    explicit CKeepTimeDlg(QWidget* parent = nullptr);

    void SetOldValue(const QString& text);
    QString OldValue() const;
    QString NewValue() const;

    static QString SuccessText();

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit* m_oldValue = nullptr;
    CEnterEdit* m_newValue = nullptr;
};
