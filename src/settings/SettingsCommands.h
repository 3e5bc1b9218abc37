// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Settings.h"

#include <functional>

class CommandRouter;
class QWidget;

// The personal settings' commands: 保留时间 (the retention period, which the purge uses from the
// next start on) and 我的信息 (the attention words and their colour). Dialogs open over parent;
// wordsChanged runs once the word dialog has closed, however it ended. The settings outlive the
// bindings.
void BindSettingsCommands(CommandRouter& router, Settings& settings, QWidget* parent,
                          std::function<void()> wordsChanged);
