// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The receiver addresses messages to seven mailboxes, numbered 1-7 on the wire.
inline constexpr int kMailboxCount = 7;
