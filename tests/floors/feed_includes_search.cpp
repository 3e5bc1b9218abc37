// SPDX-License-Identifier: GPL-3.0-or-later
// The feed reaching sideways into the query bar's room: must not compile.
#include "search/MessageQuery.h"
