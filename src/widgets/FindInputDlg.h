// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TileBkDialog.h"

class QLineEdit;

// Dialog 171: asks for the text to search for. Run modally; after OK, Text() is what was typed.
class CFindInputDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 171;
    static constexpr int kTextId = 1018;

    explicit CFindInputDlg(QWidget* parent = nullptr);

    // The search text taken when the dialog ended with OK; empty before and after Cancel.
    const QString& Text() const { return m_text; }

    void accept() override;

private:
    QLineEdit* m_edit;
    QString m_text;
};
