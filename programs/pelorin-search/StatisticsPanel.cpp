// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatisticsPanel.h"

#include "base/AtomicFile.h"
#include "base/Gbk.h"
#include "detailsearch/DetailSearch.h"
#include "widgets/HoverButton.h"
#include "widgets/MessageBox.h"
#include "widgets/Pickers.h"

#include <QAbstractTableModel>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableView>
#include <QValueAxis>
#include <algorithm>

namespace {

using Counts = DetailStatistics::Counts;

const QString kTotal = QStringLiteral("合计");

// One colour a mailbox, the same whichever others were searched.
QColor MailboxColor(int mailbox) {
    static const QRgb kColors[kMailboxCount] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2};
    return QColor(kColors[mailbox - 1]);
}

QString DayText(QDate day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString HourText(int hour) {
    return QStringLiteral("%1时").arg(hour, 2, 10, QLatin1Char('0'));
}

} // namespace

// The numbers of the chart: a row per day or hour, the messages of a date or an hour that is none
// in a row of their own, and the totals last; a column per searched mailbox and the total.
class StatisticsTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(DetailStatistics statistics, std::vector<int> mailboxes, QStringList names) {
        beginResetModel();
        m_statistics = std::move(statistics);
        m_mailboxes = std::move(mailboxes);
        m_names = std::move(names);
        endResetModel();
    }
    void SetByDay(bool byDay) {
        beginResetModel();
        m_byDay = byDay;
        endResetModel();
    }

    const DetailStatistics& Statistics() const { return m_statistics; }
    const std::vector<int>& Mailboxes() const { return m_mailboxes; }
    const QStringList& Names() const { return m_names; }
    bool ByDay() const { return m_byDay; }
    std::size_t Periods() const { return m_byDay ? m_statistics.days.size() : DetailStatistics::kHours; }
    const Counts& PeriodCounts(std::size_t period) const {
        return m_byDay ? m_statistics.days[period] : m_statistics.hours[period];
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(Periods() + (HasOdd() ? 1 : 0) + 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_mailboxes.size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const Counts& counts = RowCounts(std::size_t(index.row()));
        const std::size_t column = std::size_t(index.column());
        if (column < m_mailboxes.size())
            return counts[std::size_t(m_mailboxes[column] - 1)];
        qint64 sum = 0;
        for (int mailbox : m_mailboxes)
            sum += counts[std::size_t(mailbox - 1)];
        return sum;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || section < 0)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (orientation == Qt::Horizontal)
            return section < m_names.size() ? m_names.at(section) : kTotal;
        const std::size_t row = std::size_t(section);
        if (row < Periods())
            return m_byDay ? DayText(m_statistics.Day(row)) : HourText(section);
        if (row == Periods() && HasOdd())
            return m_byDay ? QStringLiteral("日期不明") : QStringLiteral("时间不明");
        return kTotal;
    }

private:
    const Counts& Odd() const { return m_byDay ? m_statistics.undatedDays : m_statistics.unknownHours; }
    bool HasOdd() const { return DetailStatistics::Sum(Odd()) > 0; }
    const Counts& RowCounts(std::size_t row) const {
        if (row < Periods())
            return PeriodCounts(row);
        return row == Periods() && HasOdd() ? Odd() : m_statistics.total;
    }

    DetailStatistics m_statistics;
    std::vector<int> m_mailboxes; // the ones searched, ascending
    QStringList m_names;          // their series names
    bool m_byDay = true;
};

CStatisticsPanel::CStatisticsPanel(QWidget* parent) : QWidget(parent) {
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("statisticsSpan"));
    m_span->addItems({QStringLiteral("按天"), QStringLiteral("按小时")});
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("statisticsKind"));
    m_kind->addItems({QStringLiteral("柱状图"), QStringLiteral("折线图")});
    m_export = new CHoverButton(QStringLiteral("导出图片"), this);
    m_export->setObjectName(QStringLiteral("exportChart"));
    m_export->UseParentBackground();

    m_chartView = new QChartView(this);
    m_chartView->setObjectName(QStringLiteral("statisticsChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setBackgroundBrush(Qt::NoBrush);
    // The window's tiled background shows behind the chart.
    m_chartView->viewport()->setAutoFillBackground(false);
    m_chartView->installEventFilter(this);

    m_model = new StatisticsTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("statisticsTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rows of the same height are laid out without measuring each, so a long table stays quick.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FitRowHeight();

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("统计："), this));
    choices->addWidget(m_span);
    choices->addWidget(new QLabel(QStringLiteral("图形："), this));
    choices->addWidget(m_kind);
    choices->addStretch(1);
    choices->addWidget(m_export);
    // The chart above the table, both across the whole width: a day's bars and labels get room,
    // and seven mailboxes and the totals fit side by side in the table.
    auto* body = new QSplitter(Qt::Vertical, this);
    body->setObjectName(QStringLiteral("statisticsSplitter"));
    body->setChildrenCollapsible(false);
    body->addWidget(m_chartView);
    body->addWidget(m_table);
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 2);
    // Bars a reader can compare, over the axis, its title and the legend.
    m_chartView->setMinimumHeight(fontMetrics().height() * 16);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(body, 1);

    connect(m_span, &QComboBox::currentIndexChanged, this, &CStatisticsPanel::Rebuild);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &CStatisticsPanel::Rebuild);
    connect(m_export, &QPushButton::clicked, this, &CStatisticsPanel::ExportChart);
    Rebuild();
}

