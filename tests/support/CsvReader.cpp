// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CsvReader.h"

namespace TestSupport {

QList<QStringList> ReadCsv(const QString& text) {
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.last().append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            rows.last().append(field);
            field.clear();
            rows.append(QStringList{});
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !rows.last().isEmpty())
        rows.last().append(field);
    if (rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace TestSupport
