// SPDX-License-Identifier: GPL-3.0-or-later
#include "feed/FeedPayload.h"

#include "base/Gbk.h"
#include "base/Mailboxes.h"
#include "base/NegatedFile.h"
#include "feed/ShareSettings.h"
#include "store/MessageStoreFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// A JSON string: quotes, backslashes and control characters escaped, the rest UTF-8 as it is.
void AppendString(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

namespace FeedPayload {

QString MessageTopic(const QString& feed, int mailbox) {
    return QStringLiteral("pelorin/%1/message/%2").arg(feed).arg(mailbox);
}

QString StatusTopic(const QString& feed) {
    return QStringLiteral("pelorin/%1/status").arg(feed);
}

QString IsoTime(const QDateTime& time) {
    // Always the offset written out (+00:00 rather than Z), so every reader parses one form.
    const int offset = time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray EncodeMessage(const QString& feed, quint64 seq, const AcceptedMessage& m) {
    QByteArray out;
    out.reserve(160 + m.text.size() * 2 + m.record.size() * 4 / 3);
    out += "{\"v\":1,\"feed\":";
    AppendString(out, feed);
    out += ",\"seq\":" + QByteArray::number(seq);
    out += ",\"mailbox\":" + QByteArray::number(m.mailbox);
    out += ",\"number\":" + QByteArray::number(m.number);
    out += ",\"label\":";
    AppendString(out, Gbk::ToUnicode(m.label));
    out += ",\"text\":";
    AppendString(out, Gbk::ToUnicode(m.text));
    out += ",\"time\":";
    AppendString(out, IsoTime(m.time));
    out += m.attention ? ",\"attention\":true" : ",\"attention\":false";
    out += ",\"record\":\"" + m.record.toBase64() + "\"}";
    return out;
}

QByteArray EncodeStatus(bool online, const QString& portText, const QDateTime& time) {
    QByteArray out = online ? "{\"v\":1,\"state\":\"online\",\"port\":" : "{\"v\":1,\"state\":\"offline\",\"port\":";
    AppendString(out, portText);
    out += ",\"time\":";
    AppendString(out, IsoTime(time));
    out += '}';
    return out;
}

namespace {

// A whole JSON number in [low, high]; JSON numbers are doubles, so 2^53 is the end of exact ones.
std::optional<qint64> Whole(const QJsonValue& value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < double(low) || d > double(high) || d > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

} // namespace

Decoded DecodeMessage(QByteArrayView payload) {
    Decoded out;
    auto fail = [&](const QString& why) {
        out.error = why;
        return out;
    };
    if (payload.size() > kMaxPayload)
        return fail(QStringLiteral("larger than %1 bytes").arg(kMaxPayload));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject o = document.object();
    if (Whole(o.value(QLatin1String("v")), 1, 1) != 1)
        return fail(QStringLiteral("\"v\" is not 1"));
    for (const char* key : {"feed", "label", "text", "time", "record"})
        if (!o.value(QLatin1String(key)).isString())
            return fail(QStringLiteral("\"%1\" missing or not a string").arg(QLatin1String(key)));
    if (!o.value(QLatin1String("attention")).isBool())
        return fail(QStringLiteral("\"attention\" missing or not true/false"));
    const auto seq = Whole(o.value(QLatin1String("seq")), 1, std::numeric_limits<qint64>::max());
    const auto mailbox = Whole(o.value(QLatin1String("mailbox")), 1, kMailboxCount);
    const auto number = Whole(o.value(QLatin1String("number")), 0, std::numeric_limits<qint64>::max());
    if (!seq)
        return fail(QStringLiteral("\"seq\" missing or not a whole number from 1"));
    if (!mailbox)
        return fail(QStringLiteral("\"mailbox\" missing or not 1-%1").arg(kMailboxCount));
    if (!number)
        return fail(QStringLiteral("\"number\" missing or not a whole number"));
    const QString feed = o.value(QLatin1String("feed")).toString();
    if (!FeedName::IsValid(feed))
        return fail(QStringLiteral("\"feed\" is no feed name"));
    const QDateTime time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODate);
    if (!time.isValid())
        return fail(QStringLiteral("\"time\" is no ISO 8601 time"));
    const auto record = QByteArray::fromBase64Encoding(o.value(QLatin1String("record")).toString().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!record)
        return fail(QStringLiteral("\"record\" is not base64"));

    // The record: exactly one, agreeing with the fields beside it.
    using namespace MessageStoreFormat;
    const QByteArray stored = NegatedFile::Negate(*record);
    const std::optional<RecordSpan> span = RecordAt(stored, 0);
    if (!span || span->end != stored.size() - 1)
        return fail(QStringLiteral("\"record\" is not one record"));
    if (span->mailbox != *mailbox || span->number != *number)
        return fail(QStringLiteral("\"record\" has another mailbox or number"));
    if (TimeDigits(*record, span->end) != time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1())
        return fail(QStringLiteral("\"record\" has another time"));
    // The label is padded to its width; both are compared as the sender read them, so bytes
    // that are no GBK still agree. The label's bytes are most often its GBK form; a label GBK
    // cannot read back (a character cut short) is found by trying every length.
    const QString label = o.value(QLatin1String("label")).toString();
    const QString text = o.value(QLatin1String("text")).toString();
    const QByteArrayView body = Body(*record, span->numberEnd, span->end);
    const auto agrees = [&](qsizetype labelBytes) {
        const qsizetype labelEnd = qMax(labelBytes, kLabelWidth);
        if (body.size() < labelEnd)
            return false;
        const QByteArrayView padding = body.sliced(labelBytes, labelEnd - labelBytes);
        return std::all_of(padding.begin(), padding.end(), [](char c) { return c == ' '; }) &&
               Gbk::ToUnicode(body.first(labelBytes)) == label && Gbk::ToUnicode(body.sliced(labelEnd)) == text;
    };
    // A character is one or two bytes, a cut one none: the label's bytes are at most twice its
    // characters and one more. (A mailbox name is short; a longer label is not searched.)
    qsizetype labelBytes = Gbk::FromUnicode(label).size();
    const qsizetype longest = label.size() <= 1024 ? qMin(body.size(), 2 * label.size() + 1) : -1;
    for (qsizetype n = label.size(); !agrees(labelBytes); ++n) {
        if (n > longest)
            return fail(QStringLiteral("\"record\" has another label or text"));
        labelBytes = n;
    }

    out.message =
        FeedMessage{feed, quint64(*seq), int(*mailbox), *number, body.first(labelBytes).toByteArray(), *record};
    return out;
}

std::optional<Status> DecodeStatus(QByteArrayView payload) {
    if (payload.size() > kMaxPayload)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(payload.toByteArray()).object();
    const QString state = o.value(QLatin1String("state")).toString();
    if (state != QLatin1String("online") && state != QLatin1String("offline"))
        return std::nullopt;
    return Status{state == QLatin1String("online"), o.value(QLatin1String("port")).toString()};
}

} // namespace FeedPayload
