// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ResultFontFile.h"

#include "base/AtomicFile.h"
#include "base/Logging.h"

#include <QtEndian>

namespace ResultFontFile {

// The name is the field's bytes up to its first NUL, or the whole field when it holds none.
QByteArray ResultFont::FaceName() const {
    const qsizetype nul = faceField.indexOf('\0');
    return nul < 0 ? faceField : faceField.first(nul);
}

// Input shorter than kFileSize gives nothing, and bytes past it are ignored, so a missing file
// (read as empty by Load) yields no font.
std::optional<ResultFont> Parse(QByteArrayView bytes) {
    if (bytes.size() < kFileSize)
        return std::nullopt;
    ResultFont font;
    // Heights are kept in the low two bytes; the high two are written as zero.
    font.heightTwips = qFromBigEndian<quint16>(bytes.data() + 2);
    font.faceField = bytes.sliced(4, kFaceFieldSize).toByteArray();
    return font;
}

QByteArray Encode(const ResultFont& font) {
    QByteArray bytes(kFileSize, '\0');
    // The height goes in as four big-endian bytes, which Parse reads back from the low two.
    qToBigEndian<quint32>(quint32(font.heightTwips), bytes.data());
    // Passing the field through FaceField again ensures a NUL follows the name, even when
    // faceField lacks one.
    const QByteArray field = FaceField(font.FaceName(), font.faceField);
    bytes.replace(4, kFaceFieldSize, field);
    return bytes;
}

// The name is cut to one byte short of the field so its NUL always fits. A four-byte name fills
// bytes 0-3 and byte 4 becomes NUL, while later bytes stay as previous held them.
QByteArray FaceField(QByteArrayView name, QByteArrayView previous) {
    QByteArray field = previous.first(std::min(previous.size(), kFaceFieldSize)).toByteArray();
    field.resize(kFaceFieldSize, '\0');
    const qsizetype length = std::min(name.size(), kFaceFieldSize - 1);
    field.replace(0, length, name.first(length));
    field[length] = '\0';
    return field;
}

std::optional<ResultFont> Load(const QString& path) {
    const AtomicFile::ReadResult read = AtomicFile::ReadAll(path, AtomicFile::MissingFile::ReadEmpty);
    if (!read.ok()) {
        qCWarning(lcSearch) << "result font: cannot read" << path << read.error;
        return std::nullopt;
    }
    return Parse(*read.bytes);
}

bool Save(const QString& path, const ResultFont& font, QString* error) {
    QString why;
    if (!AtomicFile::Write(path, Encode(font), &why)) {
        qCWarning(lcSearch) << "result font: cannot write" << path << why;
        if (error)
            *error = why;
        return false;
    }
    return true;
}

} // namespace ResultFontFile
