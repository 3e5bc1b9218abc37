// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/KeepTimeDlg.h"

#include "base/Version.h"
#include "settings/RetentionDays.h"
#include "widgets/DialogUnits.h"
#include "widgets/EnterEdit.h"
#include "widgets/PictureIds.h"

#include <QGridLayout>
#include <QLabel>

namespace {
QLabel* RightLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

CKeepTimeDlg::CKeepTimeDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    auto* advice =
        new QLabel(QStringLiteral("为防止信息过多而致使系统变得缓慢，请您不要设置太长的保留天数。(可设范围0-30天)"));
    advice->setObjectName(QStringLiteral("advice"));
    advice->setAlignment(Qt::AlignCenter);
    advice->setWordWrap(true);

    m_oldValue = new QLineEdit;
    m_oldValue->setObjectName(QStringLiteral("edit%1").arg(kOldValueId));
    m_oldValue->setReadOnly(true);
    m_oldValue->setAlignment(Qt::AlignCenter);
    m_newValue = new CEnterEdit;
    m_newValue->setObjectName(QStringLiteral("edit%1").arg(kNewValueId));
    m_newValue->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout(this);
    grid->addWidget(advice, 0, 0, 1, 3);
    grid->addWidget(RightLabel(QStringLiteral("原时间：")), 1, 0);
    grid->addWidget(m_oldValue, 1, 1);
    grid->addWidget(RightLabel(QStringLiteral("天")), 1, 2);
    grid->addWidget(RightLabel(QStringLiteral("新时间：")), 2, 0);
    grid->addWidget(m_newValue, 2, 1);
    grid->addWidget(RightLabel(QStringLiteral("天")), 2, 2);
    grid->addLayout(MakeOkCancelRow(Pic::kConfirmIcon, QStringLiteral("将新的时间设置写入"), Pic::kBackIcon,
                                    QStringLiteral("保留以前设定")),
                    3, 0, 1, 3);

    SetupBackground(Pic::kDotsTile);
    SetCaptionless(Version::DialogTitle(QStringLiteral("保留时间")), true);
    // The template has no corner button: OK and Cancel leave the dialog.
    CloseButton()->hide();

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 125, 107);
    resize(templateSize.expandedTo(sizeHint()));
}

void CKeepTimeDlg::SetOldValue(const QString& text) {
    m_oldValue->setText(text);
}

QString CKeepTimeDlg::OldValue() const {
    return m_oldValue->text();
}

QString CKeepTimeDlg::NewValue() const {
    return m_newValue->text();
}

QString CKeepTimeDlg::SuccessText() {
    return QStringLiteral("时间设置成功。");
}

void CKeepTimeDlg::accept() {
    m_newValue->setText(RetentionDays::Clamp(m_newValue->text()));
    CTileBkDialog::accept();
}
