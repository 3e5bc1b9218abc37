// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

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

// Choices read from the end of the input, the rest left for the bytes under test: the reading of
// libFuzzer's FuzzedDataProvider, so a corpus means the same to the fuzzer and to the replay in
// the test command, which the normal compiler builds without libFuzzer.
class Picks {
public:
    Picks(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // A value in [min, max], built from up to sizeof(T) bytes taken from the end.
    template <typename T> T InRange(T min, T max) {
        static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(quint64));
        const quint64 range = quint64(max) - quint64(min);
        quint64 result = 0;
        for (size_t offset = 0; offset < sizeof(T) * 8 && (range >> offset) > 0 && m_size != 0; offset += 8)
            result = (result << 8) | m_data[--m_size];
        if (range != std::numeric_limits<quint64>::max())
            result %= range + 1;
        return T(quint64(min) + result);
    }
    template <typename T> T Any() { return InRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()); }
    bool Bool() { return Any<quint8>() & 1; }
    // Up to n bytes from the front.
    QByteArrayView Front(size_t n) {
        n = std::min(n, m_size);
        const QByteArrayView front = Bytes(m_data, n);
        m_data += n;
        m_size -= n;
        return front;
    }
    // Whatever the choices left, from the front.
    QByteArrayView Rest() const { return Bytes(m_data, m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A folder for the files a target writes, in memory where the system has a memory file system:
// a write synced to the disk costs a real disk's wait per input.
inline const QTemporaryDir& ScratchDir() {
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/pelorin-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/pelorin-fuzz-XXXXXX"));
    return dir;
}

inline bool WriteFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace FuzzSupport
