// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/DetailResultModel.h"

#include "store/MessageStoreFormat.h"

#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Every row in the store's order, newest first.
std::vector<int> StoreOrder(const DetailSearch& search) {
    std::vector<int> rows(size_t(search.Count()));
    std::iota(rows.begin(), rows.end(), 0);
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
                                  std::vector<int> order) {
    beginResetModel();
    m_search = std::move(search);
    m_labels = labels;
    m_strings = strings;
    m_order = order.size() == size_t(m_search.Count()) ? std::move(order) : StoreOrder(m_search);
    endResetModel();
}

void DetailResultModel::SetMasked(bool masked) {
    if (masked == m_masked)
        return;
    m_masked = masked;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Label), index(rowCount() - 1, Text), {Qt::DisplayRole});
}

// A text key: its plain bytes, and the first of them packed into a number that orders as they do,
// so most comparisons look at no bytes.
struct DetailResultModel::TextKey {
    QByteArrayView plain;
    quint64 head = 0; // the first bytes, packed so that the numbers order as the bytes do

    explicit TextKey(QByteArrayView bytes = {}) : plain(bytes) {
        for (qsizetype i = 0; i < qsizetype(sizeof head); ++i)
            head = head << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    }
    bool operator<(const TextKey& other) const {
        if (head != other.head)
            return head < other.head;
        return plain.compare(other.plain) < 0;
    }
};

std::vector<std::pair<qint64, int>> DetailResultModel::NumberKeys(const DetailSearch& search, int column) {
    const auto& rows = search.Rows();
    std::vector<std::pair<qint64, int>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DetailRow& r = rows[i];
        const qint64 key = column == Number    ? r.number
                           : column == Mailbox ? r.mailbox
                           : column == Time    ? r.stamp
                                               : qint64(r.attention);
        keyed[i] = {key, int(i)};
    }
    return keyed;
}

std::vector<std::pair<DetailResultModel::TextKey, int>> DetailResultModel::TextKeys(const DetailSearch& search,
                                                                                    const DetailExport::Labels& labels,
                                                                                    bool label, QByteArray& plain) {
    // The label or the text as Split() parts them, their plain bytes one after the other in one
    // array; GBK orders the common characters by their reading.
    const QByteArrayView stored = search.Stored();
    std::array<QByteArray, kMailboxCount> storedLabels;
    for (size_t k = 0; k < storedLabels.size(); ++k)
        storedLabels[k] = NegatedFile::Negate(labels[k]);
    const auto& rows = search.Rows();
    std::vector<QByteArrayView> parts(rows.size());
    qsizetype total = 0;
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
        parts[i] = part;
        total += part.size();
    }
    plain.resize(total);
    char* out = plain.data();
    std::vector<std::pair<TextKey, int>> keyed(rows.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        char* const begin = std::exchange(out, NegatedFile::NegateTo(parts[i], out));
        keyed[i] = {TextKey(QByteArrayView(begin, out)), int(i)};
    }
    return keyed;
}

DetailSearch::Parts DetailResultModel::PartsOf(const DetailRow& row) const {
    return DetailSearch::Split(DetailSearch::Body(m_search.Stored(), row), m_labels[size_t(row.mailbox - 1)]);
}

QString DetailResultModel::WholeMessage(int row) const {
    const DetailRow& r = RowAt(row);
    return Gbk::ToUnicode(MessageQuery::Entry(m_search.Stored(), r.begin, r.numberEnd, r.end,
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
        return IsoTime(row.stamp).replace(QLatin1Char('T'), QLatin1Char(' '));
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
                                                int column, Qt::SortOrder order) {
    // Each row's key is taken once, into one array with the row, so the sort reads memory in
    // order. Equal keys keep the store's order, newest first, in either direction.
    const auto ordered = [order](auto keyed) {
        SortKeyed(keyed, order == Qt::AscendingOrder);
        std::vector<int> rows(keyed.size());
        for (size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].second;
        return rows;
    };
    if (column == Label || column == Text) {
        QByteArray plain;
        return ordered(TextKeys(search, labels, column == Label, plain));
    }
    if (column >= 0 && column < ColumnCount)
        return ordered(NumberKeys(search, column));
    return StoreOrder(search);
}

void DetailResultModel::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && column < ColumnCount)
        SetOrder(SortedOrder(m_search, m_labels, column, order));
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
