// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "base/NegatedFile.h"
#include "store/MessageStoreFormat.h"

#include <QFile>
#include <QtEndian>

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

QByteArray Wave(int frames) {
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const quint32 data = frames * 2;
    return "RIFF" + le32(36 + data) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) +
           le16(16) + "data" + le32(data) + QByteArray(data, 0);
}

} // namespace TestSupport
