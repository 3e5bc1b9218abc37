// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/TimeRange.h"
#include "store/MessageStoreFormat.h"
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <vector>

// The conditions of one query over the message store, as the query bar's controls give them
// (GBK bytes).
struct QueryConditions {
    int mailbox = 0;       // 1-7, anything else: every mailbox
    QByteArray characters; // empty: no condition
    QByteArray day;        // empty: no condition; only its first two bytes are compared

    // The mailbox choice's text as a decimal number: "所有" gives 0.
    static int MailboxChoice(QByteArrayView text);
};

// The stored messages that pass every given condition, newest first, and the result texts made
// from them. The search runs once over the stored (negated) bytes; the texts are formatted only
// when asked for, entry by entry, so a result of every stored message costs no more memory than
// the list of where its records lie.
//
// A message passes the characters condition when they occur byte for byte (a match may begin on
// the second byte of a double-byte character) from the ninth byte of its label up to its time
// stamp, and the day condition when the day of its time stamp equals the first two bytes of the
// day text (so a one-character day matches nothing).
class MessageQuery {
public:
    enum class Text { Plain, Masked };

    // Keeps a reference to stored (no copy), see Compacted().
    // Only messages stored within range, when one is given.
    static MessageQuery Run(const QByteArray& stored, const QueryConditions& conditions, const TimeRange& range = {});

    // Only the number of messages that Run would find, nothing kept.
    static qsizetype CountOnly(QByteArrayView stored, const QueryConditions& conditions, const TimeRange& range = {});

    // Calls found for every sound record of the stored bytes whose mailbox is in mailboxes (bit
    // k-1 for mailbox k) and whose search region (from the ninth byte of its label up to its time
    // stamp) holds storedNeedle (as stored; empty: every record), in order. Only the records an
    // occurrence of the needle falls in are parsed, each stretch of bytes looked through once.
    static void ForEachRecordHolding(QByteArrayView stored, QByteArrayView storedNeedle, quint8 mailboxes,
                                     const std::function<void(const MessageStoreFormat::RecordSpan&)>& found);

    // The same for the records that also pass the query bar's day condition (day as the user
    // typed it: its first two bytes against the day of the month; a one-character day matches
    // nothing; empty: no condition) and lie within range.
    static void ForEachRecordPassing(QByteArrayView stored, QByteArrayView storedNeedle, quint8 mailboxes,
                                     QByteArrayView day, const TimeRange& range,
                                     const std::function<void(const MessageStoreFormat::RecordSpan&)>& found);

    // A copy that holds only the matching records' bytes, so that the store's own image can
    // change (and need not be copied) while the results are shown.
    MessageQuery Compacted() const;

    qsizetype Count() const { return qsizetype(m_records.size()); }

    // "共搜索到%ld条信息。\r\n" with the count.
    QByteArray CountLine() const { return CountLine(Count()); }
    static QByteArray CountLine(qsizetype count);
    // Result i: the counter digits, two spaces, label and text, a space, the time as
    // 2004年03月15日08:30:05, CR LF CR LF. The masked one has the phone numbers of label and
    // text masked.
    QByteArray Entry(qsizetype index, Text kind) const;
    // The same for the record at begin (its LF), numberEnd and end (its CRs) in stored bytes.
    static QByteArray Entry(QByteArrayView stored, qsizetype begin, qsizetype numberEnd, qsizetype end, Text kind);
    // The count line and every entry, handed to sink in pieces of about chunkBytes.
    void WriteText(Text kind, const std::function<void(QByteArrayView)>& sink, qsizetype chunkBytes = 1 << 20) const;
    // The count line and every entry in one text.
    QByteArray FullText(Text kind) const;

private:
    struct Record {
        qsizetype begin = 0;     // its LF
        qsizetype numberEnd = 0; // the CR after the counter
        qsizetype end = 0;       // its closing CR
    };

    QByteArray m_stored;
    std::vector<Record> m_records;
};
