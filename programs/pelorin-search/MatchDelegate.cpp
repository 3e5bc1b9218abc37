// SPDX-License-Identifier: GPL-3.0-or-later
#include "MatchDelegate.h"

#include "detailsearch/DetailResultModel.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {
const QColor kMarkColour(255, 230, 0);
} // namespace

QList<std::pair<int, int>> CMatchDelegate::Matches(const QString& text, const QStringList& strings) {
    QList<std::pair<int, int>> found;
    for (const QString& s : strings) {
        if (s.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(s); at >= 0; at = text.indexOf(s, at + 1))
            found.append({int(at), int(s.size())});
    }
    std::sort(found.begin(), found.end());
    QList<std::pair<int, int>> joined;
    for (const auto& [start, length] : found) {
        if (!joined.isEmpty() && start <= joined.last().first + joined.last().second) {
            auto& last = joined.last();
            last.second = std::max(last.first + last.second, start + length) - last.first;
        } else {
            joined.append({start, length});
        }
    }
    return joined;
}

void CMatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int column = index.column();
    const QStringList strings = index.data(DetailResultModel::kStringsRole).toStringList();
    if ((column != DetailResultModel::Label && column != DetailResultModel::Text) || strings.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const auto matches = Matches(text, strings);
    if (matches.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell without its text (background, selection, focus), then the text with its marks.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : matches) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setBackground(kMarkColour);
        range.format.setForeground(QColor(Qt::black));
        formats.append(range);
    }
    QTextLayout layout(text, opt.font, painter->device());
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(textRect);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = textRect.top() + (textRect.height() - line.height()) / 2;
    layout.draw(painter, QPointF(textRect.left() + margin, top));
    painter->restore();
}
