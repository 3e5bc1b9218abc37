// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// Cuts the receiver's byte stream into records. A record on the wire is a mailbox byte 0x01 to
// 0x07, LF, the GBK text and CR (often followed by a LF, which is ignored). A handed-over record
// holds the mailbox byte, the LF and the text; the closing CR is not part of it.
//
// Only a mailbox byte followed by LF starts a record; any other LF is a line break inside the
// text and is handed over with it. A record ends at its CR, or, when its CR never came, where the
// next record starts, so a damaged record cannot swallow the one after it.
//
// The result never depends on how reads cut the stream: a record may be split at any byte, also
// between its mailbox byte and its LF, and every record of a read is handed over. Bytes outside a
// record are skipped.
class LineAssembler {
public:
    // The record processor may write one byte past the end of a record in its 1024-byte buffer.
    static constexpr qsizetype kMaxRecordLength = 1023;

    // Takes the next bytes of the stream; returns the records they complete, in order. A record
    // longer than kMaxRecordLength is handed over cut to that length.
    [[nodiscard]] QList<QByteArray> Feed(QByteArrayView bytes);

    // True while a record has started and has not ended yet.
    bool HasOpenRecord() const { return m_open; }

private:
    void Close(qsizetype length);

    QByteArray m_record;    // the open record, at most kMaxRecordLength + 1 bytes kept
    qsizetype m_length = 0; // bytes of the open record so far, also those not kept
    bool m_open = false;
    char m_previous = 0; // the byte before the current one
    QList<QByteArray> m_done;
};
