// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "app/LaunchOptions.h"
#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QLabel>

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
