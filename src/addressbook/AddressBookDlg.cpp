// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressbook/AddressBookDlg.h"

#include "addressbook/ContactDlg.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/Version.h"
#include "widgets/DialogUnits.h"
#include "widgets/FindInputDlg.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/PictureIds.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
struct Column {
    QString header;
    int width;
};

// Column 0 is the running row counter. Columns 1 to 12 are the fields in file order, with their
// widths in pixels.
const std::array<Column, 1 + AddressBook::kFieldCount>& Columns() {
    static const std::array<Column, 1 + AddressBook::kFieldCount> columns = {{
        {QStringLiteral("序号"), 36},
        {QStringLiteral("姓名"), 50},
        {QStringLiteral("性别"), 36},
        {QStringLiteral("电话"), 60},
        {QStringLiteral("手机"), 80},
        {QStringLiteral("传呼"), 60},
        {QStringLiteral("单位"), 60},
        {QStringLiteral("职务"), 40},
        {QStringLiteral("地址"), 100},
        {QStringLiteral("生日"), 50},
        {QStringLiteral("年龄"), 36},
        {QStringLiteral("爱好"), 100},
        {QStringLiteral("备注"), 100},
    }};
    return columns;
}

struct ButtonTemplate {
    int id;
    QString text;
    int iconId;
    QString tip;
};

// Each row stores its record number here because column 0 shows only the row's position in the
// current list, which differs from the record number after a search.
constexpr int kRecordRole = Qt::UserRole;

// Fields are encoded to GBK one by one; EncodeRecord then drops any CR or LF.
AddressBook::Contact ToContact(const CContactDlg::Fields& fields) {
    AddressBook::Contact contact;
    for (int i = 0; i < AddressBook::kFieldCount; ++i)
        contact[i] = Gbk::FromUnicode(fields[i]);
    return contact;
}
} // namespace

CAddressBookDlg::CAddressBookDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // Several rows can be selected, but Change and Delete act only on the first selected row in
    // list order.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (const Column& column : Columns())
        headers << column.header;
    m_list->setHeaderLabels(headers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    for (int i = 0; i < int(Columns().size()); ++i)
        m_list->header()->resizeSection(i, Columns()[i].width);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CAddressBookDlg::UpdateButtons);
    // A double-click on empty space selects nothing, so Change is run only when a record is
    // selected.
    connect(m_list, &QTreeWidget::doubleClicked, this, [this] {
        if (SelectedRecord() > 0)
            Change();
    });

    static const QList<ButtonTemplate> templates = {
        {kSearchId, QStringLiteral("查询"), Pic::kFindContactIcon, QStringLiteral("查找联系人")},
        {kShowAllId, QStringLiteral("所有"), Pic::kShowAllIcon, QStringLiteral("确定查询")},
        {kAddId, QStringLiteral("添加"), Pic::kAddContactIcon, QStringLiteral("增加新的联系人")},
        {kChangeId, QStringLiteral("修改"), Pic::kChangeContactIcon, QStringLiteral("修改高亮显示的联系人信息")},
        {kDeleteId, QStringLiteral("删除"), Pic::kDeleteContactIcon, QStringLiteral("删除高亮显示的联系人")},
        {kReturnId, QStringLiteral("返回"), Pic::kBackIcon, ReturnToMainTip()},
    };
    auto* buttons = new QHBoxLayout;
    for (const ButtonTemplate& t : templates) {
        CHoverButton* button = CHoverButton::ForDialog(t.text, t.id, t.iconId, t.tip);
        // The stretch before Return pushes it to the far right, away from the command buttons.
        if (t.id == kReturnId)
            buttons->addStretch(1);
        buttons->addWidget(button);
        m_buttons.insert(t.id, button);
    }
    // "添加" carries the dialog's OK: Enter adds while no button has the focus.
    m_buttons[kAddId]->setDefault(true);
    connect(m_buttons[kAddId], &QPushButton::clicked, this, &CAddressBookDlg::Add);
    connect(m_buttons[kChangeId], &QPushButton::clicked, this, &CAddressBookDlg::Change);
    connect(m_buttons[kDeleteId], &QPushButton::clicked, this, &CAddressBookDlg::Delete);
    connect(m_buttons[kSearchId], &QPushButton::clicked, this, &CAddressBookDlg::Search);
    connect(m_buttons[kShowAllId], &QPushButton::clicked, this, [this] { Fill(); });
    connect(m_buttons[kReturnId], &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    SetupBackground(Pic::kDotsTile);
    CHoverButton* corner = SetCaptionless(Version::DialogTitle(QStringLiteral("通讯录")), true);
    corner->setObjectName(QStringLiteral("button%1").arg(kCornerId));
    // The caption corner button is kept under its own id, like the other buttons.
    m_buttons.insert(kCornerId, corner);
    m_list->setFocus();

    // Uses the template size in dialog units, grown in either direction if the layout needs more
    // room.
    const QSize templateSize = DialogUnitsSize(fontMetrics(), 420, 303);
    resize(templateSize.expandedTo(sizeHint()));
    // Sets the button states before any file is read; Open runs only later, on the first show.
    UpdateButtons();
}

QString CAddressBookDlg::FilePath() {
    return DataDirectory::FilePath(DataFile::kAddressBook);
}

void CAddressBookDlg::showEvent(QShowEvent* event) {
    CTileBkDialog::showEvent(event);
    // The file is read on the first show only. Later shows keep the book in memory, including
    // changes not yet written.
    if (!m_opened) {
        m_opened = true;
        Open();
    }
}

