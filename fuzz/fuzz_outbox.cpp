// SPDX-License-Identifier: GPL-3.0-or-later
// share.outbox bytes: the messages waiting for the broker and the last sequence number given.
// Written again as the outbox rewrites it, they read the same; a sound entry behind any damage
// is read; every waiting message is numbered at most the last number given.
#include "FuzzSupport.h"
#include "share/Outbox.h"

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
        const Outbox::Contents more = Outbox::Decode(extended);
        if (fresh.seq != 0 && !contents.pending.count(fresh.seq))
            FUZZ_CHECK(more.pending.count(fresh.seq) && more.pending.at(fresh.seq) == fresh);
        extended += Outbox::EncodeAck(fresh.seq);
        FUZZ_CHECK(!Outbox::Decode(extended).pending.count(fresh.seq));
    }
    return 0;
}
