// SPDX-License-Identifier: GPL-3.0-or-later
// Phone-number masking on arbitrary text, against a plain reading of the rule.
#include "FuzzSupport.h"
#include "base/TextHelpers.h"

namespace {
bool IsPhoneByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '_';
}

QByteArray Reference(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    for (qsizetype i = 0; i < out.size();) {
        qsizetype j = i;
        while (j < out.size() && IsPhoneByte(out[j]))
            ++j;
        if (j - i >= 6)
            out.replace(i, j - i, QByteArray(j - i, '*'));
        i = qMax(j, i + 1);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text = FuzzSupport::Bytes(data, size);
    const QByteArray masked = MaskPhoneNumbers(text);
    FUZZ_CHECK(masked == Reference(text));
    FUZZ_CHECK(MaskPhoneNumbers(masked) == masked);
    return 0;
}
