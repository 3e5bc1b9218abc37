// SPDX-License-Identifier: GPL-3.0-or-later
// Records from the line assembler, and raw bytes, through the record processor with a mailbox
// table the input picks.
#include "FuzzSupport.h"
#include "link/LineAssembler.h"
#include "messages/RecordProcessor.h"

namespace {
bool HasLineBreak(QByteArrayView bytes) {
    return bytes.contains('\r') || bytes.contains('\n');
}

void Check(QByteArrayView record, const MailboxTable& mailboxes, qint64 counter, bool bannerEmpty, bool assembled) {
    const RecordOutcome out = RecordProcessor::Process(record, mailboxes, counter, bannerEmpty);
    FUZZ_CHECK(out.Flashes() == (out.mailbox != 0));
    switch (out.kind) {
    case RecordOutcome::Kind::Ignored:
        break;
    case RecordOutcome::Kind::Banner: {
        const qsizetype separator = bannerEmpty ? 100 : 40;
        FUZZ_CHECK(out.bannerPiece.size() >= separator);
        FUZZ_CHECK(out.bannerPiece.first(separator) == QByteArray(separator, ' '));
        FUZZ_CHECK(!HasLineBreak(out.bannerPiece));
        break;
    }
    case RecordOutcome::Kind::Dropped:
        FUZZ_CHECK(out.mailbox >= 1 && out.mailbox <= kMailboxCount);
        FUZZ_CHECK(mailboxes[out.mailbox - 1].name.isEmpty() && out.newName.isEmpty());
        break;
    case RecordOutcome::Kind::Counted: {
        FUZZ_CHECK(out.mailbox >= 1 && out.mailbox <= kMailboxCount && out.mailbox == quint8(record[0]));
        const MailboxInfo& info = mailboxes[out.mailbox - 1];
        FUZZ_CHECK(out.counter == counter + 1);
        FUZZ_CHECK(!out.recordText.isEmpty() && !HasLineBreak(out.recordText));
        FUZZ_CHECK(out.maskedText.size() >= out.recordText.size());
        // The label becomes a field of the message store: a line break there would split a record.
        FUZZ_CHECK(!out.labelText.isEmpty() && !HasLineBreak(out.newName));
        if (info.name.isEmpty())
            FUZZ_CHECK(out.newName == out.labelText && out.shown);
        else
            FUZZ_CHECK(out.newName.isEmpty() && out.labelText == info.name && out.shown == info.shown);
        if (assembled) {
            FUZZ_CHECK(out.maskedText.size() == out.recordText.size());
            // The text is the record's, line breaks left out, short of at most its end mark.
            QByteArray text = record.sliced(2).toByteArray();
            text.removeIf([](char c) { return c == '\r' || c == '\n'; });
            FUZZ_CHECK(text.startsWith(out.recordText) && text.size() - out.recordText.size() <= 1);
        }
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks provider(data, size);
    const quint8 named = provider.Any<quint8>();
    const quint8 shown = provider.Any<quint8>();
    const bool bannerEmpty = provider.Bool();
    const qint64 counter = provider.InRange<qint64>(0, 99999999);
    const QByteArrayView bytes = provider.Rest();

    MailboxTable mailboxes;
    for (int k = 0; k < kMailboxCount; ++k) {
        if (named & (1u << k))
            mailboxes[k].name = QByteArray("box") + char('1' + k);
        mailboxes[k].shown = shown & (1u << k);
    }

    Check(bytes, mailboxes, counter, bannerEmpty, false);
    LineAssembler assembler;
    for (const QByteArray& record : assembler.Feed(bytes))
        Check(record, mailboxes, counter, bannerEmpty, true);
    return 0;
}
