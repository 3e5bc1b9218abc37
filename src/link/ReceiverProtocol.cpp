// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ReceiverProtocol.h"

#include <numeric>

namespace ReceiverProtocol {
namespace {
constexpr char kSync[] = {'\x55', '\xAA'};
constexpr quint8 kIdentifyCommand = 0x13;
constexpr quint8 kStatusCommand = 0x01;
constexpr qsizetype kPlainRequestTail = 3;      // command, 0x00, complement
constexpr qsizetype kIdentifiedRequestTail = 7; // four data bytes, command, 0x00, complement

quint8 Sum(QByteArrayView bytes) {
    return quint8(std::accumulate(bytes.begin(), bytes.end(), 0u, [](unsigned s, char c) { return s + quint8(c); }));
}

QByteArray Frame(const std::array<quint8, 4>* data, quint8 command) {
    QByteArray frame(3, '\0');
    frame.append(kSync, 2);
    if (data)
        frame.append(reinterpret_cast<const char*>(data->data()), 4);
    frame.append(char(command));
    frame.append('\0');
    frame.append(char(~command));
    return frame;
}

// The bytes from the first sync pair on, or nothing when there is none.
std::optional<QByteArrayView> FromSync(QByteArrayView bytes) {
    const qsizetype k = bytes.indexOf(QByteArrayView(kSync, 2));
    if (k < 0)
        return std::nullopt;
    return bytes.sliced(k);
}

std::array<quint8, 4> FourBytes(QByteArrayView bytes) {
    return {quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3])};
}

// Whether the bytes after a sync pair form a request tail with this command, as far as they go.
bool TailMatches(QByteArrayView tail, qsizetype dataLength, std::optional<quint8> command) {
    const qsizetype at = dataLength;
    if (tail.size() > at && command && quint8(tail[at]) != *command)
        return false;
    if (tail.size() > at + 1 && tail[at + 1] != 0)
        return false;
    if (tail.size() > at + 2 && quint8(tail[at + 2]) != quint8(~quint8(tail[at])))
        return false;
    return true;
}
} // namespace

Answer AnswerFor(const BodyNumber& body) {
    // Stand-in for the firmware's rule: each byte mixed with its neighbour and a fixed key.
    static constexpr std::array<quint8, 4> kKey = {0x5A, 0xC3, 0x3C, 0xA5};
    Answer answer{};
    for (size_t i = 0; i < 4; ++i)
        answer[i] = quint8((body[i] ^ kKey[i]) + body[(i + 1) % 4]);
    return answer;
}

QByteArray IdentifyRequest() {
    const std::array<quint8, 4> zeros{};
    return Frame(&zeros, kIdentifyCommand);
}

QByteArray IdentifiedStatusRequest(const Answer& answer) {
    return Frame(&answer, kStatusCommand);
}

QByteArray PlainWakeUp() {
    return QByteArray(8, '\0');
}

QByteArray PlainStatusRequest() {
    return Frame(nullptr, kStatusCommand);
}

QByteArray StoragePoll() {
    return QByteArrayLiteral("$$");
}

std::optional<BodyNumber> ParseIdentifyReply(QByteArrayView bytes) {
    const auto reply = FromSync(bytes);
    if (!reply || reply->size() < kIdentifyReplyLength)
        return std::nullopt;
    if (quint8((*reply)[2]) != kIdentifyReplyType)
        return std::nullopt;
    if (quint8((*reply)[8]) != quint8(~Sum(reply->sliced(2, 6))))
        return std::nullopt;
    return FourBytes(reply->sliced(4, 4));
}

std::optional<quint8> ParseStatusReply(QByteArrayView bytes) {
    const auto reply = FromSync(bytes);
    if (!reply || reply->size() < kStatusReplyLength)
        return std::nullopt;
    if (Sum(reply->sliced(2, kStatusReplyLength - 2)) != 0xFF)
        return std::nullopt;
    return quint8((*reply)[kStatusByteOffset]);
}

QString StatusText(quint8 status) {
    return (status & 0xFE) ? QStringLiteral("工作正常") : QStringLiteral("已经停机");
}

QString BodyNumberText(const BodyNumber& body) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(body.data()), 4).toHex());
}

QByteArray IdentifyReply(const BodyNumber& body) {
    QByteArray reply(kSync, 2);
    reply.append(char(kIdentifyReplyType));
    reply.append('\0');
    reply.append(reinterpret_cast<const char*>(body.data()), 4);
    reply.append(char(~Sum(reply.sliced(2))));
    return reply;
}

QByteArray StatusReply(quint8 status) {
    QByteArray reply(kStatusReplyLength, '\0');
    reply[0] = kSync[0];
    reply[1] = kSync[1];
    reply[2] = char(0x81); // not interpreted by the program; a reply kind, as a receiver would send
    reply[kStatusByteOffset] = char(status);
    reply[kStatusReplyLength - 1] = char(0xFF - Sum(reply.sliced(2, kStatusReplyLength - 3)));
    return reply;
}

RequestScan FindRequest(QByteArrayView bytes, Dialect dialect) {
    const qsizetype dataLength = dialect == Dialect::Identified ? 4 : 0;
    const qsizetype tailLength = dialect == Dialect::Identified ? kIdentifiedRequestTail : kPlainRequestTail;
    qsizetype from = 0;
    while (true) {
        const qsizetype k = bytes.indexOf(QByteArrayView(kSync, 2), from);
        if (k < 0) {
            // A last 0x55 may be the first half of a sync pair still to come.
            const bool halfSync = !bytes.isEmpty() && bytes.back() == kSync[0];
            return {std::nullopt, bytes.size() - (halfSync ? 1 : 0)};
        }
        const QByteArrayView tail = bytes.sliced(k + 2).first(qMin(tailLength, bytes.size() - k - 2));
        const std::optional<quint8> command =
            dialect == Dialect::Plain ? std::optional<quint8>(kStatusCommand) : std::nullopt;
        const bool knownCommand = tail.size() <= dataLength || quint8(tail[dataLength]) == kStatusCommand ||
                                  quint8(tail[dataLength]) == kIdentifyCommand;
        if (knownCommand && TailMatches(tail, dataLength, command)) {
            if (tail.size() < tailLength)
                return {std::nullopt, k}; // wait for the rest
            Request request{Request::Kind::PlainStatus, {}};
            if (dialect == Dialect::Identified) {
                request.kind = quint8(tail[dataLength]) == kIdentifyCommand ? Request::Kind::Identify
                                                                            : Request::Kind::IdentifiedStatus;
                request.answer = FourBytes(tail);
            }
            return {request, k + 2 + tailLength};
        }
        from = k + 1;
    }
}

} // namespace ReceiverProtocol
