// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RetentionDays.h"

#include <limits>

namespace RetentionDays {

int Parse(QStringView text) {
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    qint64 value = 0;
    constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        value = std::min(kLimit, value * 10 + (text[pos].unicode() - u'0'));
    if (negative)
        return int(-value);
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

QString Clamp(const QString& text) {
    const int days = Parse(text);
    if (days < kMinimum)
        return QString::number(kMinimum);
    if (days > kMaximum)
        return QString::number(kMaximum);
    return text;
}

} // namespace RetentionDays
