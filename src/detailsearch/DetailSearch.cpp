// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailSearch.h"

#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "messages/AttentionTable.h"
#include "search/MessageQuery.h"
#include "store/MessageStoreFormat.h"

#include <QFile>

#include <QString>

using namespace MessageStoreFormat;

namespace {

bool IsLeadByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}

} // namespace

namespace {

// Looks for needle in text as Contains() says; with Negated the text and the needle are both as
// the store keeps them, which equal bytes still match, and only character boundaries need the
// plain byte.
template <bool Negated>
bool ContainsIn(QByteArrayView text, qsizetype characterStart, qsizetype from, QByteArrayView needle, bool whole) {
    if (needle.isEmpty() || from + needle.size() > text.size())
        return false;
    if (!whole)
        return text.indexOf(needle, from) >= 0;
    // A match must begin on a character and end where one ends.
    auto step = [&](qsizetype at) {
        const char c = Negated ? NegatedFile::Byte(text[at]) : text[at];
        return IsLeadByte(c) && at + 1 < text.size() ? 2 : 1;
    };
    qsizetype at = characterStart;
    while (at < from)
        at += step(at);
    for (; at + needle.size() <= text.size(); at += step(at)) {
        if (text.sliced(at, needle.size()) != needle)
            continue;
        qsizetype after = at;
        while (after < at + needle.size())
            after += step(after);
        if (after == at + needle.size())
            return true;
    }
    return false;
}

} // namespace

bool DetailSearch::Contains(QByteArrayView text, qsizetype characterStart, qsizetype from, QByteArrayView needle,
                            bool whole) {
    return ContainsIn<false>(text, characterStart, from, needle, whole);
}

DetailSearch DetailSearch::Run(const QByteArray& storedBytes, const DetailConditions& conditions) {
    DetailSearch search;
    search.m_stored = storedBytes;
    const QByteArrayView stored = storedBytes;

    // The strings and words as the store keeps bytes: the records are searched where they lie.
    QList<QByteArray> strings;
    for (const QByteArray& s : conditions.strings) {
        if (!s.isEmpty())
            strings.append(NegatedFile::Negate(s));
    }
    QList<QByteArray> words;
    for (const QByteArray& w : conditions.attentionWords)
        words.append(NegatedFile::Negate(w));

    // A string every message must hold drives the search, as in the query bar: only the records
    // it occurs in are looked at, and byte for byte it need not be looked for again.
    const bool driven = !strings.isEmpty() && (conditions.allStrings || strings.size() == 1);
    const qsizetype checkedFrom = driven && !conditions.wholeCharacters ? 1 : 0;
    const bool stringsLeft = strings.size() > checkedFrom;
    auto rows = std::make_shared<std::vector<DetailRow>>();
    const auto consider = [&](const MessageStoreFormat::RecordSpan& r) {
        const QByteArrayView body = MessageStoreFormat::Body(stored, r.numberEnd, r.end);
        if (stringsLeft) {
            const auto found = [&](const QByteArray& s) {
                return ContainsIn<true>(body, 0, kRegionInBody, s, conditions.wholeCharacters);
            };
            const bool pass = conditions.allStrings ? std::all_of(strings.begin() + checkedFrom, strings.end(), found)
                                                    : std::any_of(strings.begin(), strings.end(), found);
            if (!pass)
                return;
        }
        const bool attention = r.matched || std::any_of(words.begin(), words.end(), [&](const QByteArray& w) {
                                   return ContainsIn<true>(body, 0, kRegionInBody, w, false);
                               });
        if (conditions.attentionOnly && !attention)
            return;
        if (conditions.phoneNumbersOnly) {
            const QByteArray plain = NegatedFile::Negate(body);
            if (MaskPhoneNumbers(plain) == plain)
                return;
        }
        rows->push_back({r.begin, r.end, quint8(r.numberEnd - r.begin), quint8(r.mailbox), attention});
    };
    MessageQuery::ForEachRecordPassing(stored, driven ? QByteArrayView(strings.first()) : QByteArrayView(),
                                       conditions.mailboxes, conditions.day, conditions.range, consider);
    search.m_rows = std::move(rows);
    return search;
}

