// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AtomicFile.h"
#include "search/MessageQuery.h"
#include "widgets/TileBkDialog.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class CHoverButton;
class CMessagePane;
class CSearchingDlg;
class QComboBox;
class QLineEdit;

// The query bar docked at the bottom of the main window: pick a mailbox, optionally characters
// and a day, press "开始查询", and every stored message that passes is listed, newest first, under
// a count line, once as stored (pane 1022) and once with its phone numbers masked (pane 1023);
// "隐藏"/"显示" switches between the two. It keeps the searched strings in fword.dat and the
// result font in fcfg.ini.
//
// The query runs on a worker thread over the store's image while the searching notice is shown,
// so the window keeps painting however large the store is.
class CQueryBarDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 134;
    static constexpr int kMailboxId = 1005;
    static constexpr int kCharactersId = 1018;
    static constexpr int kDayId = 1024;
    static constexpr int kQueryId = 1019;
    static constexpr int kSwitchId = 1021;
    static constexpr int kFontId = 1020;
    static constexpr int kPlainPaneId = 1022;
    static constexpr int kMaskedPaneId = 1023;
    // The panes start this far below the top; the controls stand above them.
    static constexpr int kPaneTop = 23;

    // The store's image (its stored bytes, valid while the result lives), or nothing when it
    // cannot be read.
    using StoreImage = std::function<AtomicFile::ReadResult()>;

    // Reads the history and the font from the data directory. Until SetStoreImage() the query
    // reads data.dat and its journal.
    explicit CQueryBarDlg(QWidget* parent = nullptr);
    ~CQueryBarDlg() override;

    void SetStoreImage(StoreImage image);

    // Button 1019: starts the query; QueryFinished() when the panes hold its results.
    void Query();
    bool IsQuerying() const;
    // Button 1021.
    void SwitchPanes();
    bool PhoneNumbersShown() const { return m_phoneNumbersShown; }
    // Button 1020: the font dialog; its font goes to both panes and into fcfg.ini.
    void ChooseFont();
    // When the characters box loses the focus: a new string goes into the history.
    void RememberString();

    CMessagePane* PlainPane() const { return m_panes[0]; }
    CMessagePane* MaskedPane() const { return m_panes[1]; }

Q_SIGNALS:
    void QueryFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void LoadHistory();
    void LoadFont();
    void ApplyFont(const QFont& font);
    void ShowResults(std::shared_ptr<const MessageQuery> result);
    static AtomicFile::ReadResult ReadStoreFiles();

    QComboBox* m_mailbox;
    QComboBox* m_characters;
    QLineEdit* m_day;
    CHoverButton* m_query;
    CHoverButton* m_switch;
    CHoverButton* m_fontButton;
    QWidget* m_controls;
    CMessagePane* m_panes[2];
    bool m_phoneNumbersShown = true;
    bool m_layoutReady = false;
    QByteArray m_faceField; // the face-name field as fcfg.ini last held it
    StoreImage m_image;
    QFutureWatcher<std::shared_ptr<const MessageQuery>> m_watcher;
    QPointer<CSearchingDlg> m_notice;
};
