#include "search/DetailResultModel.h"

#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "search/MessageQuery.h"

#include <algorithm>
#include <numeric>

DetailResultModel::DetailResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void DetailResultModel::SetResult(DetailSearch search, const DetailExport::Labels& labels, const QStringList& strings) {
    beginResetModel();
    m_search = std::move(search);
    m_labels = labels;
    m_strings = strings;
    m_order.resize(size_t(m_search.Count()));
    std::iota(m_order.begin(), m_order.end(), 0);
    endResetModel();
}

void DetailResultModel::SetMasked(bool masked) {
    if (masked == m_masked)
        return;
    m_masked = masked;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Label), index(rowCount() - 1, Text), {Qt::DisplayRole});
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

void DetailResultModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    for (const QModelIndex& i : before)
        rowsBefore.push_back(m_order[size_t(i.row())]);

    const auto& rows = m_search.Rows();
    // Label and text compare as their bytes: GBK orders the common characters by their reading.
    std::vector<QByteArray> keys;
    if (column == Label || column == Text) {
        keys.reserve(rows.size());
        for (const DetailRow& r : rows) {
            const auto parts = PartsOf(r);
            keys.push_back(column == Label ? parts.label : parts.text);
        }
    }
    auto less = [&](int a, int b) {
        const DetailRow &x = rows[size_t(a)], &y = rows[size_t(b)];
        switch (column) {
        case Number:
            return x.number < y.number;
        case Mailbox:
            return x.mailbox < y.mailbox;
        case Label:
        case Text:
            return keys[size_t(a)] < keys[size_t(b)];
        case Time:
            return x.stamp < y.stamp;
        default:
            return x.attention < y.attention;
        }
    };
    // Equal keys keep the store's order, newest first.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), less);
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });

    std::vector<int> position(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        position[size_t(m_order[i])] = int(i);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(position[size_t(rowsBefore[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
