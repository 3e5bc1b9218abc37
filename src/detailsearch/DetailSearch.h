// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Mailboxes.h"
#include "search/TimeRange.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <memory>
#include <vector>

// The conditions of the detail search. Texts are GBK bytes.
struct DetailConditions {
    static constexpr quint8 kAllMailboxes = kEveryMailbox;

    quint8 mailboxes = kAllMailboxes; // bit k-1 for mailbox k
    QList<QByteArray> strings;        // empty ones are left out
    bool allStrings = true;           // every string must occur; false: any one of them
    // False: the query bar's rule, byte for byte, so a match may start on the second byte of a
    // double-byte character. True: a match starts and ends on character boundaries.
    bool wholeCharacters = false;
    QByteArray day; // the query bar's day of the month; empty: no condition
    TimeRange range;
    bool attentionOnly = false;
    QList<QByteArray> attentionWords; // as attentionword.dat holds them
    bool phoneNumbersOnly = false;

    static quint8 MailboxBit(int mailbox) { return ::MailboxBit(mailbox); }
};

// One message found: where its record lies in the stored bytes, and the two facts the search
// learnt on the way. Everything else (number, time, label) is read from the record when a row is
// shown, sorted or written, so a result of every stored message stays as small as the query
// bar's.
struct DetailRow {
    qsizetype begin = 0;   // its LF
    qsizetype end = 0;     // its closing CR
    quint8 numberSize = 0; // from its LF to the CR after the counter
    quint8 mailbox = 0;
    bool attention = false;

    qsizetype NumberEnd() const { return begin + numberSize; }
};

// The messages of the store that pass every condition, newest first. Holds the stored image
// (shared, not copied) and the places of the matching records.
//
// Strings are looked for where the query bar looks: from the ninth byte of the label up to the
// time stamp. A message is an attention message when it was marked so on arrival or when one of
// the attention words occurs there now. Phone numbers are present when the masking rule would
// hide something in the label or text.
class DetailSearch {
public:
    static DetailSearch Run(const QByteArray& stored, const DetailConditions& conditions);

    const QByteArray& Stored() const { return m_stored; }
    // Shared by every copy of the search: handing a result to a worker copies no rows.
    const std::vector<DetailRow>& Rows() const {
        static const std::vector<DetailRow> none;
        return m_rows ? *m_rows : none;
    }
    qsizetype Count() const { return qsizetype(Rows().size()); }

    // Plain fields of a row.
    static QByteArray Number(const QByteArray& stored, const DetailRow& row);
    // The counter and the time stamp (TimeRange) as numbers.
    static qint64 NumberValue(QByteArrayView stored, const DetailRow& row);
    static qint64 Stamp(QByteArrayView stored, const DetailRow& row);
    qint64 NumberOf(const DetailRow& row) const { return NumberValue(m_stored, row); }
    qint64 StampOf(const DetailRow& row) const { return Stamp(m_stored, row); }
    static QByteArray Body(const QByteArray& stored, const DetailRow& row); // label and text
    // The body split into the label and the text. The store keeps no border between them: the label
    // is its first nine bytes, or the mailbox's current label when that is longer and begins the
    // body. The label comes without its padding.
    struct Parts {
        QByteArray label, text;
    };
    static Parts Split(QByteArrayView body, QByteArrayView currentLabel);
    // The same in place: the body's bytes as stored (MessageStoreFormat::LabelEnd tells where
    // its label ends).
    static QByteArrayView StoredBody(QByteArrayView stored, const DetailRow& row);

    // Gives each mailbox that labels leaves empty the label of its newest stored message, with its
    // padding and a character cut at the label's ninth byte left out. The program writes the
    // mailboxes' names to config.ini only when it ends; every record carries the label it arrived
    // under.
    void FillMissingLabels(std::array<QByteArray, kMailboxCount>& labels) const;

    // Whether the text holds needle wholly between offsets from and to; on character boundaries
    // when whole is set (a GBK lead byte 0x81-0xFE and the byte after it form one character,
    // counted from characterStart).
    static bool Contains(QByteArrayView text, qsizetype characterStart, qsizetype from, QByteArrayView needle,
                         bool whole);

private:
    QByteArray m_stored;
    std::shared_ptr<const std::vector<DetailRow>> m_rows;
};

// The ISO 8601 local time of a stamp: 2004-03-15T08:30:05.
QString IsoTime(qint64 stamp);
// The same appended to out.
void AppendIsoTime(QByteArray& out, qint64 stamp);

// What the detail search reads beside the store, read only: a missing or unreadable file gives
// nothing, and nothing is created.
namespace DetailFiles {
// The mailboxes' labels (their names in config.ini).
std::array<QByteArray, kMailboxCount> Labels();
// The same, where config.ini names a mailbox not, with the label of its newest message in the
// store that search searched.
std::array<QByteArray, kMailboxCount> Labels(const DetailSearch& search);
// The words of attentionword.dat.
QList<QByteArray> AttentionWords();
} // namespace DetailFiles
