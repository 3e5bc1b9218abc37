// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AtomicFile.h"

// The data files keep every byte negated: stored = (256 - plain) mod 256. There is no key,
// header or checksum; the transformation is its own inverse.
namespace NegatedFile {

// One byte either way.
constexpr char Byte(char c) {
    return static_cast<char>(static_cast<unsigned char>(0u - static_cast<unsigned char>(c)));
}

QByteArray Negate(QByteArrayView bytes);
void NegateInPlace(QByteArray& bytes);
// Writes the bytes negated to out, which has room for them; returns the end of what it wrote.
char* NegateTo(QByteArrayView bytes, char* out);

// Reads the whole file and gives back the plain bytes. A missing file is created empty, as
// every reader of these files does.
[[nodiscard]] AtomicFile::ReadResult Read(const QString& path);

// Negates the plain bytes and replaces the file atomically.
[[nodiscard]] bool Write(const QString& path, QByteArrayView plain, QString* error = nullptr);

} // namespace NegatedFile
