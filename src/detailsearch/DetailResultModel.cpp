// SPDX-License-Identifier: GPL-3.0-or-later
#include "detailsearch/DetailResultModel.h"

#include "store/MessageStoreFormat.h"

#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

// Every row in the store's order, newest first.
std::vector<int> StoreOrder(const DetailSearch& search) {
    std::vector<int> rows(size_t(search.Count()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Compares two keys' parts as plain bytes beyond their packed heads: <0, 0 or >0.
int CompareTails(const DetailResultModel::TextKey& a, const DetailResultModel::TextKey& b) {
    const qint32 n = std::min(a.size, b.size);
    qint32 i = qint32(sizeof a.head);
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a.stored + i, 8);
        std::memcpy(&y, b.stored + i, 8);
        if (x != y) {
            // The first stored byte that differs (little-endian loads) decides, as plain bytes.
            const int at = i + std::countr_zero(qFromLittleEndian(x) ^ qFromLittleEndian(y)) / 8;
            return static_cast<unsigned char>(NegatedFile::Byte(a.stored[at])) -
                   static_cast<unsigned char>(NegatedFile::Byte(b.stored[at]));
        }
    }
    for (; i < n; ++i) {
        if (a.stored[i] != b.stored[i])
            return static_cast<unsigned char>(NegatedFile::Byte(a.stored[i])) -
                   static_cast<unsigned char>(NegatedFile::Byte(b.stored[i]));
    }
    return a.size - b.size;
}

// The rows in the keys' order; equal keys keep the store's order, newest first, in either
// direction.
std::vector<int> SortedRows(std::vector<DetailResultModel::TextKey> keys, bool up) {
    using Key = DetailResultModel::TextKey;
    const auto text = [](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        return CompareTails(a, b);
    };
    if (up)
        std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            const int c = text(a, b);
            return c != 0 ? c < 0 : a.row < b.row;
        });
    else
        std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            const int c = text(a, b);
            return c != 0 ? c > 0 : a.row < b.row;
        });
    std::vector<int> rows(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        rows[i] = keys[i].row;
    return rows;
}

// The rows in the order of their ranks (a counting sort); equal ranks keep the store's order in
// either direction.
std::vector<int> ByRank(const std::vector<qint32>& ranks, bool up) {
    const qint32 highest = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end());
    std::vector<qsizetype> next(size_t(highest) + 1, 0); // the count of each rank, then where it goes
    for (const qint32 rank : ranks)
        ++next[size_t(rank)];
    qsizetype at = 0;
    for (qint32 k = 0; k <= highest; ++k) {
        qsizetype& slot = next[size_t(up ? k : highest - k)];
        at += std::exchange(slot, at);
    }
    std::vector<int> rows(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i)
        rows[size_t(next[size_t(ranks[i])]++)] = int(i);
    return rows;
}

template <typename Key> void SortKeyed(std::vector<std::pair<Key, int>>& keyed, bool up) {
    if (up)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
}

} // namespace

DetailResultModel::DetailResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void DetailResultModel::SetResult(DetailSearch search, const DetailExport::Labels& labels, const QStringList& strings,
                                  std::vector<int> order, TextKeys textKeys) {
    beginResetModel();
    m_search = std::move(search);
    m_textKeys = std::move(textKeys);
    m_labels = labels;
    m_strings = strings;
    m_order = order.size() == size_t(m_search.Count()) ? std::move(order) : StoreOrder(m_search);
    endResetModel();
}

void DetailResultModel::SetTextKeys(TextKeys textKeys) {
    if (textKeys && textKeys->size() == m_search.Rows().size())
        m_textKeys = std::move(textKeys);
}

void DetailResultModel::SetMasked(bool masked) {
    if (masked == m_masked)
        return;
    m_masked = masked;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Label), index(rowCount() - 1, Text), {Qt::DisplayRole});
}

std::vector<std::pair<qint64, int>> DetailResultModel::NumberKeys(const DetailSearch& search, int column) {
    const auto& rows = search.Rows();
    std::vector<std::pair<qint64, int>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DetailRow& r = rows[i];
        const qint64 key = column == Number    ? search.NumberOf(r)
                           : column == Mailbox ? r.mailbox
                           : column == Time    ? search.StampOf(r)
                                               : qint64(r.attention);
        keyed[i] = {key, int(i)};
    }
    return keyed;
}

