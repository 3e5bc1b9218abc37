// The status query reading arbitrary bytes from its line: the first input byte picks the model,
// then each piece (a length byte and that many bytes) arrives before one step of the query.
#include "FuzzSupport.h"
#include "link/StatusQuery.h"

using namespace ReceiverProtocol;

namespace {
const QByteArray kSync = QByteArrayLiteral("\x55\xAA");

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

    // What the query must pass on: every byte it read, except those of a reply from its sync on;
    // the bytes after a good reply are passed on too.
    QByteArray expected;
    std::optional<quint8> lastStatus;
    qsizetype at = 1;
    int steps = 0;
    while (true) {
        if (at < input.size()) {
            const qsizetype length = qMin<qsizetype>(quint8(input[at]), input.size() - at - 1);
            line.waiting += input.sliced(at + 1, length);
            at += 1 + length;
        }
        const qsizetype writesBefore = line.writes.size();
        line.reads.clear();
        const std::optional<int> wait = query.Step(line);
        FUZZ_CHECK(++steps <= 2 * StatusQuery::kAttempts * 4);
        const bool sent = line.writes.size() > writesBefore;
        for (const QByteArray& read : line.reads) {
            const qsizetype sync = read.indexOf(kSync);
            if (sent || sync < 0) {
                expected += read;
                continue;
            }
            expected += read.first(sync);
            const QByteArray reply = read.sliced(sync);
            const bool identify = line.writes.last() == IdentifyRequest();
            if (identify && ParseIdentifyReply(reply)) {
                expected += reply.sliced(kIdentifyReplyLength);
            } else if (!identify && (lastStatus = ParseStatusReply(reply))) {
                expected += reply.sliced(kStatusReplyLength);
            }
        }
        if (!wait)
            break;
        FUZZ_CHECK(*wait > 0);
    }
    FUZZ_CHECK(query.IsDone());
    FUZZ_CHECK(query.TakePassedOn() == expected);
    const StatusQuery::Result& result = query.Outcome();
    FUZZ_CHECK(result.ok == lastStatus.has_value());
    if (result.ok) {
        FUZZ_CHECK(result.status == *lastStatus && result.statusText == StatusText(result.status));
        FUZZ_CHECK(!result.modelText.isEmpty());
    }
    return 0;
}
