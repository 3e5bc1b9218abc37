// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The sharing room's diagnostics ("pelorin.share").
Q_DECLARE_LOGGING_CATEGORY(lcShare)
