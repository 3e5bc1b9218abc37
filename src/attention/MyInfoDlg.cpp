// SPDX-License-Identifier: GPL-3.0-or-later
#include "attention/MyInfoDlg.h"

#include "base/Gbk.h"
#include "base/Version.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorLabel.h"
#include "widgets/DialogUnits.h"
#include "widgets/EnterEdit.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace {
const QString kCaption = QStringLiteral("提示");
constexpr int kColumnWidths[] = {36, 150, 60, 150};

// A text-only button; Enter in the word box moves on and never presses one of them.
CHoverButton* MakeButton(const QString& text, int id, const QString& tip) {
    CHoverButton* button = CHoverButton::ForDialog(text, id, 0, tip);
    button->setAutoDefault(false);
    return button;
}

QString PromptText(bool prompt) {
    return prompt ? QStringLiteral("是") : QStringLiteral("否");
}

void ShowOpenError(QWidget* owner) {
    MessageBox::Show(owner, AttentionTable::OpenErrorText(), QStringLiteral("错误"), MessageBox::Icon::Error);
}
} // namespace

CMyInfoDlg::CMyInfoDlg(const QString& path, QWidget* parent) : CTileBkDialog(parent), m_file(path) {
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setFont(DialogFont());

    auto* wordLabel = new QLabel(QStringLiteral("我的信息："));
    wordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_word = new CEnterEdit;
    m_word->setObjectName(QStringLiteral("edit%1").arg(kWordId));
    m_promptButton = new CBitmapButton;
    m_promptButton->setObjectName(QStringLiteral("button%1").arg(kPromptId));
    m_promptButton->setText(QStringLiteral("SOUND"));
    CHoverButton* add = MakeButton(QStringLiteral("添加"), kAddId, QStringLiteral("添加新关注信息"));
    auto* deleteButton = MakeButton(QStringLiteral("删除"), kDeleteId, QStringLiteral("删除我的信息"));
    m_deleteButton = deleteButton;
    CHoverButton* colour = MakeButton(QStringLiteral("设置色彩"), kColourId, QStringLiteral("设置关注信息色彩"));
    CHoverButton* standard = MakeButton(StandardSoundText(), kStandardSoundId, QStringLiteral("选择默认声音"));
    CHoverButton* own = MakeButton(QStringLiteral("我的声音"), kOwnSoundId, QStringLiteral("设置我的声音"));
    CHoverButton* back = CHoverButton::ForDialog(QStringLiteral("返回"), 1, kReturnIconId, ReturnToMainTip());
    back->setAutoDefault(false);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("我的信息"), QStringLiteral("是否提示"), QStringLiteral("提示音")});
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        m_list->setColumnWidth(column, kColumnWidths[column]);

    auto* wordRow = new QHBoxLayout;
    wordRow->addWidget(wordLabel);
    wordRow->addWidget(m_word, 1);
    wordRow->addWidget(m_promptButton);
    wordRow->addWidget(add);
    wordRow->addWidget(deleteButton);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(standard);
    soundRow->addWidget(own);
    soundRow->addStretch(1);
    soundRow->addWidget(colour);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    bottomRow->addWidget(back);
    auto* layout = new QGridLayout(this);
    layout->addLayout(wordRow, 0, 0);
    layout->addLayout(soundRow, 1, 0);
    layout->addWidget(m_list, 2, 0);
    layout->addLayout(bottomRow, 3, 0);

    connect(m_list, &QTreeWidget::itemClicked, this, &CMyInfoDlg::Select);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CMyInfoDlg::Select);
    // Only what the user types: the word put in the box by a selection is not typing.
    connect(m_word, &QLineEdit::textEdited, this, &CMyInfoDlg::Typing);
    connect(add, &QPushButton::clicked, this, &CMyInfoDlg::Add);
    connect(deleteButton, &QPushButton::clicked, this, &CMyInfoDlg::Delete);
    connect(m_promptButton, &QAbstractButton::clicked, this, &CMyInfoDlg::TogglePrompt);
    connect(colour, &QPushButton::clicked, this, &CMyInfoDlg::ChooseColour);
    connect(own, &QPushButton::clicked, this, &CMyInfoDlg::ChooseOwnSound);
    connect(standard, &QPushButton::clicked, this, &CMyInfoDlg::ChooseStandardSound);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    SetupBackground(Pic::kLatticeTile);
    SetCaptionless(Version::DialogTitle(QStringLiteral("设置我的信息")), true);
    ShowPrompt();

    const QSize templateSize = DialogUnitsSize(fontMetrics(), 297, 208);
    resize(templateSize.expandedTo(sizeHint()));
}

QString CMyInfoDlg::StandardSoundText() {
    return QStringLiteral("标准声音");
}

QByteArray CMyInfoDlg::CurrentWord() const {
    // The file cannot hold a line break inside a word.
    return AttentionWordFormat::WithoutLineBreaks(Gbk::FromUnicode(m_word->text()));
}

bool CMyInfoDlg::LoadList() {
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_rowCounter = 1;
    if (!m_file.Read()) {
        m_list->setUpdatesEnabled(true);
        ShowOpenError(this);
        reject();
        return false;
    }
    const QList<AttentionWordFormat::Entry> entries = m_file.Entries();
    for (const AttentionWordFormat::Entry& entry : entries)
        AddRow(entry.value);
    m_list->setUpdatesEnabled(true);

    const AttentionWord first = entries.isEmpty() ? AttentionWord{} : entries.first().value;
    m_prompt = first.prompt;
    m_sound = first.soundPath;
    ShowPrompt();
    m_word->setText(Gbk::ToUnicode(first.word));
    return true;
}

