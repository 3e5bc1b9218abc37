// SPDX-License-Identifier: GPL-3.0-or-later
// The status query reading arbitrary bytes from its line: the first input byte picks the model,
// then each piece (a length byte and that many bytes) arrives before one step of the query.
#include "FuzzSupport.h"
#include "link/StatusQuery.h"

#include <algorithm>

using namespace ReceiverProtocol;

namespace {
const QByteArray kSync = QByteArrayLiteral("\x55\xAA");

// All bytes read, parted without any streaming into what is passed on and the whole replies: at
// each sync pair a checked identify reply (9 bytes) or status reply (33 bytes); anything else from
// a sync pair on is dropped up to the reply length its type byte names, the end of the bytes, or a
// record (mailbox byte and LF) or sync pair starting inside it, whichever comes first.
std::pair<QByteArray, QList<QByteArray>> Reference(QByteArrayView bytes) {
    QByteArray passedOn;
    QList<QByteArray> replies;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (!bytes.sliced(at).startsWith(kSync)) {
            passedOn += bytes[at++];
            continue;
        }
        const QByteArrayView frame = bytes.sliced(at);
        qsizetype length = 0;
        if (frame.size() >= kIdentifyReplyLength && ParseIdentifyReply(frame.first(kIdentifyReplyLength))) {
            replies.append(frame.first(kIdentifyReplyLength).toByteArray());
            length = kIdentifyReplyLength;
        } else if (frame.size() >= kStatusReplyLength && ParseStatusReply(frame.first(kStatusReplyLength))) {
            replies.append(frame.first(kStatusReplyLength).toByteArray());
            length = kStatusReplyLength;
        } else {
            const bool identify = frame.size() > 2 && quint8(frame[2]) == kIdentifyReplyType;
            length = qMin(identify ? kIdentifyReplyLength : kStatusReplyLength, frame.size());
            for (qsizetype i = 2; i < length; ++i) {
                const bool record = frame[i] >= 1 && frame[i] <= 7 && i + 1 < frame.size() && frame[i + 1] == '\n';
                if (record || frame.sliced(i).startsWith(kSync)) {
                    length = i;
                    break;
                }
            }
        }
        at += length;
    }
    return {passedOn, replies};
}

class FuzzLine : public QueryPort {
public:
    QByteArray waiting;
    QList<QByteArray> writes;
    QList<QByteArray> reads; // of the current step

    void Write(QByteArrayView bytes) override {
        const QByteArray frame = bytes.toByteArray();
        FUZZ_CHECK(frame == IdentifyRequest() || frame == PlainWakeUp() || frame == PlainStatusRequest() ||
                   (frame.size() == 12 && frame.startsWith(QByteArray(3, '\0') + kSync) &&
                    frame.endsWith(QByteArrayLiteral("\x01\x00\xFE"))));
        writes.append(frame);
    }
    qint64 BytesWaiting() override { return waiting.size(); }
    QByteArray Read(qint64 maximum) override {
        FUZZ_CHECK(maximum > 0);
        const QByteArray bytes = waiting.first(qMin<qint64>(maximum, waiting.size()));
        waiting.remove(0, bytes.size());
        reads.append(bytes);
        return bytes;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input = FuzzSupport::Bytes(data, size);
    if (input.isEmpty())
        return 0;
    const bool storageModel = input[0] & 1;
    StatusQuery query(storageModel);
    FuzzLine line;

    QByteArray read; // everything the query read, in order
    qsizetype at = 1;
    int steps = 0;
    while (true) {
        if (at < input.size()) {
            const qsizetype length = qMin<qsizetype>(quint8(input[at]), input.size() - at - 1);
            line.waiting += input.sliced(at + 1, length);
            at += 1 + length;
        }
        line.reads.clear();
        const std::optional<int> wait = query.Step(line);
        // Both dialects with all their attempts, and the last read of a frame's rest.
        FUZZ_CHECK(++steps <= 2 * StatusQuery::kAttempts * 4);
        for (const QByteArray& bytes : line.reads)
            read += bytes;
        if (!wait)
            break;
        FUZZ_CHECK(*wait > 0);
    }
    FUZZ_CHECK(query.IsDone());
    const auto [passedOn, replies] = Reference(read);
    FUZZ_CHECK(query.TakePassedOn() == passedOn);
    const StatusQuery::Result& result = query.Outcome();
    if (result.ok) {
        // The status comes from a status reply that was read.
        FUZZ_CHECK(std::any_of(replies.begin(), replies.end(),
                               [&](const QByteArray& reply) { return ParseStatusReply(reply) == result.status; }));
        FUZZ_CHECK(result.statusText == StatusText(result.status));
        FUZZ_CHECK(!result.modelText.isEmpty());
    }
    return 0;
}
