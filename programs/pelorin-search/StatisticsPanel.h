// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detailsearch/DetailCsv.h"
#include "detailsearch/DetailStatistics.h"

#include <QWidget>

class CHoverButton;
class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QTableView;
class StatisticsTableModel;

// The statistics of a detail search: how many messages were found per day or per hour of the
// day, one series per searched mailbox, as a bar or line chart beside a table of the numbers.
// The chart can be saved as a PNG picture.
class CStatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit CStatisticsPanel(QWidget* parent = nullptr);
    ~CStatisticsPanel() override;

    // mailboxes: the set searched, bit k-1 for mailbox k (DetailConditions::MailboxBit); labels:
    // the mailboxes' current labels (GBK), shown after "信箱k".
    void SetResult(const DetailSearch& search, quint8 mailboxes, const DetailExport::Labels& labels);

    // Renders the chart as it is shown and replaces the file at path with it; false and the
    // reason in *error when it cannot be written.
    bool ExportPng(const QString& path, QString* error = nullptr) const;

    const DetailStatistics& Statistics() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Rebuild();
    void FitRowHeight();
    void FitTableWidth();
    // Labels the time axis at every so many days or hours, as many as fit across the chart.
    void ThinAxisLabels();
    // The time axis's label of a bar or point.
    QString AxisLabel(std::size_t point) const;
    void ExportChart();

    QComboBox* m_span = nullptr;
    QComboBox* m_kind = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QTableView* m_table = nullptr;
    StatisticsTableModel* m_model = nullptr;
    CHoverButton* m_export = nullptr;
    QCategoryAxis* m_timeAxis = nullptr;
    std::size_t m_group = 1;  // days or hours to a bar or point
    std::size_t m_points = 0; // bars or points of each series
    int m_labelStep = 0;
    bool m_daysOfOneYear = false; // the axis tells days without their year
};
