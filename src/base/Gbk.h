#pragma once

#include <QByteArray>
#include <QString>

// All stored and processed text is GBK bytes; conversion happens only where text meets the
// user interface.
namespace Gbk {

QString ToUnicode(QByteArrayView gbk);
QByteArray FromUnicode(QStringView text);

} // namespace Gbk
