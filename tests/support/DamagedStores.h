// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/NegatedFile.h"

#include <QByteArray>
#include <QList>

// Stores whose records hold a start byte (LF and a mailbox byte) inside their text, which only
// damage or a forged record can put there, for the query bar, the detail search and
// pelorin-search alike. Each names the characters searched for, the one mailbox asked for (0:
// every mailbox) and the texts of the rows a walk over the records finds, in order.
namespace DamagedStores {

struct Case {
    const char* name;
    QByteArray stored;
    QByteArray characters;
    int mailbox;
    QList<QByteArray> rows; // a piece of each row's text
};

inline QList<Case> Cases() {
    // A record of mailbox 1 whose text ends in a start byte of mailbox 2 and a matched flag: with
    // its time digits and closing CR that start byte reads as a record's front, whose body runs on
    // into the junk behind the record.
    const QByteArray inner = "\n\x01"
                             "0"
                             "0001\rlabel    outer ab\n\x02"
                             "0"
                             "20040305083005\r";
    const QByteArray junk = "tail ab 20040305083005\r";
    // A record whose text holds a start byte that begins nothing, before the characters.
    const QByteArray behind = "\n\x01"
                              "0"
                              "0002\rlabel    \n\x02q xyz20040305083005\r";
    return {
        {"inner start of a mailbox not asked for", NegatedFile::Negate(inner + junk), "ab", 2, {}},
        {"inner start, every mailbox", NegatedFile::Negate(inner + junk), "ab", 0, {"outer ab"}},
        {"characters behind an inner start byte", NegatedFile::Negate(behind), "xyz", 1, {"q xyz"}},
    };
}

} // namespace DamagedStores