std::vector<DetailResultModel::TextKey> DetailResultModel::PartKeys(const DetailSearch& search,
                                                                    const DetailExport::Labels& labels, bool label) {
    // The label or the text as Split() parts them; GBK orders the common characters by their
    // reading.
    const QByteArrayView stored = search.Stored();
    std::array<QByteArray, kMailboxCount> storedLabels;
    for (size_t k = 0; k < storedLabels.size(); ++k)
        storedLabels[k] = NegatedFile::Negate(labels[k]);
    const auto& rows = search.Rows();
    std::vector<TextKey> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DetailRow& r = rows[i];
        const QByteArrayView body = DetailSearch::StoredBody(stored, r);
        const qsizetype labelEnd = MessageStoreFormat::LabelEnd(body, storedLabels[size_t(r.mailbox - 1)]);
        QByteArrayView part = label ? body.first(labelEnd) : body.sliced(labelEnd);
        if (label) {
            constexpr char kStoredSpace = NegatedFile::Byte(' ');
            while (part.endsWith(kStoredSpace))
                part.chop(1);
        }
        TextKey& key = keys[i];
        for (qsizetype b = 0; b < qsizetype(sizeof key.head); ++b)
            key.head = key.head << 8 | (b < part.size() ? static_cast<unsigned char>(NegatedFile::Byte(part[b])) : 0u);
        key.stored = part.data();
        key.size = qint32(part.size());
        key.row = qint32(i);
    }
    return keys;
}

DetailResultModel::TextKeys DetailResultModel::TextSortKeys(const DetailSearch& search,
                                                            const DetailExport::Labels& labels) {
    const std::vector<TextKey> keys = PartKeys(search, labels, false);
    const std::vector<int> rows = SortedRows(keys, true);
    std::vector<qint32> ranks(keys.size());
    qint32 rank = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TextKey& key = keys[size_t(rows[i])];
        if (i > 0) {
            const TextKey& before = keys[size_t(rows[i - 1])];
            rank += key.head != before.head || CompareTails(key, before) != 0;
        }
        ranks[size_t(rows[i])] = rank;
    }
    return std::make_shared<const std::vector<qint32>>(std::move(ranks));
}

DetailSearch::Parts DetailResultModel::PartsOf(const DetailRow& row) const {
    return DetailSearch::Split(DetailSearch::Body(m_search.Stored(), row), m_labels[size_t(row.mailbox - 1)]);
}

QString DetailResultModel::WholeMessage(int row) const {
    const DetailRow& r = RowAt(row);
    return Gbk::ToUnicode(MessageQuery::Entry(m_search.Stored(), r.begin, r.NumberEnd(), r.end,
                                              m_masked ? MessageQuery::Text::Masked : MessageQuery::Text::Plain))
        .trimmed();
}

int DetailResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_order.size());
}

int DetailResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DetailResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == kStringsRole)
        return m_strings;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const DetailRow& row = RowAt(index.row());
    switch (index.column()) {
    case Number:
        return QString::fromLatin1(DetailSearch::Number(m_search.Stored(), row));
    case Mailbox:
        return int(row.mailbox);
    case Label:
    case Text: {
        const auto parts = PartsOf(row);
        const QByteArray& part = index.column() == Label ? parts.label : parts.text;
        return Gbk::ToUnicode(m_masked ? MaskPhoneNumbers(part) : part);
    }
    case Time:
        return IsoTime(m_search.StampOf(row)).replace(QLatin1Char('T'), QLatin1Char(' '));
    case Attention:
        return row.attention ? QStringLiteral("★") : QString();
    }
    return {};
}

QVariant DetailResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString kTitles[] = {QStringLiteral("编号"), QStringLiteral("信箱"), QStringLiteral("标签"),
                                      QStringLiteral("内容"), QStringLiteral("时间"), QStringLiteral("关注")};
    return section >= 0 && section < ColumnCount ? kTitles[section] : QVariant();
}

std::vector<int> DetailResultModel::SortedOrder(const DetailSearch& search, const DetailExport::Labels& labels,
                                                int column, Qt::SortOrder order, const TextKeys& textKeys) {
    // Each row's key is taken once, into one array with the row, so the sort reads memory in
    // order. Equal keys keep the store's order, newest first, in either direction.
    const auto ordered = [order](auto keyed) {
        SortKeyed(keyed, order == Qt::AscendingOrder);
        std::vector<int> rows(keyed.size());
        for (size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].second;
        return rows;
    };
    if (column == Text && textKeys && textKeys->size() == search.Rows().size())
        return ByRank(*textKeys, order == Qt::AscendingOrder);
    if (column == Label || column == Text)
        return SortedRows(PartKeys(search, labels, column == Label), order == Qt::AscendingOrder);
    if (column >= 0 && column < ColumnCount)
        return ordered(NumberKeys(search, column));
    return StoreOrder(search);
}

void DetailResultModel::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && column < ColumnCount)
        SetOrder(SortedOrder(m_search, m_labels, column, order, m_textKeys));
}

void DetailResultModel::SetOrder(std::vector<int> order) {
    if (order.size() != m_order.size())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    for (const QModelIndex& i : before)
        rowsBefore.push_back(m_order[size_t(i.row())]);
    m_order = std::move(order);
    std::vector<int> position(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        position[size_t(m_order[i])] = int(i);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(position[size_t(rowsBefore[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
