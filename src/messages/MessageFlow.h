// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Settings.h"
#include "messages/AcceptedMessage.h"
#include "messages/AttentionTable.h"

#include <QByteArray>
#include <QObject>
#include <optional>

class MessageStore;

// The one place where a record becomes a message, whatever its source: the record processing,
// the attention check, storing, the message counter and the banner text. Every consumer (panes,
// mailbox panel, sound, tray notice, feed publisher) connects to its signals; none reaches back.
//
// For a counted message the order is: MailboxNamed (a naming message), MailboxFlashed, the
// message stored, MessageAccepted, CounterChanged. A dropped message only flashes its lamp; a
// banner piece only grows the banner text.
class MessageFlow : public QObject {
    Q_OBJECT
public:
    // The mailboxes' settings (names and shown states, which naming messages change) and the
    // store outlive the flow.
    MessageFlow(std::array<MailboxSettings, kMailboxCount>& mailboxes, MessageStore& store, QObject* parent = nullptr);

    // The attention words this desk checks messages against.
    AttentionTable& Attention() { return m_attention; }

    qint64 Counter() const { return m_counter; }
    // Takes over the counter (start-up, today's messages reloaded); no signal.
    void SetCounter(qint64 counter) { m_counter = counter; }

    const QByteArray& BannerText() const { return m_bannerText; }
    bool BannerMode() const { return m_bannerMode; }
    void ResetBanner();

    // A record from the receiver: mailbox byte, LF, text (as the line assembly hands it on).
    void ProcessRecord(const QByteArray& record);

    // A record numbered, labelled and timed on another desk: the plain bytes of one record as
    // data.dat holds them (LF to closing CR). It is stored as it is, but for the attention flag,
    // which this desk's words decide; the counter takes its number. label, when the record's
    // body starts with it, is where the label ends (a label longer than the padded width is
    // otherwise known only by this desk's name of the mailbox). A mailbox unused here takes the
    // label as its name, as a naming message would. False: not one sound record (nothing
    // happens).
    bool AcceptStoredRecord(QByteArrayView record, QByteArrayView label = {});

    // The message one plain record holds, read as AcceptStoredRecord() reads it but with the
    // record's own attention flag; nothing changes here. Nothing when it is not one sound record.
    std::optional<AcceptedMessage> MessageOf(QByteArrayView record, QByteArrayView label = {}) const;

Q_SIGNALS:
    // A message for the mailbox arrived: its lamp flashes.
    void MailboxFlashed(int mailbox);
    // The unused mailbox has just been named (and is shown now).
    void MailboxNamed(int mailbox);
    // One signal per accepted (counted and stored) message.
    void MessageAccepted(const AcceptedMessage& message);
    void CounterChanged(qint64 counter);

private:
    MailboxSettings& Mailbox(int k) { return m_mailboxes[size_t(k - 1)]; }
    const MailboxSettings& Mailbox(int k) const { return m_mailboxes[size_t(k - 1)]; }
    void CheckAttention(AcceptedMessage& message) const;
    void Accept(AcceptedMessage& message, QByteArray storedRecord);

    std::array<MailboxSettings, kMailboxCount>& m_mailboxes;
    MessageStore& m_store;
    AttentionTable m_attention;
    qint64 m_counter = 0;
    QByteArray m_bannerText;
    bool m_bannerMode = false;
};