CStatisticsPanel::~CStatisticsPanel() = default;

void CStatisticsPanel::SetResult(const DetailSearch& search, quint8 mailboxes, const DetailExport::Labels& labels) {
    std::vector<int> searched;
    QStringList names;
    for (int mailbox = 1; mailbox <= kMailboxCount; ++mailbox) {
        if (!(mailboxes & DetailConditions::MailboxBit(mailbox)))
            continue;
        searched.push_back(mailbox);
        const QString label = Gbk::ToUnicode(labels[std::size_t(mailbox - 1)]).trimmed();
        names << (QStringLiteral("信箱%1").arg(mailbox) + (label.isEmpty() ? QString() : QLatin1Char(' ') + label));
    }
    m_model->SetResult(DetailStatistics::Of(search), std::move(searched), std::move(names));
    Rebuild();
}

const DetailStatistics& CStatisticsPanel::Statistics() const {
    return m_model->Statistics();
}

void CStatisticsPanel::Rebuild() {
    const bool byDay = m_span->currentIndex() == 0;
    m_model->SetByDay(byDay);

    // A new chart each time: what an old one showed is gone at once, not at the next turn of the
    // event loop, so an export right after shows only the new one.
    QChart* const old = m_chart;
    m_chart = new QChart;
    m_chart->setBackgroundVisible(false);
    // The panel gives the chart its frame; the bars get the height.
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    const std::size_t periods = m_model->Periods();
    // More days than a chart can tell apart go a few to a bar or point; the table keeps each day.
    constexpr std::size_t kMostChartPoints = 400;
    m_group = std::max<std::size_t>(1, (periods + kMostChartPoints - 1) / kMostChartPoints);
    m_points = (periods + m_group - 1) / m_group;
    m_chart->setTitle(!byDay         ? QStringLiteral("每小时的信息条数")
                      : m_group == 1 ? QStringLiteral("每天的信息条数")
                                     : QStringLiteral("每%1天的信息条数").arg(m_group));
    const DetailStatistics& statistics = m_model->Statistics();
    // Days of one year are told by month and day, the year standing once in the axis title.
    m_daysOfOneYear = byDay && periods > 0 && statistics.Day(0).year() == statistics.Day(periods - 1).year();
    m_timeAxis = new QCategoryAxis;
    m_timeAxis->setTitleText(!byDay            ? QStringLiteral("小时")
                             : m_daysOfOneYear ? QStringLiteral("日期（%1年）").arg(statistics.Day(0).year())
                                               : QStringLiteral("日期"));
    m_timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Level labels, thinned out to the room there is (ThinAxisLabels), each shown whole: upright
    // ones would take the height the bars need.
    m_timeAxis->setTruncateLabels(false);
    auto* countAxis = new QValueAxis;
    countAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(countAxis, Qt::AlignLeft);
    // The chart speaks in the window's font.
    QFont bold = font();
    bold.setBold(true);
    m_chart->setTitleFont(bold);
    m_chart->legend()->setFont(font());
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_timeAxis), static_cast<QAbstractAxis*>(countAxis)}) {
        axis->setLabelsFont(font());
        axis->setTitleFont(bold);
    }

    const std::vector<int>& mailboxes = m_model->Mailboxes();
    const QStringList& names = m_model->Names();
    qint64 top = 0;
    const auto valuesOf = [&](int mailbox) {
        QList<qreal> values;
        values.reserve(qsizetype(m_points));
        for (std::size_t first = 0; first < periods; first += m_group) {
            qint64 count = 0;
            for (std::size_t i = first; i < std::min(periods, first + m_group); ++i)
                count += m_model->PeriodCounts(i)[std::size_t(mailbox - 1)];
            top = std::max(top, count);
            values.append(qreal(count));
        }
        return values;
    };
    const auto attach = [&](QAbstractSeries* series) {
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(countAxis);
    };
    if (m_kind->currentIndex() == 0) {
        // Side by side while each bar keeps some width; a year of days is one stacked bar a day.
        constexpr std::size_t kMostBarsSideBySide = 150;
        QAbstractBarSeries* bars = m_points * mailboxes.size() <= kMostBarsSideBySide
                                       ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                       : new QStackedBarSeries;
        for (std::size_t k = 0; k < mailboxes.size(); ++k) {
            auto* set = new QBarSet(names[qsizetype(k)]);
            set->append(valuesOf(mailboxes[k]));
            bars->append(set);
        }
        attach(bars);
        const bool thin = qobject_cast<QStackedBarSeries*>(bars);
        // Bars a pixel or two wide: without gaps and outlines, so that their colour shows.
        bars->setBarWidth(thin ? 1.0 : 0.8);
        for (std::size_t k = 0; k < mailboxes.size(); ++k) {
            QBarSet* set = bars->barSets()[qsizetype(k)];
            set->setColor(MailboxColor(mailboxes[k]));
            if (thin)
                set->setPen(Qt::NoPen);
        }
    } else {
        for (std::size_t k = 0; k < mailboxes.size(); ++k) {
            const QList<qreal> values = valuesOf(mailboxes[k]);
            QList<QPointF> points;
            points.reserve(values.size());
            for (qsizetype i = 0; i < values.size(); ++i)
                points.append(QPointF(qreal(i), values[i]));
            auto* line = new QLineSeries;
            line->setName(names[qsizetype(k)]);
            line->replace(points);
            // A lone day would draw nothing without its point.
            line->setPointsVisible(m_points <= 2 * DetailStatistics::kHours);
            attach(line);
            line->setColor(MailboxColor(mailboxes[k]));
        }
    }
    m_timeAxis->setStartValue(-0.5);
    m_timeAxis->setRange(-0.5, qreal(std::max<std::size_t>(m_points, 1)) - 0.5);
    // Whole numbers only: a few messages get a tick each.
    constexpr qint64 kTicksForEach = 10;
    if (top <= kTicksForEach) {
        countAxis->setRange(0, qreal(std::max<qint64>(top, 1)));
        countAxis->setTickCount(int(std::max<qint64>(top, 1)) + 1);
    } else {
        countAxis->setRange(0, qreal(top));
        countAxis->applyNiceNumbers();
    }
    m_chartView->setChart(m_chart);
    delete old;
    m_labelStep = 0;
    ThinAxisLabels();
    FitTableWidth();
}

