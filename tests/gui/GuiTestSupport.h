// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/MessageBox.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

// The text of the label standing left of a control in its grid layout.
QString LabelOf(QWidget* control);

// What a test of the program's windows sets up first: the pictures loaded, no start-up picture, and
// every message box answered by `answerer` (OK when none is given) instead of waiting for a person.
void PrepareProgramForTests(MessageBox::Answerer answerer = {});

// Runs `script` on the next dialog that becomes the active modal window, inside its own modal
// loop, as a person at the keyboard meets it; a dialog the script leaves open is cancelled, so a
// failing script never hangs the test. The flag tells whether the script ran.
std::shared_ptr<bool> WhenDialogActive(std::function<void(QDialog&)> script);

// Keys go wherever the focus is, as a user's do.
QWidget* FocusWidget();
// The name of the control that has the focus: an editable combo box for its line edit.
QString FocusName();
void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(const QString& text);
