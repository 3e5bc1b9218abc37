// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"

#include "base/Version.h"
#include "widgets/DialogUnits.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("about100"));
    setWindowTitle(QStringLiteral("关于 Pelorin3.0"));
    setFont(DialogFont());
    auto* icon = new QLabel(this);
    icon->setPixmap(Pictures::Icon(Pic::kProgramIcon).pixmap(32, 32));
    auto* product = new QLabel(QStringLiteral("Pelorin（新） %1 版").arg(Version::Short()), this);
    auto* vendor = new QLabel(QStringLiteral("Pelorin 开发组 · Qt %1").arg(QString::fromLatin1(qVersion())), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1);
    grid->addWidget(vendor, 1, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
