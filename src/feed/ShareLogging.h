// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The feed's diagnostics ("pelorin.share").
Q_DECLARE_LOGGING_CATEGORY(lcShare)
