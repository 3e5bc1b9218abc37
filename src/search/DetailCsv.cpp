// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/DetailCsv.h"

#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"

namespace {

constexpr qsizetype kChunkBytes = 1 << 20;

// Hands the rows' pieces to sink a megabyte at a time.
void ForRows(const DetailSearch& search, const std::vector<int>* order, QByteArray first,
             const std::function<QByteArray(const DetailRow&)>& piece, const DetailExport::Sink& sink) {
    QByteArray chunk = std::move(first);
    const qsizetype count = order ? qsizetype(order->size()) : search.Count();
    for (qsizetype i = 0; i < count; ++i) {
        chunk += piece(search.Rows()[size_t(order ? (*order)[size_t(i)] : i)]);
        if (chunk.size() >= kChunkBytes) {
            sink(chunk);
            chunk.resize(0);
        }
    }
    if (!chunk.isEmpty())
        sink(chunk);
}

} // namespace

namespace DetailExport {

QByteArray CsvField(const QString& value) {
    QByteArray field = value.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

void WriteCsv(const DetailSearch& search, const std::vector<int>* order, const Labels& labels, const Sink& sink,
              MessageQuery::Text kind) {
    const QByteArray& stored = search.Stored();
    auto shown = [kind](const QByteArray& part) {
        return Gbk::ToUnicode(kind == MessageQuery::Text::Masked ? MaskPhoneNumbers(part) : part);
    };
    ForRows(
        search, order, QByteArray("\xEF\xBB\xBFnumber,mailbox,label,text,time,attention\r\n"),
        [&](const DetailRow& row) {
            const auto parts = DetailSearch::Split(DetailSearch::Body(stored, row), labels[size_t(row.mailbox - 1)]);
            return CsvField(QString::fromLatin1(DetailSearch::Number(stored, row))) + ',' +
                   QByteArray::number(row.mailbox) + ',' + CsvField(shown(parts.label)) + ',' +
                   CsvField(shown(parts.text)) + ',' + IsoTime(row.stamp).toLatin1() + ',' +
                   (row.attention ? '1' : '0') + "\r\n";
        },
        sink);
}

void WriteText(const DetailSearch& search, const std::vector<int>* order, const Sink& sink, MessageQuery::Text kind) {
    const QByteArray& stored = search.Stored();
    ForRows(
        search, order, MessageQuery::CountLine(order ? qsizetype(order->size()) : search.Count()),
        [&](const DetailRow& row) { return MessageQuery::Entry(stored, row.begin, row.numberEnd, row.end, kind); },
        sink);
}

} // namespace DetailExport
