// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/MessageBox.h"

#include <QString>

class QWidget;

// The text of the label standing left of a control in its grid layout.
QString LabelOf(QWidget* control);

// What a test of the program's windows sets up first: the pictures loaded, no start-up picture, and
// every message box answered by `answerer` (OK when none is given) instead of waiting for a person.
void PrepareProgramForTests(MessageBox::Answerer answerer = {});
