// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CommandRouter;
class QWidget;

// The reference tools of the "常用工具" and "帮助" menus and the detail search: the mileage table,
// the calculator, the note file, the help pages and the detail-search program. Dialogs open over
// parent.
void BindToolCommands(CommandRouter& router, QWidget* parent);
