// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Whole-file reads and crash-safe whole-file rewrites. A rewrite goes to a temporary file in the
// same folder that is renamed over the old one, so a reader sees either the old or the new file
// and a failed write leaves the old one untouched.
namespace AtomicFile {

// What reading a file that is not there gives: a failure, an empty file that is created, or
// empty bytes (nothing is created).
enum class MissingFile { Fail, CreateEmpty, ReadEmpty };

struct ReadResult {
    std::optional<QByteArray> bytes; // empty optional: the file could not be read
    QString error;                   // why not, for the user
    // Set when bytes lie in memory this holds (a mapping of the file): they stay valid while this
    // lives, and no copy of bytes may outlive it.
    std::shared_ptr<const void> mapping;
    bool ok() const { return bytes.has_value(); }
};

[[nodiscard]] ReadResult ReadAll(const QString& path, MissingFile missing = MissingFile::Fail);

// Receives the bytes of a file being written, piece by piece.
using Sink = std::function<void(QByteArrayView)>;

// The same as Write, the bytes handed by produce to its sink in pieces: a large file is never
// held whole in memory. A piece that cannot be written fails the whole; the old file stays.
[[nodiscard]] bool WriteStreamed(const QString& path, const std::function<void(const Sink&)>& produce,
                                 QString* error = nullptr);

// Returns false (and the reason in *error) when the file could not be replaced; the old file
// is then as it was.
[[nodiscard]] bool Write(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace AtomicFile
