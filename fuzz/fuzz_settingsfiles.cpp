// SPDX-License-Identifier: GPL-3.0-or-later
// The small settings files, by the last byte: fcfg.ini (the query results' font), notice.ini
// (desktop notices on or off) and share.ini (the broker, feed and credentials). Each is read,
// written and read back the same.
#include "FuzzSupport.h"
#include "attention/AttentionNotice.h"
#include "feed/ShareSettings.h"
#include "search/ResultFontFile.h"

namespace {
void CheckResultFont(QByteArrayView bytes) {
    const std::optional<ResultFontFile::ResultFont> font = ResultFontFile::Parse(bytes);
    FUZZ_CHECK(font.has_value() == (bytes.size() >= ResultFontFile::kFileSize));
    if (!font)
        return;
    FUZZ_CHECK(font->faceField.size() == ResultFontFile::kFaceFieldSize);
    FUZZ_CHECK(font->FaceName().size() < ResultFontFile::kFaceFieldSize || !font->faceField.contains('\0'));
    // Written, the height and the name stay; the field keeps its bytes behind the name.
    const QByteArray written = ResultFontFile::Encode(*font);
    FUZZ_CHECK(written.size() == ResultFontFile::kFileSize);
    const std::optional<ResultFontFile::ResultFont> again = ResultFontFile::Parse(written);
    FUZZ_CHECK(again && again->heightTwips == font->heightTwips);
    FUZZ_CHECK(again->FaceName() == font->FaceName().first(qMin<qsizetype>(font->FaceName().size(), 31)));
    FUZZ_CHECK(again->faceField.first(31).sliced(again->FaceName().size()) ==
               font->faceField.first(31).sliced(again->FaceName().size()));
    FUZZ_CHECK(ResultFontFile::Encode(*again) == written);
}

void CheckNotice(QByteArrayView bytes) {
    const bool enabled = AttentionNotice::Parse(bytes);
    FUZZ_CHECK(AttentionNotice::Parse(AttentionNotice::Serialize(enabled)) == enabled);
    // Only the first line that sets notices, saying 0 (spaces around it aside), switches them off.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    bool expected = true;
    for (qsizetype begin = 0; begin <= bytes.size();) {
        qsizetype end = bytes.indexOf('\n', begin);
        if (end < 0)
            end = bytes.size();
        qsizetype first = begin, last = end;
        while (first < last && space(bytes[first]))
            ++first;
        while (last > first && space(bytes[last - 1]))
            --last;
        const QByteArrayView line = bytes.sliced(first, last - first);
        if (line.startsWith("notices=")) {
            expected = line != "notices=0";
            break;
        }
        begin = end + 1;
    }
    FUZZ_CHECK(enabled == expected);
}

void CheckShare(QByteArrayView bytes) {
    const ShareSettings settings = ShareSettings::Decode(bytes);
    const QByteArray written = settings.Encode();
    FUZZ_CHECK(ShareSettings::Decode(written) == settings);
    FUZZ_CHECK(ShareSettings::Decode(written).Encode() == written);
    // One line per setting after the section line, whatever the values hold.
    FUZZ_CHECK(written.count('\n') == 7 && !written.contains('\r'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    switch (picks.InRange(0, 2)) {
    case 0:
        CheckResultFont(picks.Rest());
        break;
    case 1:
        CheckNotice(picks.Rest());
        break;
    default:
        CheckShare(picks.Rest());
        break;
    }
    return 0;
}
