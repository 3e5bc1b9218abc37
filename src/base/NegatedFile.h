#pragma once

#include "base/AtomicFile.h"

// The data files keep every byte negated: stored = (256 - plain) mod 256. There is no key,
// header or checksum; the transformation is its own inverse.
namespace NegatedFile {

QByteArray Negate(QByteArrayView bytes);
void NegateInPlace(QByteArray& bytes);

// Reads the whole file and gives back the plain bytes. A missing file is created empty, as
// every reader of these files does.
[[nodiscard]] AtomicFile::ReadResult Read(const QString& path);

// Negates the plain bytes and replaces the file atomically.
[[nodiscard]] bool Write(const QString& path, QByteArrayView plain, QString* error = nullptr);

} // namespace NegatedFile
