// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: report where and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace FuzzSupport {

inline QByteArrayView Bytes(const uint8_t* data, size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Cuts the bytes into pieces whose lengths (1 to 8) the bytes themselves pick, so the fuzzer
// explores cuts together with the contents.
template <typename Feed> void FeedInCuts(QByteArrayView bytes, Feed feed) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = qMin<qsizetype>(1 + quint8(bytes[at]) % 8, bytes.size() - at);
        feed(bytes.sliced(at, length));
        at += length;
    }
}

} // namespace FuzzSupport