void CAddressBookDlg::Open() {
    QString error;
    if (!m_book.Read(FilePath(), &error)) {
        qCWarning(lcAddressBook).noquote() << "cannot read" << FilePath() << ":" << error;
        // After a failed read the book is emptied and editing is disabled. A later write then
        // cannot replace the unread file with an empty one. Search and Show All stay usable.
        m_readFailed = true;
        m_book = AddressBook();
        ShowFileError();
    }
    Fill();
}

void CAddressBookDlg::ShowFileError() {
    MessageBox::Show(this, QStringLiteral("无法打开通讯录文件，请确认没有其它软件在使用它！"), QStringLiteral("错误"),
                     MessageBox::Icon::Error);
}

void CAddressBookDlg::Fill(QByteArrayView filter) {
    // Updates are switched off and the rows are added in one batch, so the list is not redrawn
    // once per contact.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    // Numbers the shown rows 1, 2, 3… in the order Find returns them, whatever their record
    // numbers are.
    long counter = 1;
    for (int number : m_book.Find(filter)) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, QString::number(counter++));
        const AddressBook::Contact contact = m_book.Fields(number);
        for (int field = 0; field < AddressBook::kFieldCount; ++field)
            row->setText(field + 1, Gbk::ToUnicode(contact[field]));
        for (int column = 0; column < m_list->columnCount(); ++column)
            row->setTextAlignment(column, Qt::AlignCenter);
        row->setData(0, kRecordRole, number);
        rows.append(row);
    }
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    UpdateButtons();
}

int CAddressBookDlg::SelectedRecord() const {
    // The first selected row in list order, whatever order the rows were selected in.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->isSelected())
            return row->data(0, kRecordRole).toInt();
    }
    // Record numbers start at 1, so 0 cannot be mistaken for a record.
    return 0;
}

void CAddressBookDlg::UpdateButtons() {
    const bool selected = SelectedRecord() > 0;
    // Add needs no selection, only a book that was read. Change and Delete need both.
    m_buttons[kAddId]->setEnabled(!m_readFailed);
    m_buttons[kChangeId]->setEnabled(!m_readFailed && selected);
    m_buttons[kDeleteId]->setEnabled(!m_readFailed && selected);
}

void CAddressBookDlg::Add() {
    if (m_readFailed)
        return;
    CContactDlg contact(this);
    contact.SetAddMode(true);
    // The book and file change only when the form is accepted; cancelling leaves both untouched.
    if (ModalSeam::Exec(contact) == QDialog::Accepted) {
        m_book.Add(ToContact(contact.GetFields()));
        Save();
    }
    m_list->setFocus();
}

void CAddressBookDlg::Change() {
    const int number = SelectedRecord();
    if (number == 0 || m_readFailed)
        return;
    CContactDlg contact(this);
    contact.SetAddMode(false);
    CContactDlg::Fields fields;
    // Fills the form from the stored GBK fields, so unchanged fields are written back as they
    // were.
    const AddressBook::Contact current = m_book.Fields(number);
    for (int i = 0; i < AddressBook::kFieldCount; ++i)
        fields[i] = Gbk::ToUnicode(current[i]);
    contact.SetFields(fields);
    // Change returns false for a record number that no longer exists, and nothing is saved then.
    if (ModalSeam::Exec(contact) == QDialog::Accepted && m_book.Change(number, ToContact(contact.GetFields())))
        Save();
    m_list->setFocus();
}

void CAddressBookDlg::Delete() {
    const int number = SelectedRecord();
    if (number == 0 || m_readFailed)
        return;
    // Field 0 is the name; the confirmation question quotes it.
    const QString name = Gbk::ToUnicode(m_book.Fields(number)[0]);
    const QString question =
        QStringLiteral("确实要删除用户“") + name + QStringLiteral("”？\r\n\r\n此操作是不可恢复的！");
    if (MessageBox::Show(this, question, QStringLiteral("删除警告"), MessageBox::Icon::Question,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        m_book.Remove(number))
        Save();
    m_list->setFocus();
}

void CAddressBookDlg::Search() {
    CFindInputDlg input(this);
    // The filter is converted to GBK because Match compares it with the file's bytes.
    if (ModalSeam::Exec(input) == QDialog::Accepted)
        Fill(Gbk::FromUnicode(input.Text()));
}

void CAddressBookDlg::Save() {
    // After a change every contact is shown again: the filter of a search is not kept.
    Write();
    Fill();
}

bool CAddressBookDlg::Write() {
    QString error;
    if (m_book.Write(FilePath(), &error)) {
        // A successful write clears the pending state, so done() will not ask again.
        m_unsaved = false;
        return true;
    }
    // The change stays in the book and goes to the file with the next write that works.
    qCWarning(lcAddressBook).noquote() << "cannot write" << FilePath() << ":" << error;
    m_unsaved = true;
    // A failed write shows the error message only once. Later failures are still logged and keep
    // m_unsaved set.
    if (!m_writeFailureShown) {
        m_writeFailureShown = true;
        ShowFileError();
    }
    return false;
}

void CAddressBookDlg::done(int result) {
    // Changes the file could not take are not dropped without a word.
    while (m_unsaved && !Write() && !m_quitRequested()) {
        const QString text = QStringLiteral("通讯录的改动无法写入 %1。\r\n\r\n选“重试”再次保存，选“忽略”放弃这些改动。")
                                 .arg(QDir::toNativeSeparators(FilePath()));
        if (MessageBox::Show(this, text, QStringLiteral("错误"), MessageBox::Icon::Error,
                             QMessageBox::Retry | QMessageBox::Ignore) != QMessageBox::Retry)
            break;
    }
    // Closes the dialog in every case, whether or not the changes reached the file.
    CTileBkDialog::done(result);
}
