// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messages/AcceptedMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What goes over the broker for a feed, as topics and UTF-8 JSON payloads. Fields keep the order
// given here, so a payload reads the same in every tool:
//   message: {"v":1,"feed":…,"seq":…,"mailbox":…,"number":…,"label":…,"text":…,"time":…,
//             "attention":…,"record":<base64 of the plain record as data.dat holds it>}
//   status:  {"v":1,"state":"online"|"offline","port":<the port pane's text>,"time":…}
// Times are ISO 8601 with the local offset, always written out ("2026-12-17T09:30:05+08:00",
// "…+00:00").
namespace FeedPayload {

// A payload larger than this is no message of a feed.
inline constexpr qsizetype kMaxPayload = 64 * 1024;

// A message payload that has passed every check: what a receiving desk needs of it.
struct FeedMessage {
    QString feed;
    quint64 seq = 0;
    int mailbox = 0;
    qint64 number = 0;
    QByteArray label;  // GBK, as the record holds it (without the padding)
    QByteArray record; // the plain record, LF to closing CR
};
struct Decoded {
    std::optional<FeedMessage> message;
    QString error; // why the payload is no sound message
};
// Reads a message payload. Every field must be there with its type (feed a feed name, seq from
// 1, mailbox 1-7, number from 0, the time ISO 8601), and record must be the base64 of exactly
// one sound record that agrees with mailbox, number, label, text and time. The attention flag
// is the reader's own business and is not compared.
Decoded DecodeMessage(QByteArrayView payload);

struct Status {
    bool online = false;
    QString port;
};
// Reads a status payload; nothing when it is none.
std::optional<Status> DecodeStatus(QByteArrayView payload);

QString MessageTopic(const QString& feed, int mailbox); // pelorin/<feed>/message/<mailbox>
QString StatusTopic(const QString& feed);               // pelorin/<feed>/status

QByteArray EncodeMessage(const QString& feed, quint64 seq, const AcceptedMessage& message);
QByteArray EncodeStatus(bool online, const QString& portText, const QDateTime& time);

QString IsoTime(const QDateTime& time);

} // namespace FeedPayload
