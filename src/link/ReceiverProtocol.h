// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The request and reply frames spoken with the receiver when its status is queried, in its two
// dialects: an identified receiver first tells its body number and expects an answer derived from
// it; a plain receiver (and the storage model) answers the status request at once.
namespace ReceiverProtocol {

using BodyNumber = std::array<quint8, 4>;
using Answer = std::array<quint8, 4>;

inline constexpr quint8 kIdentifyReplyType = 0x93;
inline constexpr qsizetype kIdentifyReplyLength = 9; // from the sync bytes on
inline constexpr qsizetype kStatusReplyLength = 33;  // from the sync bytes on
inline constexpr qsizetype kStatusByteOffset = 6;

// The receiver firmware's answer rule: the four answer bytes an identified receiver expects for
// its body number. The program and the simulator both use this function; it is the one place to
// change when the firmware's rule is known.
Answer AnswerFor(const BodyNumber& body);

QByteArray IdentifyRequest();
QByteArray IdentifiedStatusRequest(const Answer& answer);
QByteArray PlainWakeUp();
QByteArray PlainStatusRequest();
QByteArray StoragePoll(); // "$$", sent every half second to the storage model

// The body number in an identify reply found in the bytes read: the first 0x55 0xAA pair starts
// it; it must be complete, of the right type and with a right check byte.
std::optional<BodyNumber> ParseIdentifyReply(QByteArrayView bytes);

// The status byte of a status reply found in the bytes read (both dialects): the first 0x55 0xAA
// pair starts it; it must be complete and its bytes after the sync must add up to 0xFF.
std::optional<quint8> ParseStatusReply(QByteArrayView bytes);

// "工作正常" when any bit but the lowest is set, else "已经停机".
QString StatusText(quint8 status);

// Eight lowercase hexadecimal digits, for example 0a1b2c3d.
QString BodyNumberText(const BodyNumber& body);

// The receiver's side, for the simulator and tests.
QByteArray IdentifyReply(const BodyNumber& body);
QByteArray StatusReply(quint8 status);

// A request frame found in the bytes a receiver has read. A plain receiver knows only the plain
// status request; an identified receiver only the identify and identified status requests.
enum class Dialect { Identified, Plain };
struct Request {
    enum class Kind { Identify, IdentifiedStatus, PlainStatus };
    Kind kind;
    Answer answer{}; // of an identified status request
};
struct RequestScan {
    std::optional<Request> request;
    qsizetype consumed = 0; // bytes of the input that are done with: skipped, or the request
};
// Looks for the first complete request of the dialect. Bytes that cannot belong to one are
// consumed; an incomplete frame at the end is left for more bytes to come.
RequestScan FindRequest(QByteArrayView bytes, Dialect dialect);

} // namespace ReceiverProtocol
