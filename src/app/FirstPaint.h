// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

// Calls then once on the window thread, right after the window's first paint has finished: the
// place for start-up work that the first sight of the window need not wait for.
void AfterFirstPaint(QWidget* window, std::function<void()> then);
