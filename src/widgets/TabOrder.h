// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Gives the keyboard focus to the next control after `from` that the Tab key would reach inside
// its dialog (the nearest QDialog around it, else its window), wrapping round; to the dialog
// itself when there is no such control. `from` need not have the focus.
void FocusNextTabStop(QWidget* from);
