// SPDX-License-Identifier: GPL-3.0-or-later
// attentionword.dat bytes (plain, after negation): entries, their spans, a write and a read back,
// and the check of a message text against the words read.
#include "FuzzSupport.h"
#include "messages/AttentionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView plain = FuzzSupport::Bytes(data, size);
    const QList<AttentionWordFormat::Entry> entries = AttentionWordFormat::Parse(plain);
    qsizetype previousEnd = 0;
    for (const AttentionWordFormat::Entry& entry : entries) {
        FUZZ_CHECK(entry.begin >= previousEnd && entry.begin < entry.end && entry.end <= plain.size());
        FUZZ_CHECK(plain[entry.begin] == '\n');
        FUZZ_CHECK(entry.flagPos == -1 || (entry.flagPos > entry.begin && entry.flagPos < entry.end));
        FUZZ_CHECK(!entry.value.word.contains('\r') && !entry.value.soundPath.contains('\r'));
        previousEnd = entry.end;
    }

    // Written back, the words read the same.
    const QList<AttentionWord> words = AttentionWordFormat::Words(plain);
    const QByteArray encoded = AttentionWordFormat::Encode(words);
    FUZZ_CHECK(AttentionWordFormat::Words(encoded) == words);
    FUZZ_CHECK(AttentionWordFormat::Encode(AttentionWordFormat::Words(encoded)) == encoded);

    AttentionTable table;
    table.SetWords(words);
    const AttentionTable::Check check = table.CheckAttentionWords(plain);
    const bool anyFound = std::any_of(words.begin(), words.end(), [&](const AttentionWord& w) {
        return !w.word.isEmpty() && plain.contains(w.word);
    });
    FUZZ_CHECK(check.matched == anyFound);
    FUZZ_CHECK(!check.alerted || (check.matched && check.alertWord.prompt && plain.contains(check.alertWord.word)));
    return 0;
}
