// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detailsearch/DetailSearch.h"
#include "search/MessageQuery.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <vector>

// The export of detail-search results. CSV: UTF-8 with a byte order mark, a header line, then
// one line per message with its number, mailbox, label, text, ISO 8601 time and attention flag
// (1 or 0), fields quoted by RFC 4180 where they need it, lines ended by CR LF.
namespace DetailExport {

using Labels = std::array<QByteArray, kMailboxCount>; // the mailboxes' current labels (GBK)
using Sink = std::function<void(QByteArrayView)>;
// Rows written so far, of all rows; called every megabyte or so and at the end.
using Progress = std::function<void(qsizetype done, qsizetype total)>;

// One CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
QByteArray CsvField(const QString& value);

// The rows of search in the order given (all of them, newest first, without an order); with
// Text::Masked the phone numbers in labels and texts are masked.
void WriteCsv(const DetailSearch& search, const std::vector<int>* order, const Labels& labels, const Sink& sink,
              MessageQuery::Text kind = MessageQuery::Text::Plain, const Progress& progress = {});
// The same rows as the query bar lists them (GBK): the count line and one entry each.
void WriteText(const DetailSearch& search, const std::vector<int>* order, const Sink& sink,
               MessageQuery::Text kind = MessageQuery::Text::Plain, const Progress& progress = {});

} // namespace DetailExport
