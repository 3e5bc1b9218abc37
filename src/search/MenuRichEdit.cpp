#include "search/MenuRichEdit.h"

#include <QContextMenuEvent>
#include <QMenu>

CMenuRichEdit::CMenuRichEdit(QWidget* parent) : QTextEdit(parent) {}

QMenu* CMenuRichEdit::CreateContextMenu() {
    auto* menu = new QMenu(this);
    const bool selected = textCursor().hasSelection();
    const auto add = [&](Command id, const QString& text, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QStringLiteral("command%1").arg(int(id)));
        action->setEnabled(enabled);
    };
    add(kUndo, QStringLiteral("撤销(&U)"), document()->isUndoAvailable(), &QTextEdit::undo);
    menu->addSeparator();
    add(kCut, QStringLiteral("剪切(&C)"), selected, &QTextEdit::cut);
    add(kCopy, QStringLiteral("拷贝(&O)"), selected, &QTextEdit::copy);
    add(kPaste, QStringLiteral("粘贴(&P)"), canPaste(), &QTextEdit::paste);
    menu->addSeparator();
    add(kClearSelection, QStringLiteral("清除选择(&L)"), selected, [this] { textCursor().removeSelectedText(); });
    add(kSelectAll, QStringLiteral("选择所有(&A)"), true, &QTextEdit::selectAll);
    return menu;
}

void CMenuRichEdit::contextMenuEvent(QContextMenuEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QMenu* menu = CreateContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}
