#include "widgets/MessageBox.h"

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
