// SPDX-License-Identifier: GPL-3.0-or-later
// share.outbox bytes: the messages waiting for the broker and the last sequence number given.
// Written again as the outbox rewrites it, they read the same; a sound entry behind any damage
// is read; every waiting message is numbered at most the last number given.
#include "FuzzSupport.h"
#include "base/FramedLog.h"
#include "feed/Outbox.h"

#include <QtEndian>

namespace {
// Whether a torn entry at the end of bytes, completed by what follows in extended, passes its
// check: its claimed length then swallows the start of the appended entry. Real damage does that
// once in 2^32; the fuzzer forges the check.
bool TornEntryCompleted(QByteArrayView bytes, QByteArrayView extended) {
    const QByteArrayView mark("\x50\x4F\x42\xA5", 4);
    for (qsizetype at = bytes.indexOf(mark); at >= 0; at = bytes.indexOf(mark, at + 1)) {
        if (extended.size() - at < 12)
            continue;
        const qsizetype end = at + 12 + qFromLittleEndian<quint32>(extended.data() + at + 4);
        if (end > bytes.size() && end <= extended.size() &&
            qFromLittleEndian<quint32>(extended.data() + at + 8) ==
                FramedLog::Crc32(extended.sliced(at + 4, 4), extended.sliced(at + 12, end - at - 12)))
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    const bool appendSound = picks.Bool();
    const QByteArrayView bytes = picks.Rest();

    const Outbox::Contents contents = Outbox::Decode(bytes);
    FUZZ_CHECK(contents.damagedBytes >= 0 && contents.damagedBytes <= bytes.size());
    for (const auto& [seq, entry] : contents.pending)
        FUZZ_CHECK(entry.seq == seq && seq <= contents.lastSeq);

    // The rewritten file: the last number given, then the waiting messages.
    QByteArray rewritten = Outbox::EncodeLastSeq(contents.lastSeq);
    for (const auto& [seq, entry] : contents.pending)
        rewritten += Outbox::EncodeMessage(entry);
    const Outbox::Contents again = Outbox::Decode(rewritten);
    FUZZ_CHECK(again.lastSeq == contents.lastSeq && again.pending == contents.pending && again.damagedBytes == 0);

    // A message and its acknowledgement appended behind whatever the file holds.
    if (appendSound) {
        const Outbox::Entry fresh{contents.lastSeq + 1, QStringLiteral("pelorin/feed/message/1"),
                                  bytes.first(qMin<qsizetype>(bytes.size(), 32)).toByteArray()};
        QByteArray extended = bytes.toByteArray() + Outbox::EncodeMessage(fresh);
        if (TornEntryCompleted(bytes, extended))
            return 0;
        const Outbox::Contents more = Outbox::Decode(extended);
        if (fresh.seq != 0 && !contents.pending.count(fresh.seq))
            FUZZ_CHECK(more.pending.count(fresh.seq) && more.pending.at(fresh.seq) == fresh);
        const QByteArray acknowledged = extended + Outbox::EncodeAck(fresh.seq);
        if (!TornEntryCompleted(extended, acknowledged))
            FUZZ_CHECK(!Outbox::Decode(acknowledged).pending.count(fresh.seq));
    }
    return 0;
}