void DetailSearch::FillMissingLabels(std::array<QByteArray, kMailboxCount>& labels) const {
    // The newest record of each mailbox without a label: the store is walked from the front only
    // until every one is found.
    quint8 missing = 0;
    for (int k = 1; k <= kMailboxCount; ++k) {
        if (labels[size_t(k - 1)].isEmpty())
            missing |= MailboxBit(k);
    }
    qsizetype pos = 0;
    while (missing != 0) {
        const auto r = MessageStoreFormat::NextRecord(m_stored, pos);
        if (!r)
            break;
        pos = r->end + 1;
        if (!(missing & MailboxBit(r->mailbox)))
            continue;
        missing &= quint8(~MailboxBit(r->mailbox));
        QByteArray& label = labels[size_t(r->mailbox - 1)];
        label = Split(NegatedFile::Negate(MessageStoreFormat::Body(m_stored, r->numberEnd, r->end)), {}).label;
        // A double-byte character that the ninth byte cut in two is left out.
        qsizetype at = 0;
        while (at < label.size())
            at += IsLeadByte(label[at]) ? 2 : 1;
        if (at > label.size())
            label.chop(1);
        while (label.endsWith(' '))
            label.chop(1);
    }
}

QByteArray DetailSearch::Number(const QByteArray& stored, const DetailRow& row) {
    return NegatedFile::Negate(CounterDigits(stored, row.begin, row.NumberEnd()));
}

qint64 DetailSearch::NumberValue(QByteArrayView stored, const DetailRow& row) {
    return StoredDecimal(CounterDigits(stored, row.begin, row.NumberEnd()));
}

qint64 DetailSearch::Stamp(QByteArrayView stored, const DetailRow& row) {
    return StoredTimeStamp(stored, row.end);
}

QByteArrayView DetailSearch::StoredBody(QByteArrayView stored, const DetailRow& row) {
    return MessageStoreFormat::Body(stored, row.NumberEnd(), row.end);
}

QByteArray DetailSearch::Body(const QByteArray& stored, const DetailRow& row) {
    return NegatedFile::Negate(StoredBody(stored, row));
}

DetailSearch::Parts DetailSearch::Split(QByteArrayView body, QByteArrayView currentLabel) {
    const qsizetype labelEnd = MessageStoreFormat::LabelEnd(body, currentLabel);
    QByteArray label = body.first(labelEnd).toByteArray();
    while (label.endsWith(' '))
        label.chop(1);
    return {label, body.sliced(labelEnd).toByteArray()};
}

void AppendIsoTime(QByteArray& out, qint64 stamp) {
    char digits[MessageStoreFormat::kTimeDigits];
    for (int i = MessageStoreFormat::kTimeDigits - 1; i >= 0; --i, stamp /= 10)
        digits[i] = char('0' + stamp % 10);
    const char iso[] = {digits[0],  digits[1],  digits[2], digits[3],  '-',       digits[4], digits[5],
                        '-',        digits[6],  digits[7], 'T',        digits[8], digits[9], ':',
                        digits[10], digits[11], ':',       digits[12], digits[13]};
    out.append(iso, sizeof iso);
}

QString IsoTime(qint64 stamp) {
    QByteArray iso;
    AppendIsoTime(iso, stamp);
    return QString::fromLatin1(iso);
}

namespace DetailFiles {

namespace {
QByteArray ReadOnly(const QString& fileName) {
    QFile file(DataDirectory::ExistingFilePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

std::array<QByteArray, kMailboxCount> Labels() {
    Settings settings;
    ConfigFile::Parse(ReadOnly(DataFile::kSettings), settings);
    std::array<QByteArray, kMailboxCount> labels;
    for (int k = 1; k <= kMailboxCount; ++k)
        labels[size_t(k - 1)] = settings.Mailbox(k).name;
    return labels;
}

std::array<QByteArray, kMailboxCount> Labels(const DetailSearch& search) {
    std::array<QByteArray, kMailboxCount> labels = Labels();
    search.FillMissingLabels(labels);
    return labels;
}

QList<QByteArray> AttentionWords() {
    QList<QByteArray> words;
    for (const AttentionWord& w :
         AttentionWordFormat::Words(NegatedFile::Negate(ReadOnly(DataFile::kAttentionWords)))) {
        if (!w.word.isEmpty())
            words.append(w.word);
    }
    return words;
}

} // namespace DetailFiles
