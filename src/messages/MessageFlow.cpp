// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/MessageFlow.h"

#include "base/Clock.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "messages/RecordProcessor.h"
#include "store/MessageStore.h"
#include "store/MessageStoreFormat.h"

MessageFlow::MessageFlow(std::array<MailboxSettings, kMailboxCount>& mailboxes, MessageStore& store, QObject* parent)
    : QObject(parent), m_mailboxes(mailboxes), m_store(store) {
    setObjectName(QStringLiteral("messageFlow"));
}

void MessageFlow::ResetBanner() {
    m_bannerText.clear();
    m_bannerMode = false;
}

void MessageFlow::ProcessRecord(const QByteArray& record) {
    MailboxTable mailboxes;
    for (int k = 1; k <= kMailboxCount; ++k)
        mailboxes[size_t(k - 1)] = MailboxInfo{Mailbox(k).name, Mailbox(k).shown};
    const RecordOutcome outcome = RecordProcessor::Process(record, mailboxes, m_counter, m_bannerText.isEmpty());
    if (outcome.kind == RecordOutcome::Kind::Ignored)
        return;
    if (outcome.kind == RecordOutcome::Kind::Banner) {
        m_bannerText += outcome.bannerPiece;
        m_bannerMode = true;
        return;
    }
    const int k = outcome.mailbox;
    if (!outcome.newName.isEmpty()) {
        Mailbox(k) = {outcome.newName, true, Mailbox(k).colour};
        Q_EMIT MailboxNamed(k);
    }
    Q_EMIT MailboxFlashed(k);
    if (outcome.kind != RecordOutcome::Kind::Counted)
        return;

    AcceptedMessage message;
    message.mailbox = k;
    message.number = outcome.counter;
    message.label = outcome.labelText;
    message.text = outcome.recordText;
    message.maskedText = outcome.maskedText;
    message.time = Clock::Now();
    message.shown = outcome.shown;
    CheckAttention(message);
    Accept(message, MessageStoreFormat::EncodeRecord(k, message.attention, message.number, message.label, message.text,
                                                     message.time));
}

std::optional<AcceptedMessage> MessageFlow::MessageOf(QByteArrayView record, QByteArrayView givenLabel) const {
    using namespace MessageStoreFormat;
    const QByteArray stored = NegatedFile::Negate(record);
    const std::optional<RecordSpan> span = NextRecord(stored, 0);
    if (!span || span->begin != 0 || span->end != stored.size() - 1)
        return std::nullopt;
    const int k = span->mailbox;
    const QByteArrayView body = Body(record, span->numberEnd, span->end);
    const qsizetype labelEnd = !givenLabel.isEmpty() && body.startsWith(givenLabel) ? LabelEnd(body, givenLabel)
                                                                                    : LabelEnd(body, Mailbox(k).name);
    QByteArray label = body.first(labelEnd).toByteArray();
    while (label.endsWith(' '))
        label.chop(1);
    AcceptedMessage message;
    message.mailbox = k;
    message.number = span->number;
    message.label = label;
    message.text = body.sliced(labelEnd).toByteArray();
    message.maskedText = MaskPhoneNumbers(message.text);
    message.time = StampTime(TimeDigits(record, span->end));
    message.attention = span->matched;
    message.shown = !Mailbox(k).name.isEmpty() && Mailbox(k).shown;
    message.record = record.toByteArray();
    return message;
}

bool MessageFlow::AcceptStoredRecord(QByteArrayView record, QByteArrayView givenLabel) {
    std::optional<AcceptedMessage> message = MessageOf(record, givenLabel);
    if (!message)
        return false;
    const int k = message->mailbox;
    if (Mailbox(k).name.isEmpty() && !message->label.isEmpty()) {
        Mailbox(k) = {message->label, true, Mailbox(k).colour};
        Q_EMIT MailboxNamed(k);
    }
    Q_EMIT MailboxFlashed(k);
    message->shown = !Mailbox(k).name.isEmpty() && Mailbox(k).shown;
    CheckAttention(*message);
    QByteArray stored = NegatedFile::Negate(record);
    stored[MessageStoreFormat::kMatchedOffset] = NegatedFile::Byte(message->attention ? '1' : '0');
    Accept(*message, std::move(stored));
    return true;
}

void MessageFlow::CheckAttention(AcceptedMessage& message) const {
    const AttentionTable::Check check = m_attention.CheckAttentionWords(message.text);
    message.attention = check.matched;
    if (check.alerted)
        message.alert = check.alertWord;
}

void MessageFlow::Accept(AcceptedMessage& message, QByteArray storedRecord) {
    m_counter = message.number;
    message.record = NegatedFile::Negate(storedRecord);
    m_store.StoreEncoded(std::move(storedRecord));
    Q_EMIT MessageAccepted(message);
    Q_EMIT CounterChanged(m_counter);
}
