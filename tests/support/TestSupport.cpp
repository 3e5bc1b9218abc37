// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "base/NegatedFile.h"
#include "store/MessageStoreFormat.h"

#include <QFile>

namespace TestSupport {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

QByteArray StoredRecord(int mailbox, const char* timeDigits) {
    static qint64 number = 0;
    QByteArray record = MessageStoreFormat::EncodeRecord(mailbox, false, ++number, "L        ", "text",
                                                         QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    const qsizetype time = record.size() - 1 - MessageStoreFormat::kTimeDigits;
    record.replace(time, MessageStoreFormat::kTimeDigits, NegatedFile::Negate(QByteArray(timeDigits)));
    return record;
}

} // namespace TestSupport
