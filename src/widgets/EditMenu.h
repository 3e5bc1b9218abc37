// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

// The right-click edit menu of the program's text panes: undo, cut, copy, paste, clear the
// selection and select all, each action named after its command id.
namespace EditMenu {

enum Command { kUndo = 201, kCut = 202, kCopy = 203, kPaste = 204, kClearSelection = 205, kSelectAll = 206 };

struct Item {
    bool enabled = false;
    std::function<void()> run;
};

struct Items {
    Item undo, cut, copy, paste, clearSelection, selectAll;
};

// The menu for these items; the caller owns it.
QMenu* Create(QWidget* owner, const Items& items);

// Takes the focus for the owner, then runs its menu at the given screen position.
void Exec(QWidget* owner, QMenu* menu, QPoint globalPos);

} // namespace EditMenu
