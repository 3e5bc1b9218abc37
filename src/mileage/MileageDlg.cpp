// SPDX-License-Identifier: GPL-3.0-or-later
#include "mileage/MileageDlg.h"

#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Version.h"
#include "widgets/DialogUnits.h"
#include "widgets/PictureIds.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column { kNumber, kCity, kBetween, kFromStart, kProvince, kColumnCount };
} // namespace

CMileageDlg::CMileageDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    m_highways = new QComboBox;
    m_highways->setObjectName(QStringLiteral("combo%1").arg(kHighwayId));
    m_table = new QTreeWidget;
    m_table->setObjectName(QStringLiteral("list%1").arg(kTableId));
    m_table->setRootIsDecorated(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(kColumnCount);
    const struct {
        const char16_t* title;
        int width;
    } columns[kColumnCount] = {
        {u"序号", 40}, {u"城市", 80}, {u"城市间距离", 80}, {u"与起点距离", 80}, {u"所属省份", 60}};
    QStringList titles;
    for (const auto& column : columns)
        titles << QString::fromUtf16(column.title);
    m_table->setHeaderLabels(titles);
    for (int c = 0; c < kColumnCount; ++c) {
        m_table->setColumnWidth(c, columns[c].width);
        m_table->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    connect(m_highways, &QComboBox::currentIndexChanged, this, &CMileageDlg::ShowHighway);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_highways);
    layout->addWidget(m_table, 1);

    SetupBackground(Pic::kLatticeTile);
    // The corner button is the dialog's OK: it ends the dialog like Enter and Esc.
    SetCaptionless(Version::DialogTitle(QStringLiteral("全国国道里程查询")), true, QDialog::Accepted);
    resize(DialogUnitsSize(fontMetrics(), 263, 222).expandedTo(sizeHint()));
}

void CMileageDlg::showEvent(QShowEvent* event) {
    CTileBkDialog::showEvent(event);
    if (!std::exchange(m_opened, true))
        Open();
}

void CMileageDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    CTileBkDialog::keyPressEvent(event);
}

void CMileageDlg::Open() {
    // A file that cannot be read leaves the choice and the table empty, without a message.
    m_data = MileageTable::Load(DataDirectory::DeliveredFilePath(DataFile::kMileage)).value_or(MileageTable());
    const QSignalBlocker blocker(m_highways);
    m_highways->clear();
    for (const QByteArray& name : m_data.HighwayNames())
        m_highways->addItem(Gbk::ToUnicode(name));
    m_highways->setCurrentIndex(m_highways->count() > 0 ? 0 : -1);
    ShowHighway(0);
}

void CMileageDlg::ShowHighway(int index) {
    m_table->setUpdatesEnabled(false);
    m_table->clear();
    const QList<MileageTable::Row> rows = m_data.Rows(index);
    QList<QTreeWidgetItem*> items;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MileageTable::Row& row = rows[i];
        auto* item = new QTreeWidgetItem;
        item->setText(kNumber, QString::number(i));
        item->setText(kCity, Gbk::ToUnicode(row.city));
        if (row.hasDistance) {
            item->setText(kBetween, QString::number(row.between));
            item->setText(kFromStart, Gbk::ToUnicode(row.fromStart));
        }
        item->setText(kProvince, Gbk::ToUnicode(row.province));
        for (int c = 0; c < kColumnCount; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        items.append(item);
    }
    m_table->addTopLevelItems(items);
    m_table->setUpdatesEnabled(true);
}
