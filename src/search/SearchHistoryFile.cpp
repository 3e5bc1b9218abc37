// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchHistoryFile.h"

#include "base/Logging.h"
#include "base/NegatedFile.h"

namespace SearchHistoryFile {

QList<QByteArray> Parse(QByteArrayView plain) {
    QList<QByteArray> entries;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = plain.indexOf('\n', pos);
        if (start < 0)
            break;
        const qsizetype end = plain.indexOf('\r', start + 1);
        if (end < 0)
            break;
        // A second LF before the CR means the first entry was cut short: the newer one counts.
        const qsizetype restart = plain.sliced(start + 1, end - start - 1).lastIndexOf('\n');
        const qsizetype from = restart < 0 ? start + 1 : start + 1 + restart + 1;
        entries.append(plain.sliced(from, end - from).toByteArray());
        pos = end + 1;
    }
    return entries;
}

LoadResult Load(const QString& path) {
    const AtomicFile::ReadResult read = NegatedFile::Read(path);
    if (!read.ok()) {
        qCWarning(lcSearch) << "search history: cannot read" << path << read.error;
        return {std::nullopt, read.error};
    }
    return {Parse(*read.bytes), {}};
}

RememberResult Remember(const QString& path, QByteArrayView text, QString* error) {
    if (text.isEmpty() || text.contains('\n') || text.contains('\r'))
        return RememberResult::NotStorable;
    AtomicFile::ReadResult read = NegatedFile::Read(path);
    if (!read.ok()) {
        qCWarning(lcSearch) << "search history: cannot read" << path << read.error;
        if (error)
            *error = read.error;
        return RememberResult::Failed;
    }
    QByteArray& plain = *read.bytes;
    if (Parse(plain).contains(text))
        return RememberResult::Known;
    plain += '\n';
    plain += text;
    plain += '\r';
    QString why;
    if (!NegatedFile::Write(path, plain, &why)) {
        qCWarning(lcSearch) << "search history: cannot write" << path << why;
        if (error)
            *error = why;
        return RememberResult::Failed;
    }
    return RememberResult::Added;
}

} // namespace SearchHistoryFile
