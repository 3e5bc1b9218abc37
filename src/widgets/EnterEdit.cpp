// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/EnterEdit.h"

#include "widgets/TabOrder.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <cmath>

namespace {
// Moves the focus on when the key is Enter (either of the two keys); says whether it did.
bool FocusNextOnEnter(QWidget* edit, const QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    FocusNextTabStop(edit);
    return true;
}
} // namespace

CEnterEdit::CEnterEdit(QWidget* parent) : QLineEdit(parent) {}

void CEnterEdit::keyPressEvent(QKeyEvent* event) {
    // Taken here: a line edit would pass Enter on to the dialog, whose default button would fire.
    if (FocusNextOnEnter(this, event))
        return;
    QLineEdit::keyPressEvent(event);
}

CEnterTextEdit::CEnterTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A small margin keeps the one line level with the text of neighbouring line edits.
    document()->setDocumentMargin(2);
}

QSize CEnterTextEdit::sizeHint() const {
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    const int height = fontMetrics().lineSpacing() + 2 * margin + 2 * frameWidth();
    return {fontMetrics().averageCharWidth() * 16, height};
}

QSize CEnterTextEdit::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 2, sizeHint().height()};
}

void CEnterTextEdit::keyPressEvent(QKeyEvent* event) {
    FocusNextOnEnter(this, event);
    QPlainTextEdit::keyPressEvent(event);
}
