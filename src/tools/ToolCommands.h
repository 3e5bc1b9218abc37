#pragma once

class CommandRouter;
class QWidget;

// The reference tools of the "常用工具" and "帮助" menus: the mileage table, the calculator, the
// note file and the help pages. Dialogs open over parent.
void BindToolCommands(CommandRouter& router, QWidget* parent);
