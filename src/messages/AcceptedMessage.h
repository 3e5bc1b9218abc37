// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messages/AttentionTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <optional>

// One message the message flow has accepted: processed, checked against the attention words and
// stored. Everything a consumer (panes, mailbox panel, sound, tray notice, feed publisher) needs,
// so none of them has to reach back into the flow.
struct AcceptedMessage {
    int mailbox = 0;       // 1-7
    qint64 number = 0;     // the message counter after this message
    QByteArray label;      // GBK: the mailbox's name
    QByteArray text;       // GBK: the record text, line breaks removed
    QByteArray maskedText; // GBK: the same with phone numbers masked
    QDateTime time;        // local time stamped in the stored record
    bool attention = false;
    std::optional<AttentionWord> alert; // the prompting attention word found: its prompt sounds
    bool shown = false;                 // the mailbox is shown (its panes take the message)
    QByteArray record;                  // the plain (not negated) record exactly as data.dat holds it, LF to closing CR
};
Q_DECLARE_METATYPE(AcceptedMessage)
