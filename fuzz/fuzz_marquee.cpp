// SPDX-License-Identifier: GPL-3.0-or-later
// The scrolling caption fed arbitrary texts (pieces of the input between NUL bytes).
#include "FuzzSupport.h"
#include "app/Marquee.h"

#include <QList>

namespace {
bool IsLeadByte(char c) {
    return quint8(c) >= 0x81 && quint8(c) != 0xFF;
}

// Whether offset falls between characters of the text, reading it from its start.
bool AtCharacterBoundary(const QByteArray& text, qsizetype offset) {
    qsizetype i = 0;
    while (i < offset)
        i += IsLeadByte(text[i]) ? 2 : 1;
    return i == offset;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> texts = FuzzSupport::Bytes(data, size).toByteArray().split('\0');
    qsizetype next = 0;
    QByteArray current;
    qsizetype ticksOfCurrent = 0;
    const auto restart = [&] {
        current = texts[next++ % texts.size()];
        ticksOfCurrent = 0;
        return current;
    };

    Marquee marquee;
    for (qsizetype tick = 0; tick < 2 * qsizetype(size) + 8; ++tick) {
        const std::optional<QByteArray> caption = marquee.Tick(restart);
        ++ticksOfCurrent;
        // One byte goes per tick; a text ends no later than one tick after its last byte.
        FUZZ_CHECK(ticksOfCurrent <= current.size() + 1);
        FUZZ_CHECK(current.endsWith(marquee.Text()));
        if (!caption)
            continue;
        FUZZ_CHECK(*caption == marquee.Text());
        // Half of a double-byte character is never shown at the front.
        FUZZ_CHECK(AtCharacterBoundary(current, current.size() - caption->size()));
        FUZZ_CHECK(caption->size() < current.size() || current.isEmpty());
    }
    return 0;
}
