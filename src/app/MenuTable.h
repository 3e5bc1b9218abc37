// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The menu, toolbar and string table of the main frame, as data.
namespace MenuTable {

struct Item {
    int id = 0; // 0: separator
    QString text;
    QKeySequence shortcut;
    bool checkable = false;
};

struct Popup {
    QString title;
    QList<Item> items;
};

const QList<Popup>& Menu();

// Toolbar slots: the command ID (0 for a separator) and the label under the picture.
struct ToolbarSlot {
    int id = 0;
    QString label;
};
const QList<ToolbarSlot>& Toolbar();

// The string table: status-bar prompt and tooltip of a command (empty when it has none).
struct Prompt {
    QString statusTip;
    QString toolTip;
};
Prompt PromptFor(int id);

inline const QString kIdleText = QStringLiteral("等待指令...");
inline const QString kCaption = QStringLiteral("Pelorin（新）");

} // namespace MenuTable
