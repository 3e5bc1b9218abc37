// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"

#include <QByteArray>
#include <QList>

// The query done the long way, as three filtering passes over de-negated copies, each making a
// new buffer of the records it keeps: the reference the one-pass query must agree with, and the
// baseline it is measured against.
namespace ThreePassQuery {

struct Rec {
    qsizetype p, k, e; // LF, first CR, second CR in the buffer
};

inline QList<Rec> Walk(const QByteArray& buf) {
    QList<Rec> recs;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype p = buf.indexOf('\n', pos);
        if (p < 0)
            break;
        const qsizetype k = buf.indexOf('\r', p + 1);
        if (k < 0)
            break;
        const qsizetype e = buf.indexOf('\r', k + 1);
        if (e < 0)
            break;
        recs.append({p, k, e});
        pos = e + 1;
    }
    return recs;
}

inline QByteArray Copy(const QByteArray& buf, const Rec& r) {
    return buf.mid(r.p, r.e + 1 - r.p);
}

inline QByteArray Query(const QByteArray& stored, int mailbox, const QByteArray& chars, const QByteArray& day,
                        bool masked) {
    QByteArray buf = NegatedFile::Negate(stored);
    if (mailbox >= 1 && mailbox <= 7) {
        QByteArray next;
        for (const Rec& r : Walk(buf))
            if (buf[r.p + 1] == char(mailbox))
                next += Copy(buf, r);
        buf = next;
    }
    if (!chars.isEmpty()) {
        QByteArray next;
        for (const Rec& r : Walk(buf)) {
            for (qsizetype i = r.k + 9; i + chars.size() <= r.e - 14; ++i) {
                if (QByteArrayView(buf).sliced(i, chars.size()) == chars) {
                    next += Copy(buf, r);
                    break;
                }
            }
        }
        buf = next;
    }
    if (!day.isEmpty()) {
        const char second = day.size() > 1 ? day[1] : '\0';
        QByteArray next;
        for (const Rec& r : Walk(buf))
            if (buf[r.e - 8] == day[0] && buf[r.e - 7] == second)
                next += Copy(buf, r);
        buf = next;
    }
    QByteArray out;
    long count = 0;
    for (const Rec& r : Walk(buf)) {
        const QByteArray t = buf.mid(r.e - 14, 14);
        const QByteArray line = buf.mid(r.k + 1, r.e - 14 - r.k - 1) + ' ' + t.mid(0, 4) + Gbk::FromUnicode(u"年") +
                                t.mid(4, 2) + Gbk::FromUnicode(u"月") + t.mid(6, 2) + Gbk::FromUnicode(u"日") +
                                t.mid(8, 2) + ':' + t.mid(10, 2) + ':' + t.mid(12, 2) + "\r\n\r\n";
        out += buf.mid(r.p + 3, r.k - r.p - 3) + "  " + (masked ? MaskPhoneNumbers(line) : line);
        ++count;
    }
    return Gbk::FromUnicode(u"共搜索到") + QByteArray::number(qlonglong(count)) + Gbk::FromUnicode(u"条信息。") +
           "\r\n" + out;
}

} // namespace ThreePassQuery
