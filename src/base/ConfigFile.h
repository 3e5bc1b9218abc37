// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Settings.h"

#include <QString>

// config.ini: CR LF terminated lines; free-length title and mailbox names, then fixed-length
// raw fields (127 bytes). Despite the name it is not an INI file.
namespace ConfigFile {

enum class LoadResult { Ok, CannotOpen, CannotSize, NoMemory, Empty };

// Fills the settings from the file image. Lines are read at their fixed positions; a field the
// image does not hold in full keeps the value it had before.
void Parse(QByteArrayView bytes, Settings& settings);
QByteArray Serialize(const Settings& settings);

// Load clears the title, the names and the shown flags first, as the view expects.
[[nodiscard]] LoadResult Load(const QString& path, Settings& settings);
[[nodiscard]] bool Save(const QString& path, const Settings& settings, QString* error = nullptr);

// The user's message for a failed load, empty for Ok.
QString Message(LoadResult result);

} // namespace ConfigFile
