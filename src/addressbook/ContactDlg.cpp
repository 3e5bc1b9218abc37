// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressbook/ContactDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/EnterEdit.h"
#include "widgets/HoverButton.h"
#include "widgets/PictureIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {
// Field indexes (field number - 1) in the order of the controls on the form.
enum Field {
    // Values 0 to 11 match the field order in AddressBook records and the list's columns 1 to 12.
    kName,
    kSex,
    kTelephone,
    kMobile,
    kPager,
    kEmployer,
    kPost,
    kAddress,
    kBirthday,
    kAge,
    kHobbies,
    kRemarks
};

const QString kAddTip = QStringLiteral("确认增加新联系人");
const QString kChangeTip = QStringLiteral("保存修改过的资料");

// Strips both CR and LF, because AddressBook uses them as field and record separators.
QString WithoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}
} // namespace

CContactDlg::CContactDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("添加、修改通讯录"));
    setFont(DialogFont());

    auto* grid = new QGridLayout;
    // Each one-line field stands right of its label; the row and columns keep the form's order.
    const auto place = [&](int field, const QString& label, QWidget* control, int row, int column, int span) {
        control->setObjectName(QStringLiteral("edit%1").arg(kFieldControls[field]));
        auto* text = new QLabel(label);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label's buddy is the control, so the label's shortcut moves focus to that field.
        text->setBuddy(control);
        grid->addWidget(text, row, column);
        grid->addWidget(control, row, column + 1, 1, span);
        m_controls[field] = control;
    };
    const auto line = [] { return new CEnterEdit; };

    m_sex = new QComboBox;
    m_sex->setEditable(true);
    // Typed text is not added to the list, so the box keeps only its two entries, while any text
    // can still be entered.
    m_sex->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: it would take the first Enter, which confirms the form.
    m_sex->setCompleter(nullptr);
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")}); // in GBK order, as a sorted box lists them
    m_remarks = new QPlainTextEdit;
    m_remarks->setTabChangesFocus(true);

    place(kName, QStringLiteral("姓名："), line(), 0, 0, 1);
    place(kSex, QStringLiteral("性别："), m_sex, 0, 2, 1);
    // Renamed after place(), which gave every control an "edit" name; the sex control is a combo
    // box.
    m_sex->setObjectName(QStringLiteral("combo%1").arg(kFieldControls[kSex]));
    place(kAge, QStringLiteral("年龄："), line(), 0, 4, 1);
    place(kEmployer, QStringLiteral("单位："), line(), 0, 6, 1);
    place(kPost, QStringLiteral("职务："), line(), 0, 8, 1);
    place(kMobile, QStringLiteral("手机："), line(), 1, 0, 3);
    place(kBirthday, QStringLiteral("生日："), line(), 1, 4, 1);
    place(kTelephone, QStringLiteral("电话："), line(), 1, 6, 1);
    place(kPager, QStringLiteral("传呼："), line(), 1, 8, 1);
    place(kAddress, QStringLiteral("地址："), line(), 2, 0, 5);
    place(kHobbies, QStringLiteral("爱好："), line(), 2, 6, 3);
    // Remarks bypass place(): their label stands on its own row above a text box that spans all
    // ten columns.
    m_remarks->setObjectName(QStringLiteral("edit%1").arg(kFieldControls[kRemarks]));
    m_controls[kRemarks] = m_remarks;
    auto* remarksLabel = new QLabel(QStringLiteral("备注："));
    remarksLabel->setBuddy(m_remarks);
    grid->addWidget(remarksLabel, 3, 0, Qt::AlignLeft);
    grid->addWidget(m_remarks, 4, 0, 1, 10);
    // Row 4 and the control columns 1, 5, 7 and 9 take the extra space. Column 3, the sex box,
    // keeps its natural width.
    grid->setRowStretch(4, 1);
    for (int column : {1, 5, 7, 9})
        grid->setColumnStretch(column, 1);

    // Confirm starts with the add tip; SetAddMode switches it to the change tip when editing.
    m_ok = CHoverButton::ForDialog(QStringLiteral("确认"), 1, Pic::kConfirmIcon, kAddTip);
    m_ok->setDefault(true);
    CHoverButton* cancel = CHoverButton::ForDialog(QStringLiteral("取消"), 2, Pic::kBackIcon, QStringLiteral("取消"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Tab order of the form: the fields as they stand, then confirm and cancel.
    const std::array<int, kFieldCount> order = {kName,     kSex,       kAge,   kEmployer, kPost,    kMobile,
                                                kBirthday, kTelephone, kPager, kAddress,  kHobbies, kRemarks};
    QWidget* previous = nullptr;
    for (int field : order) {
        if (previous)
            setTabOrder(previous, m_controls[field]);
        previous = m_controls[field];
    }
    setTabOrder(previous, m_ok);
    setTabOrder(m_ok, cancel);

    SetupBackground(Pic::kDotsTile);
    // A new form is in add mode with sex preset to 男 until the caller sets fields or mode.
    SetAddMode(true);
    SetFieldText(kSex, QStringLiteral("男"));
    m_controls[kName]->setFocus();

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 412, 245);
    resize(templateSize.expandedTo(sizeHint()));
}

void CContactDlg::SetAddMode(bool add) {
    m_addMode = add;
    // Only the confirm button's tip differs between adding and changing.
    m_ok->SetTipText(add ? kAddTip : kChangeTip);
}

QString CContactDlg::FieldText(int index) const {
    // Only sex and remarks use controls that are not line edits.
    if (index == kSex)
        return m_sex->currentText();
    if (index == kRemarks)
        return m_remarks->toPlainText();
    // Every other field is taken to be a line edit made by line(). A control of another kind
    // placed there would make this cast invalid.
    return static_cast<QLineEdit*>(m_controls[index])->text();
}

void CContactDlg::SetFieldText(int index, const QString& text) {
    if (index == kSex)
        m_sex->setEditText(text);
    else if (index == kRemarks)
        m_remarks->setPlainText(text);
    else
        static_cast<QLineEdit*>(m_controls[index])->setText(text);
}

void CContactDlg::SetFields(const Fields& fields) {
    // Fields are applied by index, so fields[i] must follow the Field enum order.
    for (int i = 0; i < kFieldCount; ++i)
        SetFieldText(i, fields[i]);
}

// Reads the controls as they are now; after accept() this gives the text without line breaks.
CContactDlg::Fields CContactDlg::GetFields() const {
    Fields fields;
    for (int i = 0; i < kFieldCount; ++i)
        fields[i] = FieldText(i);
    return fields;
}

void CContactDlg::accept() {
    // A contact's fields never hold line breaks: they separate the fields in the file.
    for (int i = 0; i < kFieldCount; ++i)
        SetFieldText(i, WithoutLineBreaks(FieldText(i)));
    // The base class accepts only after the cleaning, so any caller that sees Accepted reads
    // cleaned fields.
    CTileBkDialog::accept();
}
