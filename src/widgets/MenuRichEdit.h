// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/EditMenu.h"

#include <QTextEdit>

class QMenu;

// A text pane with the usual edit commands on its right-click menu.
class CMenuRichEdit : public QTextEdit {
    Q_OBJECT
public:
    enum Command {
        kUndo = EditMenu::kUndo,
        kCut = EditMenu::kCut,
        kCopy = EditMenu::kCopy,
        kPaste = EditMenu::kPaste,
        kClearSelection = EditMenu::kClearSelection,
        kSelectAll = EditMenu::kSelectAll
    };

    explicit CMenuRichEdit(QWidget* parent = nullptr);

    // The menu as it stands for the current selection, clipboard and undo state; the caller
    // owns it.
    QMenu* CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
