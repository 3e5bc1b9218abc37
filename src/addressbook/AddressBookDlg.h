// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "addressbook/AddressBook.h"
#include "widgets/TileBkDialog.h"

#include <QMap>
#include <functional>

class QTreeWidget;

// Dialog 180: the address book. It reads addresslist.dat when first shown, lists the contacts
// (all of them or those a search finds) and adds, changes and deletes them, writing the whole
// file after each change.
class CAddressBookDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 180;
    static constexpr int kListId = 1000;
    static constexpr int kAddId = 1;
    static constexpr int kChangeId = 1049;
    static constexpr int kDeleteId = 1032;
    static constexpr int kSearchId = 1003;
    static constexpr int kShowAllId = 1004;
    static constexpr int kReturnId = 2;
    static constexpr int kCornerId = 3;

    explicit CAddressBookDlg(QWidget* parent = nullptr);

    static QString FilePath();
    QTreeWidget* List() const { return m_list; }
    const AddressBook& Book() const { return m_book; }

    // The commands of the buttons.
    void Add();
    void Change();
    void Delete();
    void Search();
    void Fill(QByteArrayView filter = {});

    // Whether the program is being ended (a signal): closing then asks nothing.
    void SetQuitCheck(std::function<bool()> quitRequested) { m_quitRequested = std::move(quitRequested); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Open();
    void Save();
    bool Write();
    // The record that the first selected row shows; 0 when no row is selected.
    int SelectedRecord() const;
    void UpdateButtons();
    void ShowFileError();

    QTreeWidget* m_list = nullptr;
    QMap<int, CHoverButton*> m_buttons;
    AddressBook m_book;
    bool m_opened = false;
    bool m_readFailed = false;
    bool m_unsaved = false;           // the image holds changes the file does not
    bool m_writeFailureShown = false; // told once per opening
    std::function<bool()> m_quitRequested = [] { return false; };
};
