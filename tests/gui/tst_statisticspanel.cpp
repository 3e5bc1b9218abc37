// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailSearchDlg.h"
#include "GuiTestSupport.h"
#include "StatisticsPanel.h"
#include "base/Gbk.h"
#include "detailsearch/DetailSearch.h"
#include "support/TestSupport.h"
#include "widgets/DialogUnits.h"
#include "widgets/HoverButton.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"
#include "widgets/TileBkDialog.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImage>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

const quint8 kSearched = DetailConditions::MailboxBit(1) | DetailConditions::MailboxBit(3);

// Mailboxes 1 and 3 searched, 4 not; 30 February is no real date.
DetailSearch Fixture() {
    QByteArray stored;
    for (const auto& [mailbox, digits] : QList<std::pair<int, const char*>>{{3, "20260230120000"},
                                                                            {3, "20260201090000"},
                                                                            {1, "20260201080000"},
                                                                            {4, "20260131100000"},
                                                                            {3, "20260130231000"},
                                                                            {1, "20260130084500"},
                                                                            {1, "20260130081500"}})
        stored += TestSupport::StoredRecord(mailbox, digits);
    DetailConditions conditions;
    conditions.mailboxes = kSearched;
    return DetailSearch::Run(stored, conditions);
}

DetailExport::Labels FixtureLabels() {
    DetailExport::Labels labels;
    labels[0] = Gbk::FromUnicode(u"货运");
    labels[3] = "unused";
    return labels;
}

// The table as text: each row's header and numbers.
QStringList TableText(QTableView* table) {
    QStringList rows;
    const QAbstractItemModel* model = table->model();
    QStringList header;
    for (int c = 0; c < model->columnCount(); ++c)
        header << model->headerData(c, Qt::Horizontal).toString();
    rows << header.join(QLatin1Char('|'));
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row{model->headerData(r, Qt::Vertical).toString()};
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

bool HasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

// The labels the chart shows that read whole as pattern says, and what is wrong with the shown
// labels: one cut short, or one overlapping another.
struct ShownLabels {
    int whole = 0;
    QStringList faults;
};
ShownLabels LabelsShown(QChartView* view, const QString& pattern) {
    QCoreApplication::sendPostedEvents(view->chart(), QEvent::LayoutRequest);
    const QRegularExpression match(pattern);
    ShownLabels result;
    QList<QRectF> placed;
    for (QGraphicsItem* item : view->scene()->items()) {
        const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible())
            continue;
        const QString label = text->toPlainText();
        if (label.contains(QStringLiteral("...")) || label.contains(QChar(0x2026)))
            result.faults << QStringLiteral("cut: ") + label;
        if (!match.match(label).hasMatch())
            continue;
        ++result.whole;
        const QRectF rect = text->sceneBoundingRect();
        for (const QRectF& other : placed)
            if (rect.intersects(other))
                result.faults << QStringLiteral("overlaps: ") + label;
        placed.append(rect);
    }
    return result;
}

struct Panel {
    CStatisticsPanel panel;
    QComboBox* span = panel.findChild<QComboBox*>("statisticsSpan");
    QComboBox* kind = panel.findChild<QComboBox*>("statisticsKind");
    QChartView* chart = panel.findChild<QChartView*>("statisticsChart");
    QTableView* table = panel.findChild<QTableView*>("statisticsTable");

    Panel() {
        panel.resize(900, 500);
        panel.show();
    }
    QCategoryAxis* TimeAxis() const {
        const auto axes = chart->chart()->axes(Qt::Horizontal);
        return axes.size() == 1 ? qobject_cast<QCategoryAxis*>(axes.front()) : nullptr;
    }
};

} // namespace

class TestStatisticsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PrepareProgramForTests(); }
    void init() { MessageBox::ClearHistory(); }
    void cleanup() { Pickers::SetSaveFileAnswerForTesting({}); }

    // Each searched mailbox is a series and a column, named with its label when it has one; the
    // table adds the totals, and messages of a date that is none get a row of their own.
    void showsTheCountsOfEachSearchedMailbox() {
        Panel p;
        QVERIFY(p.span && p.kind && p.chart && p.table);
        p.panel.SetResult(Fixture(), kSearched, FixtureLabels());
        QCOMPARE(p.span->currentText(), QStringLiteral("按天"));
        QCOMPARE(p.kind->currentText(), QStringLiteral("柱状图"));
        QCOMPARE(TableText(p.table), QStringList({
                                         QStringLiteral("信箱1 货运|信箱3|合计"),
                                         QStringLiteral("2026-01-30|2|1|3"),
                                         QStringLiteral("2026-01-31|0|0|0"),
                                         QStringLiteral("2026-02-01|1|1|2"),
                                         QStringLiteral("日期不明|0|1|1"),
                                         QStringLiteral("合计|3|3|6"),
                                     }));
        const auto series = p.chart->chart()->series();
        QCOMPARE(series.size(), 1);
        const auto sets = qobject_cast<QBarSeries*>(series.front())->barSets();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0]->label(), QStringLiteral("信箱1 货运"));
        QCOMPARE(sets[1]->label(), QStringLiteral("信箱3"));
        QCOMPARE(QList<qreal>({sets[0]->at(0), sets[0]->at(1), sets[0]->at(2)}), QList<qreal>({2, 0, 1}));
        QCOMPARE(sets[1]->count(), 3);
        QVERIFY(p.table->editTriggers() == QAbstractItemView::NoEditTriggers);
        // The window's font, rows as high as its lines.
        p.panel.setFont(DialogFont());
        QCOMPARE(p.table->verticalHeader()->defaultSectionSize(), QFontMetrics(DialogFont()).height() + 6);
        QCOMPARE(p.TimeAxis()->labelsFont().family(), DialogFont().family());
        QCOMPARE(p.chart->chart()->legend()->font().pointSize(), DialogFont().pointSize());
    }

    // In a window with a tiled background, the tiles show around the chart.
    void tiledBackgroundShowsThrough() {
        CTileBkDialog dialog;
        dialog.SetupBackground(Pic::kDotsTile);
        auto* panel = new CStatisticsPanel(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(panel);
        dialog.resize(900, 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        panel->SetResult(Fixture(), kSearched, FixtureLabels());
        const QImage shown = dialog.grab().toImage();
        const QImage tile = dialog.TileBitmap().toImage();
        QVERIFY(!tile.isNull());
        auto* chart = panel->findChild<QChartView*>("statisticsChart");
        for (const QPoint corner :
             {chart->rect().topLeft() + QPoint(2, 2), chart->rect().bottomLeft() + QPoint(2, -2)}) {
            const QPoint at = chart->mapTo(&dialog, corner);
            QCOMPARE(shown.pixelColor(at), tile.pixelColor(at.x() % tile.width(), at.y() % tile.height()));
        }
    }

    void spanAndKind_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("points");   // per series
        QTest::addColumn<QString>("row");  // one row of the table
        QTest::addColumn<QString>("last"); // its last row
        QTest::newRow("days, lines") << 0 << 1 << 3 << QStringLiteral("2026-01-31|0|0|0")
                                     << QStringLiteral("合计|3|3|6");
        QTest::newRow("hours, bars") << 1 << 0 << 24 << QStringLiteral("08时|3|0|3") << QStringLiteral("合计|3|3|6");
        QTest::newRow("hours, lines") << 1 << 1 << 24 << QStringLiteral("12时|0|1|1") << QStringLiteral("合计|3|3|6");
    }
    void spanAndKind() {
        QFETCH(int, span);
        QFETCH(int, kind);
        QFETCH(int, points);
        QFETCH(QString, row);
        QFETCH(QString, last);
        Panel p;
        p.panel.SetResult(Fixture(), kSearched, FixtureLabels());
        p.span->setCurrentIndex(span);
        p.kind->setCurrentIndex(kind);
        const QStringList table = TableText(p.table);
        QVERIFY2(table.contains(row), qPrintable(table.join(QLatin1Char('\n'))));
        QCOMPARE(table.back(), last);
        QCOMPARE(table.size(), 1 + (span == 0 ? 3 + 1 : 24) + 1);
        const auto series = p.chart->chart()->series();
        if (kind == 0) {
            QCOMPARE(series.size(), 1);
            for (QBarSet* set : qobject_cast<QBarSeries*>(series.front())->barSets())
                QCOMPARE(set->count(), points);
        } else {
            QCOMPARE(series.size(), 2);
            for (QAbstractSeries* s : series)
                QCOMPARE(qobject_cast<QLineSeries*>(s)->count(), points);
            QCOMPARE(series[1]->name(), QStringLiteral("信箱3"));
        }
        // A new search keeps the choices.
        p.panel.SetResult(Fixture(), DetailConditions::MailboxBit(1), FixtureLabels());
        QCOMPARE(p.span->currentIndex(), span);
        QCOMPARE(TableText(p.table).front(), QStringLiteral("信箱1 货运|合计"));
    }

    // Nothing found, or no mailbox searched: only the totals, and a picture all the same.
    void nothingToCount_data() {
        QTest::addColumn<quint8>("mailboxes");
        QTest::addColumn<QString>("header");
        QTest::newRow("nothing found") << kSearched << QStringLiteral("信箱1 货运|信箱3|合计");
        QTest::newRow("no mailbox") << quint8(0) << QStringLiteral("合计");
    }
    void nothingToCount() {
        QFETCH(quint8, mailboxes);
        QFETCH(QString, header);
        DetailConditions none;
        none.mailboxes = 0;
        Panel p;
        p.panel.SetResult(DetailSearch::Run(TestSupport::StoredRecord(1, "20260101120000"), none), mailboxes,
                          FixtureLabels());
        const QString totals = QStringLiteral("合计") + QStringLiteral("|0").repeated(header.count('|') + 1);
        QCOMPARE(TableText(p.table), QStringList({header, totals}));
        p.span->setCurrentIndex(1);
        p.kind->setCurrentIndex(1);
        QCOMPARE(TableText(p.table).size(), 1 + 24 + 1);
        QTemporaryDir dir;
        QVERIFY(p.panel.ExportPng(dir.filePath("empty.png")));
    }

    // A year of days stays readable: labels at whole weeks or months, as many as fit, more of
    // them when the chart grows; a day's bars stacked into one; the table lists every day.
    void manyDaysKeepTheAxisReadable() {
        QByteArray stored;
        for (QDate day(2026, 12, 31); day >= QDate(2026, 1, 1); day = day.addDays(-1))
            stored += TestSupport::StoredRecord(2, day.toString("yyyyMMdd120000").toLatin1().constData());
        Panel p;
        p.panel.SetResult(DetailSearch::Run(stored, {}), DetailConditions::kAllMailboxes, {});
        QCOMPARE(p.table->model()->rowCount(), 365 + 1);
        const int narrow = p.TimeAxis()->count();
        QVERIFY2(narrow > 3 && narrow < 60, qPrintable(QString::number(narrow)));
        // Days of one year by month and day, the year once in the title.
        QCOMPARE(p.TimeAxis()->categoriesLabels().front(), QStringLiteral("01-01"));
        QCOMPARE(p.TimeAxis()->titleText(), QStringLiteral("日期（2026年）"));
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        const ShownLabels shown = LabelsShown(p.chart, QStringLiteral("^\\d\\d-\\d\\d$"));
        QVERIFY2(shown.whole > 3, qPrintable(QString::number(shown.whole)));
        QVERIFY2(shown.faults.isEmpty(), qPrintable(shown.faults.join(QLatin1Char('\n'))));
        QVERIFY(qobject_cast<QStackedBarSeries*>(p.chart->chart()->series().front()));
        p.panel.resize(2400, 500);
        QTRY_VERIFY(p.TimeAxis()->count() > narrow);
        p.span->setCurrentIndex(1);
        QCOMPARE(p.TimeAxis()->count(), 24);
    }

    // Seven mailboxes with their names and the totals: every column of the table in view, no
    // scrolling sideways.
    void sevenMailboxesFitTheTable() {
        QByteArray stored;
        for (int mailbox = 1; mailbox <= kMailboxCount; ++mailbox)
            stored += TestSupport::StoredRecord(mailbox, "20261216120000");
        DetailExport::Labels labels;
        for (int mailbox = 1; mailbox <= kMailboxCount; ++mailbox)
            labels[std::size_t(mailbox - 1)] = Gbk::FromUnicode(u"城际冷藏专线");
        Panel p;
        p.panel.SetResult(DetailSearch::Run(stored, {}), DetailConditions::kAllMailboxes, labels);
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        QCOMPARE(p.table->model()->columnCount(), kMailboxCount + 1);
        QTRY_COMPARE(p.table->horizontalScrollBar()->maximum(), 0);
        QVERIFY(p.table->horizontalHeader()->length() <= p.table->viewport()->width());
    }

    // A message stamped in 1980, on a machine whose clock was lost: decades of days go a few
    // days to a bar, none of them lost; the table keeps every day.
    void decadesOfDaysGoAFewToABar() {
        QByteArray stored =
            TestSupport::StoredRecord(1, "20261231120000") + TestSupport::StoredRecord(1, "20261230120000");
        stored += TestSupport::StoredRecord(1, "19800101120000");
        Panel p;
        p.panel.SetResult(DetailSearch::Run(stored, {}), DetailConditions::kAllMailboxes, {});
        const int days = int(QDate(1980, 1, 1).daysTo(QDate(2026, 12, 31))) + 1;
        QCOMPARE(p.table->model()->rowCount(), days + 1);
        const auto sets = qobject_cast<QAbstractBarSeries*>(p.chart->chart()->series().front())->barSets();
        const int group = (days + 399) / 400;
        QCOMPARE(sets[0]->count(), (days + group - 1) / group);
        QCOMPARE(sets[0]->at(0), 1.0);
        QCOMPARE(sets[0]->sum(), 3.0);
        QCOMPARE(p.chart->chart()->title(), QStringLiteral("每%1天的信息条数").arg(group));
        // Days of many years are told with their year, each label whole.
        QCOMPARE(p.TimeAxis()->categoriesLabels().front(), QStringLiteral("1980-01-01"));
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        const ShownLabels shown = LabelsShown(p.chart, QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
        QVERIFY2(shown.whole > 3, qPrintable(QString::number(shown.whole)));
        QVERIFY2(shown.faults.isEmpty(), qPrintable(shown.faults.join(QLatin1Char('\n'))));
    }

    // The chart as shown, on white, read back by QImage; an existing file is replaced whole.
    void exportWritesPng() {
        Panel p;
        p.panel.SetResult(Fixture(), kSearched, FixtureLabels());
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        QTemporaryDir dir;
        const QString path = dir.filePath("统计.png");
        QVERIFY(TestSupport::WriteFile(path, QByteArray(100000, 'x')));
        QString error;
        QVERIFY2(p.panel.ExportPng(path, &error), qPrintable(error));
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        QCOMPARE(image.size(), p.chart->size());
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QVERIFY(HasInk(image));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"统计.png"});
    }

    // 导出图片 asks for the file name; a file that cannot be written is told, with its name and
    // the reason, and Cancel writes nothing.
    void exportButton_data() {
        QTest::addColumn<QString>("answer"); // in the temporary folder; empty: Cancel
        QTest::addColumn<bool>("written");
        QTest::newRow("chosen file") << QStringLiteral("a.png") << true;
        QTest::newRow("folder is a file") << QStringLiteral("plain/a.png") << false;
        QTest::newRow("cancel") << QString() << false;
    }
    void exportButton() {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(TestSupport::WriteFile(dir.filePath("plain"), "not a folder"));
        const QString path = dir.filePath(answer);
        Pickers::SetSaveFileAnswerForTesting(
            [&]() -> std::optional<QString> { return answer.isEmpty() ? std::nullopt : std::optional<QString>(path); });
        Panel p;
        p.panel.SetResult(Fixture(), kSearched, FixtureLabels());
        auto* button = p.panel.findChild<CHoverButton*>("exportChart");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("导出图片"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QImage(path).isNull(), !written);
        const bool failed = !answer.isEmpty() && !written;
        QCOMPARE(MessageBox::History().size(), failed ? 1 : 0);
        if (failed) {
            const MessageBox::Request& box = MessageBox::History().front();
            QCOMPARE(box.caption, QStringLiteral("错误"));
            QCOMPARE(box.icon, MessageBox::Icon::Error);
            QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
            QString error;
            QVERIFY(!p.panel.ExportPng(path, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY2(box.text.endsWith(error), qPrintable(box.text));
        }
    }
};

QTEST_MAIN(TestStatisticsPanel)
#include "tst_statisticspanel.moc"
