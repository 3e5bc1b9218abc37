// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/TimeRange.h"

#include "store/MessageStoreFormat.h"

#include <QDateTime>

qint64 TimeRange::Stamp(QDate date, int hour, int minute, int second) {
    return ((((qint64(date.year()) * 100 + date.month()) * 100 + date.day()) * 100 + hour) * 100 + minute) * 100 +
           second;
}

TimeRange TimeRange::Days(QDate first, QDate last) {
    return {Stamp(first), Stamp(last, 23, 59, 59)};
}

std::optional<qint64> TimeRange::Parse(const QString& text, End end) {
    const bool upper = end == End::To;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid() && text.size() == 10)
        return upper ? Stamp(date, 23, 59, 59) : Stamp(date);
    const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (moment.isValid() && text.size() == 16)
        return Stamp(moment.date(), moment.time().hour(), moment.time().minute(), upper ? 59 : 0);
    return std::nullopt;
}

qint64 StoredTimeStamp(QByteArrayView stored, qsizetype end) {
    if (end - MessageStoreFormat::kTimeDigits < 0 || end > stored.size())
        return -1;
    return MessageStoreFormat::StoredDecimal(MessageStoreFormat::TimeDigits(stored, end));
}
