// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NegatedFile.h"

#include <algorithm>

namespace NegatedFile {

void NegateInPlace(QByteArray& bytes) {
    // Uses its own data as out; std::transform allows the output to start at the input.
    NegateTo(bytes, bytes.data());
}

char* NegateTo(QByteArrayView bytes, char* out) {
    return std::transform(bytes.begin(), bytes.end(), out, Byte);
}

QByteArray Negate(QByteArrayView bytes) {
    // Copies first, then negates the copy: 0x01 becomes 0xFF, and 0x00 stays 0x00.
    QByteArray out(bytes.data(), bytes.size());
    NegateInPlace(out);
    return out;
}

AtomicFile::ReadResult Read(const QString& path) {
    AtomicFile::ReadResult result = AtomicFile::ReadAll(path, AtomicFile::MissingFile::CreateEmpty);
    // Only bytes that were read are negated; a failed read passes through with its error.
    if (result.bytes)
        NegateInPlace(*result.bytes);
    return result;
}

bool Write(const QString& path, QByteArrayView plain, QString* error) {
    return AtomicFile::Write(path, Negate(plain), error);
}

} // namespace NegatedFile
