// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "app/LaunchOptions.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

QString LabelOf(QWidget* control) {
    auto* grid = qobject_cast<QGridLayout*>(control->parentWidget()->layout());
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(control), &row, &column, &rowSpan, &columnSpan);
    auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, column - 1)->widget());
    return label ? label->text() : QString();
}

void PrepareProgramForTests(MessageBox::Answerer answerer) {
    Pictures::InitResources();
    LaunchOptions::Current().noSplash = true;
    if (!answerer)
        answerer = [](const MessageBox::Request&) { return QMessageBox::Ok; };
    MessageBox::SetAnswererForTesting(std::move(answerer));
}

std::shared_ptr<bool> WhenDialogActive(std::function<void(QDialog&)> script) {
    constexpr int kPollMs = 10;
    constexpr int kPolls = 1000;
    auto ran = std::make_shared<bool>(false);
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool arrived = dialog && dialog != before && dialog->isActiveWindow();
        if (!arrived && ++*polls < kPolls)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog || dialog == before)
            return;
        const QPointer<QDialog> guard(dialog);
        const QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        if (arrived) {
            *ran = true;
            script(*dialog);
        }
        if (guard && guard->isVisible())
            guard->reject();
        // The window manager makes the owner active again when a dialog closes; the offscreen
        // platform leaves no window active.
        if (owner && owner->isVisible() && !QGuiApplication::focusWindow()) {
            owner->activateWindow();
            if (!QTest::qWaitForWindowActive(owner))
                qWarning("the owner window did not become active again");
        }
    });
    timer->start(kPollMs);
    return ran;
}

QWidget* FocusWidget() {
    return QApplication::focusWidget();
}

QString FocusName() {
    QWidget* focus = FocusWidget();
    if (!focus)
        return {};
    if (auto* combo = qobject_cast<QComboBox*>(focus->parentWidget());
        combo && static_cast<QWidget*>(combo->lineEdit()) == focus)
        return combo->objectName();
    return focus->objectName();
}

// Without a widget named, QTest delivers a key where the window system would: to the open popup,
// else the focus widget, else the active window.
void PressKey(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
}

void TypeText(const QString& text) {
    for (const QChar c : text) {
        // QTest names a key only for ASCII; other characters come as text, as an input method
        // hands them over.
        if (c.unicode() < 0x80)
            QTest::keyClick(static_cast<QWidget*>(nullptr), char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, static_cast<QWidget*>(nullptr), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
}