void CStatisticsPanel::FitTableWidth() {
    // The table is never narrower than its columns: every mailbox and the totals stay in view.
    m_table->resizeColumnsToContents();
    m_table->setMinimumWidth(m_table->verticalHeader()->sizeHint().width() + m_table->horizontalHeader()->length() +
                             m_table->verticalScrollBar()->sizeHint().width() + 2 * m_table->frameWidth());
}

void CStatisticsPanel::ThinAxisLabels() {
    if (!m_timeAxis)
        return;
    const bool byDay = m_model->ByDay();
    const int points = int(m_points);
    const QFontMetrics metrics(m_timeAxis->labelsFont());
    // Each label takes its width and a gap of a line's height.
    const int room = metrics.horizontalAdvance(AxisLabel(0)) + metrics.height();
    const int width = std::max(1, m_chartView->width() - 2 * metrics.height() - 60);
    const int fit = std::max(1, width / room);
    const int needed = (points + fit - 1) / fit;
    // Steps a reader counts in: whole weeks and months, or hours that divide the day.
    static const std::vector<int> kDaySteps = {1, 2, 7, 14, 28, 56, 91, 182, 364};
    static const std::vector<int> kHourSteps = {1, 2, 3, 4, 6, 12};
    const std::vector<int>& steps = byDay ? kDaySteps : kHourSteps;
    const auto nice = std::lower_bound(steps.begin(), steps.end(), needed);
    const int step = nice != steps.end() ? *nice : (needed + steps.back() - 1) / steps.back() * steps.back();
    if (step == m_labelStep)
        return;
    m_labelStep = step;
    const QStringList old = m_timeAxis->categoriesLabels();
    for (const QString& label : old)
        m_timeAxis->remove(label);
    for (int i = 0; i < points; i += step)
        m_timeAxis->append(AxisLabel(std::size_t(i)), i);
}

QString CStatisticsPanel::AxisLabel(std::size_t point) const {
    if (!m_model->ByDay())
        return QStringLiteral("%1").arg(point, 2, 10, QLatin1Char('0'));
    const QDate day = m_model->Statistics().Day(point * m_group);
    return m_daysOfOneYear ? day.toString(QStringLiteral("MM-dd")) : DayText(day);
}

void CStatisticsPanel::FitRowHeight() {
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
}

void CStatisticsPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_chart) {
        FitRowHeight();
        Rebuild();
    }
}

bool CStatisticsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_chartView && event->type() == QEvent::Resize)
        ThinAxisLabels();
    return QWidget::eventFilter(watched, event);
}

bool CStatisticsPanel::ExportPng(const QString& path, QString* error) const {
    // The chart lays itself out on posted events: bring it up to date with what it shows.
    QCoreApplication::sendPostedEvents(m_chart, QEvent::LayoutRequest);
    // On white, as the picture is seen outside the window, as sharp as the screen shows it.
    const qreal ratio = m_chartView->devicePixelRatioF();
    QImage image(m_chartView->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        m_chartView->render(&painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("无法生成 PNG 图片");
        return false;
    }
    return AtomicFile::Write(path, png, error);
}

void CStatisticsPanel::ExportChart() {
    const std::optional<QString> path = Pickers::SaveFile(this, QStringLiteral("导出图片"), QStringLiteral("统计.png"),
                                                          QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("png"));
    if (!path)
        return;
    QString error;
    if (!ExportPng(*path, &error))
        MessageBox::Show(this, QStringLiteral("图片无法写入 %1：%2").arg(QDir::toNativeSeparators(*path), error),
                         QStringLiteral("错误"), MessageBox::Icon::Error);
}
