// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's replies as the program reads them, and the program's requests as the simulated
// receiver finds them in what it reads, whole and in cuts.
#include "FuzzSupport.h"
#include "link/ReceiverProtocol.h"

#include <QList>
#include <numeric>

using namespace ReceiverProtocol;

namespace {
const QByteArray kSync = QByteArrayLiteral("\x55\xAA");

quint8 Sum(QByteArrayView bytes) {
    return quint8(std::accumulate(bytes.begin(), bytes.end(), 0u, [](unsigned s, char c) { return s + quint8(c); }));
}

struct Found {
    Request::Kind kind;
    Answer answer;
    bool operator==(const Found&) const = default;
};

// A receiver's read loop: every request found is answered and its bytes dropped.
class Receiver {
public:
    explicit Receiver(Dialect dialect) : m_dialect(dialect) {}

    void Read(QByteArrayView bytes) {
        m_buffer += bytes;
        while (true) {
            const RequestScan scan = FindRequest(m_buffer, m_dialect);
            FUZZ_CHECK(scan.consumed >= 0 && scan.consumed <= m_buffer.size());
            if (scan.request) {
                const qsizetype frame = m_dialect == Dialect::Identified ? 9 : 5; // from the sync on
                FUZZ_CHECK(scan.consumed >= frame);
                const QByteArrayView request = QByteArrayView(m_buffer).sliced(scan.consumed - frame, frame);
                FUZZ_CHECK(request.startsWith(kSync));
                FUZZ_CHECK(request[frame - 2] == 0 &&
                           quint8(request[frame - 1]) == quint8(~quint8(request[frame - 3])));
                if (scan.request->kind == Request::Kind::PlainStatus)
                    FUZZ_CHECK(m_dialect == Dialect::Plain);
                else
                    FUZZ_CHECK(m_dialect == Dialect::Identified);
                m_found.append({scan.request->kind, scan.request->answer});
            }
            m_buffer.remove(0, scan.consumed);
            if (!scan.request)
                break;
        }
    }
    const QList<Found>& Requests() const { return m_found; }
    const QByteArray& Waiting() const { return m_buffer; }

private:
    Dialect m_dialect;
    QByteArray m_buffer;
    QList<Found> m_found;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes = FuzzSupport::Bytes(data, size);
    const qsizetype sync = bytes.indexOf(kSync);

    if (const auto body = ParseIdentifyReply(bytes)) {
        const QByteArrayView reply = bytes.sliced(sync);
        FUZZ_CHECK(reply.size() >= kIdentifyReplyLength && quint8(reply[2]) == kIdentifyReplyType);
        FUZZ_CHECK(reply.sliced(4, 4) == QByteArrayView(reinterpret_cast<const char*>(body->data()), 4));
        FUZZ_CHECK(BodyNumberText(*body).size() == 8);
    }
    if (const auto status = ParseStatusReply(bytes)) {
        const QByteArrayView reply = bytes.sliced(sync);
        FUZZ_CHECK(reply.size() >= kStatusReplyLength && Sum(reply.sliced(2, kStatusReplyLength - 2)) == 0xFF);
        FUZZ_CHECK(*status == quint8(reply[kStatusByteOffset]));
        FUZZ_CHECK(ParseStatusReply(StatusReply(*status)) == status);
    }

    for (const Dialect dialect : {Dialect::Identified, Dialect::Plain}) {
        Receiver whole(dialect);
        whole.Read(bytes);
        Receiver single(dialect);
        for (const char c : bytes)
            single.Read(QByteArrayView(&c, 1));
        Receiver cut(dialect);
        FuzzSupport::FeedInCuts(bytes, [&](QByteArrayView piece) { cut.Read(piece); });
        FUZZ_CHECK(single.Requests() == whole.Requests() && cut.Requests() == whole.Requests());
        FUZZ_CHECK(single.Waiting() == whole.Waiting() && cut.Waiting() == whole.Waiting());
    }
    return 0;
}
