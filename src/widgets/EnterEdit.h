#pragma once

#include <QPlainTextEdit>

// A one-line-high, multi-line edit that takes Enter as the "next field" key: Enter moves the focus
// to the next control of its dialog and still reaches the edit, which therefore also gets the line
// break (dialogs that store the text remove such breaks). Tab moves the focus as in any dialog.
class CEnterEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CEnterEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
