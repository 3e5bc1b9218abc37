// SPDX-License-Identifier: GPL-3.0-or-later
// The shared feed's payloads: a message (label, text and record from the input, GBK) and a status
// encoded, then read by a plain JSON reader, which finds every field as it went in; a message as
// a desk sends it read back whole by the receiving desk's reader, and the input itself read as a
// payload from the broker.
#include "FuzzSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "feed/FeedPayload.h"
#include "feed/ShareSettings.h"
#include "store/MessageStoreFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {
QJsonObject Read(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
    return document.object();
}

QByteArray WithoutLineBreaks(QByteArray bytes) {
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return bytes;
}

// A payload from anywhere is read without harm; one taken holds one sound record that agrees
// with its fields.
void CheckArbitrary(QByteArrayView payload) {
    const FeedPayload::Decoded decoded = FeedPayload::DecodeMessage(payload);
    FUZZ_CHECK(decoded.message.has_value() == decoded.error.isEmpty());
    if (decoded.message) {
        const FeedPayload::FeedMessage& m = *decoded.message;
        FUZZ_CHECK(FeedName::IsValid(m.feed) && m.seq >= 1 && m.mailbox >= 1 && m.mailbox <= 7);
        const QByteArray stored = NegatedFile::Negate(m.record);
        const std::optional<MessageStoreFormat::RecordSpan> span = MessageStoreFormat::RecordAt(stored, 0);
        FUZZ_CHECK(span && span->end == stored.size() - 1 && span->mailbox == m.mailbox && span->number == m.number);
        FUZZ_CHECK(MessageStoreFormat::Body(m.record, span->numberEnd, span->end).startsWith(m.label));
    }
    (void)FeedPayload::DecodeStatus(payload);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    AcceptedMessage m;
    m.mailbox = picks.InRange(1, 7);
    m.number = picks.InRange<qint64>(0, 999999999999);
    m.attention = picks.Bool();
    const quint64 seq = picks.Any<quint64>();
    const int offsetMinutes = picks.InRange(-14 * 60, 14 * 60);
    const qint64 seconds = picks.InRange<qint64>(0, 4102444800); // 1970 to 2100
    m.time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone(offsetMinutes * 60));
    m.label = picks.Front(picks.InRange(0, 12)).toByteArray();
    const QString feed = QString::fromUtf8(picks.Front(picks.InRange(0, 8)));
    m.text = picks.Front(picks.InRange(0, 200)).toByteArray();
    m.record = picks.Rest().toByteArray();

    const QByteArray payload = FeedPayload::EncodeMessage(feed, seq, m);
    const QJsonObject o = Read(payload);
    FUZZ_CHECK(o.size() == 10);
    FUZZ_CHECK(o.value(QLatin1String("v")).toInteger() == 1);
    FUZZ_CHECK(o.value(QLatin1String("feed")).toString() == QString::fromUtf8(feed.toUtf8()));
    if (seq <= quint64(std::numeric_limits<qint64>::max()))
        FUZZ_CHECK(o.value(QLatin1String("seq")).toInteger(-1) == qint64(seq));
    FUZZ_CHECK(o.value(QLatin1String("mailbox")).toInteger() == m.mailbox);
    FUZZ_CHECK(o.value(QLatin1String("number")).toInteger() == m.number);
    FUZZ_CHECK(o.value(QLatin1String("label")).toString() == Gbk::ToUnicode(m.label));
    FUZZ_CHECK(o.value(QLatin1String("text")).toString() == Gbk::ToUnicode(m.text));
    FUZZ_CHECK(o.value(QLatin1String("attention")).toBool(!m.attention) == m.attention);
    FUZZ_CHECK(QByteArray::fromBase64(o.value(QLatin1String("record")).toString().toLatin1()) == m.record);
    const QDateTime time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODate);
    FUZZ_CHECK(time.isValid() && time == m.time && time.offsetFromUtc() == m.time.offsetFromUtc());

    const QString port = Gbk::ToUnicode(m.text);
    const QJsonObject status = Read(FeedPayload::EncodeStatus(m.attention, port, m.time));
    FUZZ_CHECK(status.value(QLatin1String("state")).toString() ==
               (m.attention ? QLatin1String("online") : QLatin1String("offline")));
    FUZZ_CHECK(status.value(QLatin1String("port")).toString() == port);
    FUZZ_CHECK(QDateTime::fromString(status.value(QLatin1String("time")).toString(), Qt::ISODate) == m.time);

    // A message as a desk sends it (label and text without line breaks, the record as the store
    // writes it, a feed name, a sequence number JSON holds exactly) is read back whole by another.
    AcceptedMessage sent = m;
    sent.label = WithoutLineBreaks(m.label);
    sent.text = WithoutLineBreaks(m.text);
    sent.record = NegatedFile::Negate(
        MessageStoreFormat::EncodeRecord(m.mailbox, m.attention, m.number, sent.label, sent.text, m.time));
    const QString sentFeed = FeedName::Clean(feed).isEmpty() ? QStringLiteral("desk") : FeedName::Clean(feed);
    const quint64 sentSeq = 1 + seq % ((quint64(1) << 53) - 1);
    const FeedPayload::Decoded read = FeedPayload::DecodeMessage(FeedPayload::EncodeMessage(sentFeed, sentSeq, sent));
    FUZZ_CHECK(read.message && read.error.isEmpty());
    FUZZ_CHECK(read.message->feed == sentFeed && read.message->seq == sentSeq && read.message->mailbox == m.mailbox);
    FUZZ_CHECK(read.message->number == m.number && read.message->record == sent.record);
    // JSON carries the label and the text as read, so a byte GBK cannot read at the label's end
    // may go with the text: the label read is the one sent, or it without that byte.
    FUZZ_CHECK(sent.label.startsWith(read.message->label) &&
               Gbk::ToUnicode(read.message->label) == Gbk::ToUnicode(sent.label));

    CheckArbitrary(m.record);
    return 0;
}
