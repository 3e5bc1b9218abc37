// SPDX-License-Identifier: GPL-3.0-or-later
// The message flow using the store below it: compiles, so the failing cases fail for the
// reason they are meant to.
#include "store/MessageStore.h"
