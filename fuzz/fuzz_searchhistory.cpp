// SPDX-License-Identifier: GPL-3.0-or-later
// fword.dat bytes (plain, after negation): the entries, and a string remembered in the file,
// which keeps every byte it held.
#include "FuzzSupport.h"
#include "base/NegatedFile.h"
#include "search/SearchHistoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    const QByteArray text = picks.Front(picks.InRange(0, 8)).toByteArray();
    const QByteArray plain = picks.Rest().toByteArray();

    // Each entry stands in the bytes between a LF and a CR and holds neither.
    const QList<QByteArray> entries = SearchHistoryFile::Parse(plain);
    qsizetype at = 0;
    for (const QByteArray& entry : entries) {
        FUZZ_CHECK(!entry.contains('\n') && !entry.contains('\r'));
        at = plain.indexOf('\n' + entry + '\r', at);
        FUZZ_CHECK(at >= 0);
        at += entry.size() + 1;
    }

    const QString path = FuzzSupport::ScratchDir().filePath(QStringLiteral("fword.dat"));
    FUZZ_CHECK(FuzzSupport::WriteFile(path, NegatedFile::Negate(plain)));
    const SearchHistoryFile::LoadResult loaded = SearchHistoryFile::Load(path);
    FUZZ_CHECK(loaded.entries == entries);

    const SearchHistoryFile::RememberResult result = SearchHistoryFile::Remember(path, text);
    const QByteArray after = NegatedFile::Negate(FuzzSupport::ReadFile(path));
    using R = SearchHistoryFile::RememberResult;
    if (text.isEmpty() || text.contains('\n') || text.contains('\r')) {
        FUZZ_CHECK(result == R::NotStorable && after == plain);
    } else if (entries.contains(text)) {
        FUZZ_CHECK(result == R::Known && after == plain);
    } else {
        // Added behind what was there, and read back as the newest entry, the others as before.
        FUZZ_CHECK(result == R::Added && after.startsWith(plain));
        FUZZ_CHECK(SearchHistoryFile::Parse(after) == entries + QList<QByteArray>{text});
    }
    return 0;
}
