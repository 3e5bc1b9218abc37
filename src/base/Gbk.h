// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// All stored and processed text is GBK bytes; conversion happens only where text meets the
// user interface.
namespace Gbk {

QString ToUnicode(QByteArrayView gbk);
QByteArray FromUnicode(QStringView text);
// The GBK bytes of text, or nothing when GBK cannot hold all of it (such a text is in no stored
// message).
std::optional<QByteArray> FromUnicodeExactly(QStringView text);

} // namespace Gbk
