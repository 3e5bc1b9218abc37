// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

// Every message box of the program goes through here, so tests can answer them without a
// human. Setting PELORIN_MESSAGEBOX=stderr in the environment prints each message to standard
// error and takes its first button instead of showing it (used by the end-to-end tests).
class MessageBox {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    struct Request {
        QString text;
        QString caption;
        Icon icon = Icon::None;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    };
    using Answerer = std::function<QMessageBox::StandardButton(const Request&)>;

    static QMessageBox::StandardButton Show(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Tests: every request is recorded; with an answerer set, no box is shown.
    static void SetAnswererForTesting(Answerer answerer);
    static const QList<Request>& History();
    static void ClearHistory();
};