void CMyInfoDlg::AddRow(const AttentionWord& word) {
    auto* item = new QTreeWidgetItem(
        QStringList{QString::number(m_rowCounter), Gbk::ToUnicode(word.word), PromptText(word.prompt),
                    word.soundPath.isEmpty() ? StandardSoundText() : Gbk::ToUnicode(word.soundPath)});
    for (int column = 0; column < 4; ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    m_list->addTopLevelItem(item);
    ++m_rowCounter;
}

void CMyInfoDlg::ShowPrompt() {
    if (m_prompt)
        m_promptButton->LoadBitmaps(Pic::kPromptOnUp, Pic::kPromptOnDown, Pic::kPromptOnUp, Pic::kPromptOnUp);
    else
        m_promptButton->LoadBitmaps(Pic::kPromptOffUp, Pic::kPromptOffDown, Pic::kPromptOffUp, Pic::kPromptOffUp);
    m_promptButton->SizeToContent();
}

int CMyInfoDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void CMyInfoDlg::Select() {
    const int row = SelectedRow();
    if (row < 0) {
        m_deleteButton->setEnabled(false);
        return;
    }
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    m_prompt = item->text(kPromptColumn) == PromptText(true);
    ShowPrompt();
    m_word->setText(item->text(kWordColumn));
    m_deleteButton->setEnabled(true);
}

void CMyInfoDlg::Typing() {
    m_deleteButton->setEnabled(false);
    m_prompt = true;
    ShowPrompt();
}

void CMyInfoDlg::ReportWriteFailure(const AttentionWordFile::Change& change) {
    // The change stays in the file image and goes out with the next write that succeeds; the
    // user hears of it once rather than believing it saved.
    if (change.outcome != AttentionWordFile::Outcome::WriteFailed || m_writeFailureShown)
        return;
    m_writeFailureShown = true;
    ShowOpenError(this);
}

void CMyInfoDlg::ShowChange(const AttentionWordFile::Change& change, int column, const QString& text) {
    // The row of the entry that changed, which the selection need not be.
    if (QTreeWidgetItem* item = change.entry >= 0 ? m_list->topLevelItem(int(change.entry)) : nullptr)
        item->setText(column, text);
    if (SelectedRow() < 0)
        m_deleteButton->setEnabled(false);
    ReportWriteFailure(change);
}

void CMyInfoDlg::Add() {
    const QByteArray word = CurrentWord();
    if (word.isEmpty())
        return;
    const QString question = QStringLiteral("确定要将“%1”添加到我的信息？").arg(Gbk::ToUnicode(word));
    if (MessageBox::Show(this, question, kCaption, MessageBox::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    const AttentionWord entry{word, m_prompt, m_sound};
    AddRow(entry);
    ReportWriteFailure(m_file.Append(entry));
}

void CMyInfoDlg::Delete() {
    const QByteArray word = CurrentWord();
    const QString question = QStringLiteral("确定要删除我的信息“%1”？").arg(Gbk::ToUnicode(word));
    if (MessageBox::Show(this, question, kCaption, MessageBox::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    if (m_file.RemoveWord(word).outcome == AttentionWordFile::Outcome::WriteFailed) {
        // The file keeps its old contents.
        ShowOpenError(this);
        reject();
        return;
    }
    LoadList();
}

void CMyInfoDlg::TogglePrompt() {
    const QByteArray word = CurrentWord();
    m_prompt = !m_prompt;
    ShowPrompt();
    if (word.isEmpty())
        return; // the flag waits for the next "添加"
    if (m_file.Image().isEmpty()) {
        ReportWriteFailure(m_file.Rewrite());
        m_deleteButton->setEnabled(false);
        return;
    }
    const AttentionWordFile::Change change = m_file.SetPrompt(word, m_prompt);
    if (change.outcome != AttentionWordFile::Outcome::NotFound)
        ShowChange(change, kPromptColumn, PromptText(m_prompt));
}

void CMyInfoDlg::ChooseOwnSound() {
    const auto chosen =
        Pickers::OpenFile(this, QStringLiteral("声音文件(*.wav);;所有文件(*.*)"), QStringLiteral("wav"));
    if (!chosen)
        return;
    if (chosen->right(3).compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0) {
        MessageBox::Show(this, QStringLiteral("非法的声音文件，无法使用！"), QStringLiteral("错误"),
                         MessageBox::Icon::Error);
        return;
    }
    SetSound(Gbk::FromUnicode(*chosen), *chosen);
}

void CMyInfoDlg::ChooseStandardSound() {
    SetSound({}, StandardSoundText());
}

void CMyInfoDlg::SetSound(const QByteArray& path, const QString& shown) {
    m_sound = path;
    const QByteArray word = CurrentWord();
    AttentionWordFile::Change change;
    if (!word.isEmpty())
        change = m_file.SetSound(word, path);
    ShowChange(change, kSoundColumn, shown);
}

void CMyInfoDlg::ChooseColour() {
    // The current colour is not preselected.
    if (const auto colour = Pickers::Color(this, Qt::black))
        m_colour = ToColorRef(*colour);
}
