// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FindInputDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/PictureIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CFindInputDlg::CFindInputDlg(QWidget* parent) : CTileBkDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    auto* prompt = new QLabel(QStringLiteral("请输入待查字符："));
    prompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("edit%1").arg(kTextId));
    prompt->setBuddy(m_edit);

    auto* layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(m_edit, 0, 1);
    layout->addLayout(MakeOkCancelRow(Pic::kConfirmIcon, QStringLiteral("确定查询"), Pic::kBackIcon, ReturnToMainTip()),
                      1, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    SetupBackground(Pic::kDotsTile);
    SetBackgroundDrag(true);
    m_edit->setFocus();

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 177, 66);
    resize(templateSize.expandedTo(sizeHint()));
}

void CFindInputDlg::accept() {
    m_text = m_edit->text();
    CTileBkDialog::accept();
}
