// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TabOrder.h"

#include <QDialog>
#include <QWidget>

namespace {
// Walks up from the parent and stops at the first QDialog or window. A widget with no parent falls
// back to its own window, which is itself.
QWidget* DialogOf(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QDialog*>(w) || w->isWindow())
            return w;
    }
    return widget->window();
}

bool IsTabStop(const QWidget* w, const QWidget* scope) {
    // A tab stop takes Tab focus, has no focus proxy, is enabled, and is visible within the scope
    // even while the scope itself is hidden.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(scope);
}
} // namespace

void FocusNextTabStop(QWidget* from) {
    QWidget* scope = DialogOf(from);
    // The focus chain is circular, so the loop ends after one lap, when it comes back to from.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w != scope && scope->isAncestorOf(w) && IsTabStop(w, scope)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    scope->setFocus(Qt::TabFocusReason);
}
