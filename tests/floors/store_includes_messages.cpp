// SPDX-License-Identifier: GPL-3.0-or-later
// The store reaching up to the message flow above it: must not compile.
#include "messages/MessageFlow.h"
