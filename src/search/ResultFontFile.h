// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// fcfg.ini: the query results' font, exactly 36 bytes: the character height in twips (4 bytes,
// most significant first) and the 32-byte face-name field (the name, NUL, then whatever the
// field held before). Not negated.
namespace ResultFontFile {

inline constexpr qsizetype kFileSize = 36;
inline constexpr qsizetype kFaceFieldSize = 32;

struct ResultFont {
    int heightTwips = 0;  // only the low 16 bits are kept
    QByteArray faceField; // the whole 32-byte field
    // The name in the field (GBK), up to its NUL.
    QByteArray FaceName() const;
};

// The font the bytes hold; nothing when they are fewer than 36.
std::optional<ResultFont> Parse(QByteArrayView bytes);
QByteArray Encode(const ResultFont& font);

// The face-name field holding name (cut to 31 bytes so its NUL fits), the rest of the 32 bytes
// taken from previous (zeros where it has none).
QByteArray FaceField(QByteArrayView name, QByteArrayView previous = {});

// A missing, unreadable or short file gives nothing; nothing is created.
std::optional<ResultFont> Load(const QString& path);
// Replaces the file atomically; false (and *error) when it could not.
[[nodiscard]] bool Save(const QString& path, const ResultFont& font, QString* error = nullptr);

} // namespace ResultFontFile
