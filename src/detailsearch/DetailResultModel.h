// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detailsearch/DetailCsv.h"
#include "detailsearch/DetailSearch.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

// The detail search's results as a table: number, mailbox, label, text, time, attention. It
// holds the places of the records in the store's image and reads a row only when it is shown, so
// hundreds of thousands of rows are set at once. Sorting reorders a list of row indices.
class DetailResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Mailbox, Label, Text, Time, Attention, ColumnCount };
    // The strings searched for, for the highlighting delegate (QStringList).
    static constexpr int kStringsRole = Qt::UserRole + 1;

    explicit DetailResultModel(QObject* parent = nullptr);

    // A row's key for sorting by label or text: the first eight plain bytes packed into a number
    // that orders as they do, and the part as stored, whose further bytes are compared only
    // where the numbers are equal. No plain copy of the texts is made.
    struct TextKey {
        quint64 head = 0;
        const char* stored = nullptr; // valid while the result's image lives
        qint32 size = 0;
        qint32 row = 0;
    };
    // The text column's keys of a result: each row's rank among the texts (equal texts, equal
    // ranks). Taken once per search, in its worker, so that sorting by text only counts them.
    using TextKeys = std::shared_ptr<const std::vector<qint32>>;
    static TextKeys TextSortKeys(const DetailSearch& search, const DetailExport::Labels& labels);

    // order: the rows in the order to show them (SortedOrder); empty: the store's order.
    // textKeys: TextSortKeys of the result, when taken.
    void SetResult(DetailSearch search, const DetailExport::Labels& labels, const QStringList& strings,
                   std::vector<int> order = {}, TextKeys textKeys = {});
    // The rows of a result sorted by a column, for SetResult or SetOrder. Touches no model, so it
    // may run on any thread; a column out of range gives the store's order. Sorting by text uses
    // textKeys when given.
    static std::vector<int> SortedOrder(const DetailSearch& search, const DetailExport::Labels& labels, int column,
                                        Qt::SortOrder order, const TextKeys& textKeys = {});
    const TextKeys& TextKeysOfResult() const { return m_textKeys; }
    // TextSortKeys of the result shown, taken after it was set.
    void SetTextKeys(TextKeys textKeys);
    // Shows the rows in this order (one index of Result() each); the selection goes with them.
    void SetOrder(std::vector<int> order);
    const DetailSearch& Result() const { return m_search; }
    const DetailExport::Labels& Labels() const { return m_labels; }
    // Row indices of Result() in the order shown.
    const std::vector<int>& Order() const { return m_order; }
    const DetailRow& RowAt(int row) const { return m_search.Rows()[size_t(m_order[size_t(row)])]; }

    // Phone numbers of label and text masked in what is shown.
    void SetMasked(bool masked);
    bool Masked() const { return m_masked; }

    // The label, text and time of a row as the query bar shows it, in one text.
    QString WholeMessage(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    DetailSearch::Parts PartsOf(const DetailRow& row) const;
    static std::vector<std::pair<qint64, int>> NumberKeys(const DetailSearch& search, int column);
    static std::vector<TextKey> PartKeys(const DetailSearch& search, const DetailExport::Labels& labels, bool label);

    DetailSearch m_search;
    DetailExport::Labels m_labels;
    QStringList m_strings;
    std::vector<int> m_order;
    TextKeys m_textKeys;
    bool m_masked = false;
};
