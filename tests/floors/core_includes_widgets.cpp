// SPDX-License-Identifier: GPL-3.0-or-later
// A core room reaching for a widget: must not compile.
#include "widgets/HoverButton.h"
