// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineAssembler.h"

namespace {
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;

bool IsMailboxByte(char c) {
    return c >= 0x01 && c <= 0x07;
}
} // namespace

QList<QByteArray> LineAssembler::Feed(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c == kLf && IsMailboxByte(m_previous)) {
            // The byte before this LF was the mailbox byte of a new record; an open record ends
            // before it.
            if (m_open)
                Close(m_length - 1);
            m_record.append(m_previous).append(kLf);
            m_length = 2;
            m_open = true;
        } else if (m_open && c == kCr) {
            Close(m_length);
        } else if (m_open) {
            // A LF that starts no record is a line break inside the text; the record processing
            // removes it, so it is kept like any other text byte.
            // One byte more than fits is kept, so a mailbox byte that turns out to start the next
            // record can be taken off again without losing the last byte that fits.
            if (m_record.size() <= kMaxRecordLength)
                m_record.append(c);
            ++m_length;
        }
        m_previous = c;
    }
    return std::exchange(m_done, {});
}

void LineAssembler::Close(qsizetype length) {
    m_record.truncate(qMin(length, kMaxRecordLength));
    m_done.append(std::exchange(m_record, {}));
    m_length = 0;
    m_open = false;
}
