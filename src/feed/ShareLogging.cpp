// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/ShareLogging.h"

Q_LOGGING_CATEGORY(lcShare, "pelorin.share")
