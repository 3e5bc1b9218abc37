// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

namespace {
// Opening a converter looks the encoding up and builds its tables: one per thread serves every
// call. Stateless, so a call never sees what the one before left unfinished.
QStringDecoder& Decoder() {
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    decoder.resetState();
    return decoder;
}

QStringEncoder& Encoder() {
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    encoder.resetState();
    return encoder;
}
} // namespace

QString ToUnicode(QByteArrayView gbk) {
    QStringDecoder& decoder = Decoder();
    if (!decoder.isValid())
        return QString::fromLatin1(gbk);
    return decoder.decode(gbk);
}

QByteArray FromUnicode(QStringView text) {
    QStringEncoder& encoder = Encoder();
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

std::optional<QByteArray> FromUnicodeExactly(QStringView text) {
    // A converter of its own: the error it reports is this text's alone.
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || ToUnicode(bytes) != text)
        return std::nullopt;
    return bytes;
}

} // namespace Gbk
