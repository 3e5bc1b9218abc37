// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mileage/MileageTable.h"
#include "widgets/TileBkDialog.h"

class QComboBox;
class QTreeWidget;

// Dialog 165: the national highway mileage table. The user picks a highway and sees its cities
// in order with the distance from the previous city, from the start and the province. The data
// file is read each time the dialog is shown and never written.
class CMileageDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;
    static constexpr int kHighwayId = 1040;
    static constexpr int kTableId = 1000;

    explicit CMileageDlg(QWidget* parent = nullptr);

    QComboBox* HighwayChoice() const { return m_highways; }
    QTreeWidget* Table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Open();
    void ShowHighway(int index);

    QComboBox* m_highways = nullptr;
    QTreeWidget* m_table = nullptr;
    MileageTable m_data;
    bool m_opened = false;
};
