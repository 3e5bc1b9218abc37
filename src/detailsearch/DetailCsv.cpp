// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailCsv.h"

#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"
#include "store/MessageStoreFormat.h"

#include <algorithm>

namespace {

constexpr qsizetype kChunkBytes = 1 << 20;

// Hands the rows' pieces to sink a megabyte at a time, and the rows done to progress with each.
// piece appends one row to the chunk.
void ForRows(const DetailSearch& search, const std::vector<int>* order, QByteArray first,
             const std::function<void(QByteArray&, const DetailRow&)>& piece, const DetailExport::Sink& sink,
             const DetailExport::Progress& progress) {
    // The chunk grows to a megabyte once and keeps that room: a short result takes no more.
    QByteArray chunk = std::move(first);
    const qsizetype count = order ? qsizetype(order->size()) : search.Count();
    for (qsizetype i = 0; i < count; ++i) {
        piece(chunk, search.Rows()[size_t(order ? (*order)[size_t(i)] : i)]);
        if (chunk.size() >= kChunkBytes) {
            sink(chunk);
            chunk.resize(0);
            if (progress)
                progress(i + 1, count);
        }
    }
    if (!chunk.isEmpty())
        sink(chunk);
    if (progress)
        progress(count, count);
}

// A CSV field from UTF-8 bytes: quoted when it holds a comma, a quote or a line break, quotes
// doubled.
void AppendCsvField(QByteArray& out, QByteArrayView utf8) {
    const bool quoted =
        std::any_of(utf8.begin(), utf8.end(), [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; });
    if (!quoted) {
        out.append(utf8);
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

namespace DetailExport {

QByteArray CsvField(const QString& value) {
    QByteArray field;
    AppendCsvField(field, value.toUtf8());
    return field;
}

void WriteCsv(const DetailSearch& search, const std::vector<int>* order, const Labels& labels, const Sink& sink,
              MessageQuery::Text kind, const Progress& progress) {
    const QByteArray& stored = search.Stored();
    // Buffers kept over the rows: hundreds of thousands are written.
    QByteArray body, utf8;
    QString unicode;
    const auto appendPart = [&](QByteArray& out, QByteArrayView gbk) {
        const QByteArray masked = kind == MessageQuery::Text::Masked ? MaskPhoneNumbers(gbk) : QByteArray();
        unicode = Gbk::ToUnicode(kind == MessageQuery::Text::Masked ? QByteArrayView(masked) : gbk);
        utf8 = unicode.toUtf8();
        AppendCsvField(out, utf8);
    };
    ForRows(
        search, order, QByteArray("\xEF\xBB\xBFnumber,mailbox,label,text,time,attention\r\n"),
        [&](QByteArray& out, const DetailRow& row) {
            const QByteArrayView storedBody = DetailSearch::StoredBody(stored, row);
            body.resize(storedBody.size());
            NegatedFile::NegateTo(storedBody, body.data());
            const qsizetype labelEnd = MessageStoreFormat::LabelEnd(body, labels[size_t(row.mailbox - 1)]);
            QByteArrayView label = QByteArrayView(body).first(labelEnd);
            while (label.endsWith(' '))
                label.chop(1);
            const qsizetype numberAt = out.size();
            out += MessageStoreFormat::CounterDigits(stored, row.begin, row.NumberEnd());
            NegatedFile::NegateTo(QByteArrayView(out).sliced(numberAt), out.data() + numberAt);
            out += ',';
            out += char('0' + row.mailbox);
            out += ',';
            appendPart(out, label);
            out += ',';
            appendPart(out, QByteArrayView(body).sliced(labelEnd));
            out += ',';
            AppendIsoTime(out, DetailSearch::Stamp(stored, row));
            out += row.attention ? ",1\r\n" : ",0\r\n";
        },
        sink, progress);
}

void WriteText(const DetailSearch& search, const std::vector<int>* order, const Sink& sink, MessageQuery::Text kind,
               const Progress& progress) {
    const QByteArray& stored = search.Stored();
    ForRows(
        search, order, MessageQuery::CountLine(order ? qsizetype(order->size()) : search.Count()),
        [&](QByteArray& out, const DetailRow& row) {
            out += MessageQuery::Entry(stored, row.begin, row.NumberEnd(), row.end, kind);
        },
        sink, progress);
}

} // namespace DetailExport
