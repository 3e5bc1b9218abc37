// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/AcceptedMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What goes over the broker for a feed, as topics and UTF-8 JSON payloads. Fields keep the order
// given here, so a payload reads the same in every tool:
//   message: {"v":1,"feed":…,"seq":…,"mailbox":…,"number":…,"label":…,"text":…,"time":…,
//             "attention":…,"record":<base64 of the plain record as data.dat holds it>}
//   status:  {"v":1,"state":"online"|"offline","port":<the port pane's text>,"time":…}
// Times are ISO 8601 with the local offset, always written out ("2026-12-17T09:30:05+08:00",
// "…+00:00").
namespace FeedPayload {

QString MessageTopic(const QString& feed, int mailbox); // pelorin/<feed>/message/<mailbox>
QString StatusTopic(const QString& feed);               // pelorin/<feed>/status

QByteArray EncodeMessage(const QString& feed, quint64 seq, const AcceptedMessage& message);
QByteArray EncodeStatus(bool online, const QString& portText, const QDateTime& time);

QString IsoTime(const QDateTime& time);

} // namespace FeedPayload
