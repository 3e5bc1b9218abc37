// SPDX-License-Identifier: GPL-3.0-or-later
#include "share/FeedPayload.h"

#include "base/Gbk.h"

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

} // namespace FeedPayload
