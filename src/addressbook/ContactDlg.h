// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TileBkDialog.h"

#include <QString>
#include <array>

class CHoverButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Dialog 182: one contact's twelve fields, entered for a new contact or changed for an existing
// one. It hands the fields back on OK and never touches the address book file.
class CContactDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 182;
    static constexpr int kFieldCount = 12;
    using Fields = std::array<QString, kFieldCount>;

    // The control of each field, by field number - 1 (name, sex, telephone, mobile, pager,
    // employer, post, address, birthday, age, hobbies, remarks).
    static constexpr std::array<int, kFieldCount> kFieldControls = {1047, 1048, 1053, 1055, 1054, 1050,
                                                                    1051, 1052, 1058, 1049, 1056, 1057};

    explicit CContactDlg(QWidget* parent = nullptr);

    // Add mode: the confirm button offers to add; change mode: to save the changes.
    void SetAddMode(bool add);
    bool IsAddMode() const { return m_addMode; }
    void SetFields(const Fields& fields);
    // The fields as confirmed: without CR and LF.
    Fields GetFields() const;

    void accept() override;

private:
    QString FieldText(int index) const;
    void SetFieldText(int index, const QString& text);

    bool m_addMode = true;
    std::array<QWidget*, kFieldCount> m_controls{};
    QComboBox* m_sex = nullptr;
    QPlainTextEdit* m_remarks = nullptr;
    CHoverButton* m_ok = nullptr;
};
