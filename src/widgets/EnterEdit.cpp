#include "widgets/EnterEdit.h"

#include "widgets/TabOrder.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <cmath>

CEnterEdit::CEnterEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A small margin keeps the one line level with the text of neighbouring line edits.
    document()->setDocumentMargin(2);
}

QSize CEnterEdit::sizeHint() const {
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    const int height = fontMetrics().lineSpacing() + 2 * margin + 2 * frameWidth();
    return {fontMetrics().averageCharWidth() * 16, height};
}

QSize CEnterEdit::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 2, sizeHint().height()};
}

void CEnterEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        FocusNextTabStop(this);
    QPlainTextEdit::keyPressEvent(event);
}
