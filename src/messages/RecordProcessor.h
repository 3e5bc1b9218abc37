// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"

#include <QByteArray>
#include <QString>
#include <array>

// What becomes of one record handed over by the line assembler. Pure: the caller owns the
// mailbox table, the counter and the banner text, and applies the outcome.

struct MailboxInfo {
    QByteArray name;    // GBK; empty: the mailbox is unused
    bool shown = false; // Shown (true) or Hidden (false); ignored while unused
};
using MailboxTable = std::array<MailboxInfo, kMailboxCount>; // index 0 is mailbox 1

struct RecordOutcome {
    enum class Kind {
        Ignored, // no text, or a mailbox byte outside 1-7: nothing happens
        Banner,  // bannerPiece goes at the end of the banner text; banner mode on
        Dropped, // a message for an unused mailbox: only its lamp flashes
        Counted, // a message: lamp flash, then check, store and (when shown) the panes
    };
    Kind kind = Kind::Ignored;

    QByteArray bannerPiece; // Banner: separator and text

    int mailbox = 0; // Dropped, Counted: 1-7; its lamp flashes

    // Counted:
    QByteArray newName; // not empty when this naming message named the unused mailbox (now Shown)
    QByteArray recordText;
    QByteArray maskedText;
    QByteArray labelText; // the mailbox's name
    qint64 counter = 0;   // the counter after this message: its number
    bool shown = false;

    bool Flashes() const { return kind == Kind::Dropped || kind == Kind::Counted; }
};

namespace RecordProcessor {

// record: mailbox byte, LF, text, at most 1023 bytes (a CR may end it when a later LF closed it).
// bannerEmpty tells whether the banner text is still empty (it picks the separator).
[[nodiscard]] RecordOutcome Process(QByteArrayView record, const MailboxTable& mailboxes, qint64 counter,
                                    bool bannerEmpty);

} // namespace RecordProcessor

// The status bar's message count: "信息" + the counter padded to 5 digits + "条".
QString MessageCountText(qint64 counter);
