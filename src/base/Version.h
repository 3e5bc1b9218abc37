// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Version {

// The version as the program's texts show it: the major and minor parts of PELORIN_VERSION.
inline QString Short() {
    return QStringLiteral(PELORIN_VERSION).section(QLatin1Char('.'), 0, 1);
}

// The title of the program's own dialogs: Pelorin软件, the version, －[name].
inline QString DialogTitle(const QString& name) {
    return QStringLiteral("Pelorin软件") + Short() + QStringLiteral("－[") + name + QLatin1Char(']');
}

} // namespace Version
