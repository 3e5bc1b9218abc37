// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <cstdio>

namespace {
MessageBox::Answerer& CurrentAnswerer() {
    static MessageBox::Answerer answerer;
    return answerer;
}

QList<MessageBox::Request>& Requests() {
    static QList<MessageBox::Request> requests;
    return requests;
}

QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons) {
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::Ok;
}

const QList<std::pair<QMessageBox::StandardButton, QString>>& ButtonTexts() {
    static const QList<std::pair<QMessageBox::StandardButton, QString>> texts = {
        {QMessageBox::Ok, QStringLiteral("确定")},        {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是(&Y)")},     {QMessageBox::No, QStringLiteral("否(&N)")},
        {QMessageBox::Retry, QStringLiteral("重试(&R)")}, {QMessageBox::Ignore, QStringLiteral("忽略(&I)")},
    };
    return texts;
}

QMessageBox::Icon ToQt(MessageBox::Icon icon) {
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBox::Icon::Error:
        return QMessageBox::Critical;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QMessageBox::StandardButton MessageBox::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                                             QMessageBox::StandardButtons buttons) {
    const Request request{text, caption, icon, buttons};
    Requests().append(request);
    if (CurrentAnswerer())
        return CurrentAnswerer()(request);
    if (qEnvironmentVariable("PELORIN_MESSAGEBOX") == QLatin1String("stderr")) {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return FirstButton(buttons);
    }
    QMessageBox box(ToQt(icon), caption, text, buttons, owner);
    // The buttons speak the program's language, as the texts that name them do.
    for (const auto& [button, label] : ButtonTexts()) {
        if (QAbstractButton* shown = box.button(button))
            shown->setText(label);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::SetAnswererForTesting(Answerer answerer) {
    CurrentAnswerer() = std::move(answerer);
}

const QList<MessageBox::Request>& MessageBox::History() {
    return Requests();
}

void MessageBox::ClearHistory() {
    Requests().clear();
}
