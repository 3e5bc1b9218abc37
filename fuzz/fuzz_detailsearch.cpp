// SPDX-License-Identifier: GPL-3.0-or-later
// data.dat bytes (stored form) searched by the detail search with conditions
// the input picks: the rows are exactly the records a plain reading of the
// decoded store finds passing; the CSV reads back as one line per row with the
// row's fields; the text export is the query bar's where the conditions are the
// query bar's.
#include "FuzzSupport.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "detailsearch/DetailCsv.h"
#include "store/MessageStoreFormat.h"
#include "support/CsvReader.h"

#include <bit>

using namespace MessageStoreFormat;

namespace {

bool IsLead(char c) {
    return uchar(c) >= 0x81 && uchar(c) <= 0xFE;
}

// Whether s stands in body from byte 8 on; with whole, from a character's first
// byte to a character's last.
bool Holds(const QByteArray& body, const QByteArray& s, bool whole) {
    if (s.isEmpty())
        return false;
    if (!whole)
        return body.indexOf(s, kRegionInBody) >= 0;
    QList<bool> boundary(body.size() + 1, false);
    for (qsizetype at = 0; at < body.size(); at += IsLead(body[at]) && at + 1 < body.size() ? 2 : 1)
        boundary[at] = true;
    boundary[body.size()] = true;
    for (qsizetype at = kRegionInBody; at + s.size() <= body.size(); ++at) {
        if (boundary[at] && boundary[at + s.size()] && body.sliced(at).startsWith(s))
            return true;
    }
    return false;
}

bool Passes(const Message& m, const DetailConditions& c, bool& attention) {
    if (!(c.mailboxes & DetailConditions::MailboxBit(m.mailbox)))
        return false;
    if (!c.day.isEmpty() && (c.day.size() < 2 || m.time.sliced(6, 2) != c.day.first(2)))
        return false;
    if (!c.range.Contains(m.time.toLongLong()))
        return false;
    QList<QByteArray> strings = c.strings;
    strings.removeAll(QByteArray());
    const auto holds = [&](const QByteArray& s) { return Holds(m.body, s, c.wholeCharacters); };
    if (!strings.isEmpty() && !(c.allStrings ? std::all_of(strings.begin(), strings.end(), holds)
                                             : std::any_of(strings.begin(), strings.end(), holds)))
        return false;
    attention = m.matched || std::any_of(c.attentionWords.begin(), c.attentionWords.end(),
                                         [&](const QByteArray& w) { return Holds(m.body, w, false); });
    if (c.attentionOnly && !attention)
        return false;
    return !c.phoneNumbersOnly || MaskPhoneNumbers(m.body) != m.body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Picks picks(data, size);
    DetailConditions c;
    c.mailboxes = picks.Any<quint8>() & DetailConditions::kAllMailboxes;
    c.allStrings = picks.Bool();
    c.wholeCharacters = picks.Bool();
    c.attentionOnly = picks.Bool();
    c.phoneNumbersOnly = picks.Bool();
    const bool bounded = picks.Bool();
    const qint64 fromDays = picks.InRange(0, 40), toDays = picks.InRange(0, 40);
    const int stringCount = picks.InRange(0, 2);
    for (int i = 0; i < stringCount; ++i)
        c.strings.append(picks.Front(picks.InRange(0, 4)).toByteArray());
    c.day = picks.Front(picks.InRange(0, 3)).toByteArray();
    c.attentionWords.append(picks.Front(picks.InRange(0, 3)).toByteArray());
    const QByteArray stored = picks.Rest().toByteArray();

    const QList<Message> messages = Decode(stored);
    if (bounded && !messages.isEmpty()) {
        // Days around the newest message's, so that ranges cut the store somewhere.
        const QDate newest = StampTime(messages.first().time).date();
        if (newest.isValid())
            c.range = TimeRange::Days(newest.addDays(20 - fromDays), newest.addDays(toDays - 20));
    }

    const DetailSearch search = DetailSearch::Run(stored, c);
    struct Expected {
        const Message* message;
        bool attention;
    };
    std::vector<Expected> expected;
    for (const Message& m : messages) {
        bool attention = false;
        if (Passes(m, c, attention))
            expected.push_back({&m, attention});
    }
    // Exactly those, in order, on any store: a start byte inside a record (which only a damaged
    // store holds) never begins a row of its own.
    FUZZ_CHECK(search.Count() == qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const DetailRow& row = search.Rows()[i];
        const Message& m = *expected[i].message;
        FUZZ_CHECK(row.begin == m.begin && row.end == m.end - 1 && row.NumberEnd() == m.begin + 3 + m.number.size());
        FUZZ_CHECK(search.StampOf(row) == m.time.toLongLong() && search.NumberOf(row) == m.number.toLongLong());
        FUZZ_CHECK(row.mailbox == m.mailbox && row.attention == expected[i].attention);
    }

    // Every mailbox with a message gets a label; a cut double-byte character is
    // left out.
    std::array<QByteArray, kMailboxCount> labels;
    search.FillMissingLabels(labels);
    for (int k = 1; k <= kMailboxCount; ++k) {
        const QByteArray& label = labels[size_t(k - 1)];
        FUZZ_CHECK(label.size() <= kLabelWidth && !label.endsWith(' '));
        const auto newest =
            std::find_if(messages.begin(), messages.end(), [k](const Message& m) { return m.mailbox == k; });
        FUZZ_CHECK(newest != messages.end() || label.isEmpty());
        if (newest != messages.end())
            FUZZ_CHECK(newest->body.startsWith(label));
    }

    // The CSV, newest first and in the reverse order: a header and one line of
    // six fields a row.
    std::vector<int> reversed(expected.size());
    for (size_t i = 0; i < reversed.size(); ++i)
        reversed[i] = int(reversed.size() - 1 - i);
    for (const std::vector<int>* order : std::array<const std::vector<int>*, 2>{nullptr, &reversed}) {
        QByteArray csv;
        DetailExport::WriteCsv(search, order, labels, [&](QByteArrayView piece) { csv += piece; });
        FUZZ_CHECK(csv.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> lines = TestSupport::ReadCsv(QString::fromUtf8(csv.sliced(3)));
        FUZZ_CHECK(lines.size() == qsizetype(expected.size()) + 1 &&
                   lines[0].join(QLatin1Char(',')) == QLatin1String("number,mailbox,label,text,time,attention"));
        for (size_t i = 0; i < expected.size(); ++i) {
            const DetailRow& row = search.Rows()[order ? size_t((*order)[i]) : i];
            const QStringList& fields = lines[qsizetype(i) + 1];
            FUZZ_CHECK(fields.size() == 6);
            FUZZ_CHECK(fields[0] == QString::fromLatin1(DetailSearch::Number(stored, row)) &&
                       fields[1] == QString::number(row.mailbox));
            const DetailSearch::Parts parts =
                DetailSearch::Split(DetailSearch::Body(stored, row), labels[size_t(row.mailbox - 1)]);
            FUZZ_CHECK(fields[2] == Gbk::ToUnicode(parts.label) && fields[3] == Gbk::ToUnicode(parts.text));
            FUZZ_CHECK(fields[4] == IsoTime(search.StampOf(row)) &&
                       fields[5] == QLatin1String(row.attention ? "1" : "0"));
        }
    }

    // Where the conditions are the query bar's, the text export is its result
    // text.
    const bool queryBarLike =
        c.strings.size() <= 1 && !c.wholeCharacters && !c.attentionOnly && !c.phoneNumbersOnly &&
        !c.range.IsBounded() &&
        (c.mailboxes == DetailConditions::kAllMailboxes || std::has_single_bit(unsigned(c.mailboxes)));
    if (queryBarLike) {
        QueryConditions q;
        q.mailbox = c.mailboxes == DetailConditions::kAllMailboxes ? 0 : std::countr_zero(unsigned(c.mailboxes)) + 1;
        q.characters = c.strings.value(0);
        q.day = c.day;
        QByteArray text;
        DetailExport::WriteText(search, nullptr, [&](QByteArrayView piece) { text += piece; });
        FUZZ_CHECK(text == MessageQuery::Run(stored, q).FullText(MessageQuery::Text::Plain));
    }
    return 0;
}
