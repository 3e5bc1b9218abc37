// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Draws a cell of the detail-search table with every occurrence of the searched strings marked.
// The strings come from the model (DetailResultModel::kStringsRole); cells of other columns, and
// all cells when nothing was searched for, are drawn as usual.
class CMatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the strings occur in text: (start, length) pairs in order, overlaps joined.
    static QList<std::pair<int, int>> Matches(const QString& text, const QStringList& strings);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
