// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messages/AttentionTable.h"
#include "widgets/TileBkDialog.h"

class CBitmapButton;
class CEnterEdit;
class QTreeWidget;

// Dialog 157: the attention-word list ("我的信息"). Every change of the list rewrites
// attentionword.dat at once, so closing keeps everything; the attention colour chosen here goes
// back to the caller.
class CMyInfoDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 157;
    static constexpr int kReturnIconId = 154;
    static constexpr int kWordId = 1030;
    static constexpr int kAddId = 1031;
    static constexpr int kDeleteId = 1032;
    static constexpr int kPromptId = 1035;
    static constexpr int kColourId = 1036;
    static constexpr int kOwnSoundId = 1037;
    static constexpr int kStandardSoundId = 1038;
    static constexpr int kListId = 1000;

    enum Column { kNumberColumn, kWordColumn, kPromptColumn, kSoundColumn };

    explicit CMyInfoDlg(const QString& path, QWidget* parent = nullptr);

    // Fills the list from the file (a missing file is created empty). When the file cannot be
    // read the user is told, the dialog is ended and false is returned.
    bool LoadList();

    void SetAttentionColour(quint32 colour) { m_colour = colour; }
    quint32 AttentionColour() const { return m_colour; }

    // The state the next "添加" stores.
    bool CurrentPrompt() const { return m_prompt; }
    const QByteArray& CurrentSound() const { return m_sound; }

    static QString StandardSoundText();

private:
    QByteArray CurrentWord() const;
    void AddRow(const AttentionWord& word);
    void ShowPrompt();
    int SelectedRow() const;
    void ShowChange(const AttentionWordFile::Change& change, int column, const QString& text);
    void ReportWriteFailure(const AttentionWordFile::Change& change);

    void Select();
    void Typing();
    void Add();
    void Delete();
    void TogglePrompt();
    void ChooseOwnSound();
    void ChooseStandardSound();
    void SetSound(const QByteArray& path, const QString& shown);
    void ChooseColour();

    AttentionWordFile m_file;
    quint32 m_colour = 0;
    bool m_prompt = false;
    QByteArray m_sound; // GBK; empty: the standard sound
    long m_rowCounter = 1;
    bool m_writeFailureShown = false;

    CEnterEdit* m_word = nullptr;
    CBitmapButton* m_promptButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QTreeWidget* m_list = nullptr;
};
