#include "base/NegatedFile.h"

namespace NegatedFile {

void NegateInPlace(QByteArray& bytes) {
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(0u - static_cast<unsigned char>(c)));
}

QByteArray Negate(QByteArrayView bytes) {
    QByteArray out(bytes.data(), bytes.size());
    NegateInPlace(out);
    return out;
}

AtomicFile::ReadResult Read(const QString& path) {
    AtomicFile::ReadResult result = AtomicFile::ReadAll(path, AtomicFile::MissingFile::CreateEmpty);
    if (result.bytes)
        NegateInPlace(*result.bytes);
    return result;
}

bool Write(const QString& path, QByteArrayView plain, QString* error) {
    return AtomicFile::Write(path, Negate(plain), error);
}

} // namespace NegatedFile
