// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QString ToUnicode(QByteArrayView gbk) {
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(gbk);
    return decoder.decode(gbk);
}

QByteArray FromUnicode(QStringView text) {
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

std::optional<QByteArray> FromUnicodeExactly(QStringView text) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || ToUnicode(bytes) != text)
        return std::nullopt;
    return bytes;
}

} // namespace Gbk
