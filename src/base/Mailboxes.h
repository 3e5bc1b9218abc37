// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The receiver addresses messages to seven mailboxes, numbered 1-7 on the wire.
inline constexpr int kMailboxCount = 7;

// A set of mailboxes as bits: bit k-1 for mailbox k.
inline constexpr unsigned char kEveryMailbox = (1u << kMailboxCount) - 1;
constexpr unsigned char MailboxBit(int mailbox) {
    return static_cast<unsigned char>(1u << (mailbox - 1));
}
