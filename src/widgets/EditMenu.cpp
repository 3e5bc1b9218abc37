// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/EditMenu.h"

#include <QMenu>
#include <memory>

namespace EditMenu {

QMenu* Create(QWidget* owner, const Items& items) {
    auto* menu = new QMenu(owner);
    const auto add = [menu](Command id, const QString& text, const Item& item) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("command%1").arg(int(id)));
        action->setEnabled(item.enabled);
        if (item.run)
            QObject::connect(action, &QAction::triggered, menu, item.run);
    };
    add(kUndo, QStringLiteral("撤销(&U)"), items.undo);
    menu->addSeparator();
    add(kCut, QStringLiteral("剪切(&C)"), items.cut);
    add(kCopy, QStringLiteral("拷贝(&O)"), items.copy);
    add(kPaste, QStringLiteral("粘贴(&P)"), items.paste);
    menu->addSeparator();
    add(kClearSelection, QStringLiteral("清除选择(&L)"), items.clearSelection);
    add(kSelectAll, QStringLiteral("选择所有(&A)"), items.selectAll);
    return menu;
}

void Exec(QWidget* owner, QMenu* menu, QPoint globalPos) {
    owner->setFocus(Qt::MouseFocusReason);
    const std::unique_ptr<QMenu> owned(menu);
    owned->exec(globalPos);
}

} // namespace EditMenu
