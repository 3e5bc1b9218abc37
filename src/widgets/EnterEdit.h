// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

// The one-line edit of the program's dialogs, with Enter as the "next field" key: Enter moves the
// focus to the next control of its dialog, like Tab, and neither inserts anything nor presses the
// dialog's default button.
class CEnterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CEnterEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The multi-line form, one line high: Enter moves the focus to the next control of its dialog and
// still reaches the edit, which therefore also gets the line break (dialogs that store the text
// remove such breaks). Tab moves the focus as in any dialog.
class CEnterTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CEnterTextEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
