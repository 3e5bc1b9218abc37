// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TextHelpers.h"

#include <algorithm>

namespace {
bool IsPhoneByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '_';
}
} // namespace

QByteArray MaskPhoneNumbers(QByteArrayView text) {
    QByteArray out(text.data(), text.size());
    char* const bytes = out.data(); // one copy, masked in place
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= out.size(); ++i) {
        if (i < out.size() && IsPhoneByte(bytes[i]))
            continue;
        if (i - runStart >= 6)
            std::fill(bytes + runStart, bytes + i, '*');
        runStart = i + 1;
    }
    return out;
}

QString ClockText(const QDateTime& time) {
    static const QString kWeekdays[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                        QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                        QStringLiteral("六")};
    const QDate d = time.date();
    const QTime t = time.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(d.year()) + QStringLiteral("年") + two(d.month()) + QStringLiteral("月") + two(d.day()) +
           QStringLiteral("日 星期") + kWeekdays[d.dayOfWeek() % 7] + QLatin1Char(' ') + two(t.hour()) +
           QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
}

QByteArray PaddedNumber(qint64 value, int width) {
    QByteArray digits = QByteArray::number(value);
    if (digits.size() < width)
        digits.prepend(QByteArray(width - digits.size(), '0'));
    return digits;
}

QByteArray PaddedRight(QByteArrayView text, int width) {
    QByteArray out(text.data(), text.size());
    if (out.size() < width)
        out.append(QByteArray(width - out.size(), ' '));
    return out;
}
