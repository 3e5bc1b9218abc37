#pragma once

#include <QTextEdit>

class QMenu;

// A text pane with the usual edit commands on its right-click menu.
class CMenuRichEdit : public QTextEdit {
    Q_OBJECT
public:
    enum Command { kUndo = 201, kCut = 202, kCopy = 203, kPaste = 204, kClearSelection = 205, kSelectAll = 206 };

    explicit CMenuRichEdit(QWidget* parent = nullptr);

    // The menu as it stands for the current selection, clipboard and undo state; the caller
    // owns it.
    QMenu* CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
