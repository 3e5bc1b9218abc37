// SPDX-License-Identifier: GPL-3.0-or-later
#include "share/ShareLogging.h"

Q_LOGGING_CATEGORY(lcShare, "pelorin.share")
