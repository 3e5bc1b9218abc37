// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MenuRichEdit.h"

#include <QContextMenuEvent>
#include <QMenu>

CMenuRichEdit::CMenuRichEdit(QWidget* parent) : QTextEdit(parent) {}

QMenu* CMenuRichEdit::CreateContextMenu() {
    const bool selected = textCursor().hasSelection();
    return EditMenu::Create(this, {
                                      .undo = {document()->isUndoAvailable(), [this] { undo(); }},
                                      .cut = {selected, [this] { cut(); }},
                                      .copy = {selected, [this] { copy(); }},
                                      .paste = {canPaste(), [this] { paste(); }},
                                      .clearSelection = {selected, [this] { textCursor().removeSelectedText(); }},
                                      .selectAll = {true, [this] { selectAll(); }},
                                  });
}

void CMenuRichEdit::contextMenuEvent(QContextMenuEvent* event) {
    EditMenu::Exec(this, CreateContextMenu(), event->globalPos());
}
