// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailSearchDlg.h"
#include "GuiTestSupport.h"
#include "MatchDelegate.h"
#include "StatisticsPanel.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/NegatedFile.h"
#include "base/Settings.h"
#include "messages/AttentionTable.h"
#include "store/MessageStoreFormat.h"
#include "store/StoreJournal.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "widgets/Pickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Msg = std::tuple<int, qint64, const char16_t*, const char16_t*, QDateTime>; // mailbox, number, label, text, time
using Marks = QList<std::pair<int, int>>;

namespace {

QByteArray G(QStringView text) {
    return Gbk::FromUnicode(text);
}

QDateTime At(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, 5));
}

// Newest first, as the store keeps them; "today" is 2026-12-16.
const QList<Msg> kMessages = {
    {3, 6, u"冷藏专线", u"冷藏车到上海，电话13812345678", At(12, 16, 9, 30)},
    {1, 5, u"货运信息", u"杭州到上海，整车", At(12, 16, 0, 0)},
    {3, 4, u"冷藏专线", u"冷藏车回杭州", At(12, 15, 23, 59)},
    {2, 3, u"本地配货", u"上海求车，0571-88886666", At(12, 15, 8, 0)},
    {1, 2, u"货运信息", u"丄A车", At(12, 10, 12, 0)},
    {3, 1, u"冷藏专线", u"冷藏车", At(11, 30, 23, 0)},
};

QByteArray StoreOf(const QList<Msg>& messages) {
    QByteArray stored;
    for (const auto& [mailbox, number, label, text, time] : messages) {
        QByteArray l = G(QStringView(label));
        l.append(QByteArray(9 - l.size(), ' '));
        stored += MessageStoreFormat::EncodeRecord(mailbox, false, number, l, G(QStringView(text)), time);
    }
    return stored;
}

QList<qint64> Numbers(const DetailResultModel& model) {
    QList<qint64> numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers.append(model.Result().NumberOf(model.RowAt(row)));
    return numbers;
}

} // namespace

class TestDetailSearchDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDetailSearchDlg> m_window;

    template <typename T> T* Child(const QString& name) { return m_window->findChild<T*>(name); }
    QString DataPath() const { return m_dir->filePath(QStringLiteral("data.dat")); }

    void WriteStore(const QList<Msg>& messages) { QVERIFY(AtomicFile::Write(DataPath(), StoreOf(messages))); }

    void Open() {
        m_window = std::make_unique<CDetailSearchDlg>();
        QSignalSpy finished(m_window.get(), &CDetailSearchDlg::SearchFinished);
        m_window->show();
        QVERIFY(finished.wait(10000));
    }

    void SortBy(int column, Qt::SortOrder order) {
        QSignalSpy sorted(m_window.get(), &CDetailSearchDlg::Sorted);
        m_window->SortBy(column, order);
        QVERIFY(sorted.wait(10000));
    }

    void SearchNow() {
        QSignalSpy finished(m_window.get(), &CDetailSearchDlg::SearchFinished);
        Child<QPushButton>(QStringLiteral("search"))->click();
        QVERIFY(finished.wait(10000));
    }

private Q_SLOTS:
    void initTestCase() {
        PrepareProgramForTests();
        Clock::SetSourceForTesting([] { return At(12, 16, 10, 0); });
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        Settings settings;
        settings.Mailbox(1).name = G(u"货运");
        settings.Mailbox(3).name = G(u"冷藏专线");
        QVERIFY(TestSupport::WriteFile(m_dir->filePath(QStringLiteral("config.ini")), ConfigFile::Serialize(settings)));
        WriteStore(kMessages);
    }

    void cleanup() {
        m_window.reset();
        MessageBox::ClearHistory();
    }

    // At first everything is listed, newest first; the mailboxes carry their names, from
    // config.ini or, where it has none yet, from their newest message.
    void opensWithTheWholeStore() {
        Open();
        QCOMPARE(Numbers(*m_window->Model()), (QList<qint64>{6, 5, 4, 3, 2, 1}));
        QCOMPARE(Child<QLabel>(QStringLiteral("count"))->text(), QStringLiteral("共搜索到6条信息。"));
        QCOMPARE(Child<QCheckBox>(QStringLiteral("mailbox1"))->text(), QStringLiteral("1 货运"));
        QCOMPARE(Child<QCheckBox>(QStringLiteral("mailbox2"))->text(), QStringLiteral("2 本地配货"));
        QCOMPARE(Child<QCheckBox>(QStringLiteral("mailbox4"))->text(), QStringLiteral("信箱4"));
        QCOMPARE(Child<QCheckBox>(QStringLiteral("mailbox3"))->text(), QStringLiteral("3 冷藏专线"));
        // Reading the store leaves the folder as it was.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("config.ini"), QStringLiteral("data.dat")}));
    }

    // Seven-digit numbers show whole.
    void numbersPastAMillionFit() {
        WriteStore({{1, 1234567, u"货运信息", u"杭州到上海", At(12, 16, 9, 0)}});
        Open();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QAbstractItemView* table = Child<QTableView>(QStringLiteral("results"));
        QCOMPARE(table->model()->index(0, DetailResultModel::Number).data().toString(), QStringLiteral("1234567"));
        const int width = Child<QTableView>(QStringLiteral("results"))->columnWidth(DetailResultModel::Number);
        QVERIFY2(width >= table->sizeHintForColumn(DetailResultModel::Number),
                 qPrintable(QString::number(table->sizeHintForColumn(DetailResultModel::Number))));
    }

    // Each control of the conditions reaches the search.
    void conditions_data() {
        QTest::addColumn<std::function<void(CDetailSearchDlg&)>>("set");
        QTest::addColumn<QList<qint64>>("numbers");
        auto child = [](CDetailSearchDlg& w, const char* name) { return w.findChild<QWidget*>(QLatin1String(name)); };
        auto check = [child](CDetailSearchDlg& w, const char* name) {
            qobject_cast<QAbstractButton*>(child(w, name))->click();
        };
        auto text = [child](CDetailSearchDlg& w, const QString& t) {
            qobject_cast<QLineEdit*>(child(w, "strings"))->setText(t);
        };
        QTest::newRow("mailboxes") << std::function([=](CDetailSearchDlg& w) {
            check(w, "mailbox1");
            check(w, "mailbox2");
        }) << QList<qint64>{6, 4, 1};
        QTest::newRow("all strings") << std::function([=](CDetailSearchDlg& w) {
            text(w, QStringLiteral("上海 冷藏"));
        }) << QList<qint64>{6};
        QTest::newRow("any string, full-width space") << std::function([=](CDetailSearchDlg& w) {
            text(w, QStringLiteral("杭州\u3000求车"));
            check(w, "anyString");
        }) << QList<qint64>{5, 4, 3};
        QTest::newRow("byte rule") << std::function([=](CDetailSearchDlg& w) { text(w, QStringLiteral("A")); })
                                   << QList<qint64>{2};
        QTest::newRow("whole characters") << std::function([=](CDetailSearchDlg& w) {
            text(w, QStringLiteral("AA"));
            check(w, "wholeCharacters");
        }) << QList<qint64>{};
        QTest::newRow("today") << std::function([=](CDetailSearchDlg& w) {
            w.ChooseSpan(CDetailSearchDlg::Span::Today);
        }) << QList<qint64>{6, 5};
        QTest::newRow("yesterday") << std::function([=](CDetailSearchDlg& w) {
            w.ChooseSpan(CDetailSearchDlg::Span::Yesterday);
        }) << QList<qint64>{4, 3};
        QTest::newRow("last seven days") << std::function([=](CDetailSearchDlg& w) {
            w.ChooseSpan(CDetailSearchDlg::Span::LastSevenDays);
        }) << QList<qint64>{6, 5, 4, 3, 2};
        QTest::newRow("all after today") << std::function([=](CDetailSearchDlg& w) {
            w.ChooseSpan(CDetailSearchDlg::Span::Today);
            w.ChooseSpan(CDetailSearchDlg::Span::All);
        }) << QList<qint64>{6, 5, 4, 3, 2, 1};
        QTest::newRow("phone numbers") << std::function([=](CDetailSearchDlg& w) { check(w, "phoneNumbersOnly"); })
                                       << QList<qint64>{6, 3};
    }
    void conditions() {
        QFETCH(std::function<void(CDetailSearchDlg&)>, set);
        QFETCH(QList<qint64>, numbers);
        Open();
        set(*m_window);
        SearchNow();
        QCOMPARE(Numbers(*m_window->Model()), numbers);
        // The statistics count what the table lists, once their tab is shown.
        Child<QTabWidget>(QStringLiteral("tabs"))->setCurrentWidget(m_window->Statistics());
        QCOMPARE(DetailStatistics::Sum(m_window->Statistics()->Statistics().total), qint64(numbers.size()));
    }

    // The "to" end takes in the whole minute it shows; the "from" end starts at its minute.
    void timeEndsAreWholeMinutes() {
        Open();
        const std::optional<DetailConditions> c = [&] {
            m_window->ChooseSpan(CDetailSearchDlg::Span::Yesterday);
            return m_window->Conditions();
        }();
        QVERIFY(c);
        QCOMPARE(c->range.from, 20261215000000);
        QCOMPARE(c->range.to, 20261215235959);
    }

    // A message holding one of the user's attention words is marked in the table whether or not
    // only attention messages are asked for; the condition then keeps just those.
    void attentionWordsMark() {
        AttentionWord word;
        word.word = G(u"整车");
        QVERIFY(TestSupport::WriteFile(m_dir->filePath(QStringLiteral("attentionword.dat")),
                                       NegatedFile::Negate(AttentionWordFormat::Encode(QList{word}))));
        Open();
        const DetailResultModel& model = *m_window->Model();
        QCOMPARE(model.index(1, DetailResultModel::Attention).data().toString(), QStringLiteral("★"));
        QCOMPARE(model.index(0, DetailResultModel::Attention).data().toString(), QString());
        Child<QCheckBox>(QStringLiteral("attentionOnly"))->click();
        SearchNow();
        QCOMPARE(Numbers(model), QList<qint64>{5});
    }

    // A string GBK cannot hold is said so, and the shown result stays.
    void stringOutsideGbk() {
        Open();
        Child<QLineEdit>(QStringLiteral("strings"))->setText(QStringLiteral("😀"));
        Child<QPushButton>(QStringLiteral("search"))->click();
        QCOMPARE(MessageBox::History().size(), 1);
        QVERIFY(MessageBox::History().constFirst().text.contains(QStringLiteral("😀")));
        QVERIFY(!m_window->Searching());
        QCOMPARE(m_window->Model()->rowCount(), 6);
    }

    // When the main program stores a message, the window searches again by itself and keeps the
    // sort order and the message the user is at.
    void followsTheStore() {
        Open();
        SortBy(DetailResultModel::Mailbox, Qt::AscendingOrder);
        QCOMPARE(Numbers(*m_window->Model()), (QList<qint64>{5, 2, 3, 6, 4, 1}));
        m_window->Table()->setCurrentIndex(m_window->Model()->index(2, 0)); // number 3

        QSignalSpy finished(m_window.get(), &CDetailSearchDlg::SearchFinished);
        // A new message reaches the journal first, as the main program writes it.
        const QList<Msg> arrived = {{2, 7, u"本地配货", u"新到的货", At(12, 16, 9, 45)}};
        QFile journal(StoreJournal::PathFor(DataPath()));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(StoreJournal::EncodeBase(StoreJournal::BaseOf(StoreOf(kMessages))));
        journal.write(StoreJournal::EncodeEntry(StoreOf(arrived)));
        journal.close();
        QVERIFY(finished.wait(10000));
        QCOMPARE(Numbers(*m_window->Model()), (QList<qint64>{5, 2, 7, 3, 6, 4, 1}));
        QCOMPARE(m_window->Table()->currentIndex().row(), 3);

        // Then data.dat is replaced and the journal emptied: the same messages.
        WriteStore(arrived + kMessages);
        QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
        journal.close();
        QVERIFY(finished.wait(10000));
        QCOMPARE(Numbers(*m_window->Model()), (QList<qint64>{5, 2, 7, 3, 6, 4, 1}));
    }

    // A click on a column title sorts by it; a second click turns the order round.
    void clickOnATitleSorts() {
        Open();
        QHeaderView* header = m_window->Table()->horizontalHeader();
        QList<QList<qint64>> seen;
        for (int click = 0; click < 2; ++click) {
            QSignalSpy sorted(m_window.get(), &CDetailSearchDlg::Sorted);
            const int x = header->sectionViewportPosition(DetailResultModel::Time) + 10;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
            QVERIFY(sorted.wait(10000));
            QCOMPARE(header->sortIndicatorSection(), int(DetailResultModel::Time));
            seen.append(Numbers(*m_window->Model()));
        }
        const QList<qint64> oldestFirst{1, 2, 3, 4, 5, 6};
        const QList<qint64> newestFirst{6, 5, 4, 3, 2, 1};
        QVERIFY2((seen == QList<QList<qint64>>{oldestFirst, newestFirst} ||
                  seen == QList<QList<qint64>>{newestFirst, oldestFirst}),
                 qPrintable(QDebug::toString(seen)));
    }

    // A store that cannot be read is named in the window; what was found stays.
    void unreadableStore() {
        Open();
        QVERIFY(QFile::remove(DataPath()));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("data.dat")));
        SearchNow();
        QVERIFY2(Child<QLabel>(QStringLiteral("status"))->text().contains(QStringLiteral("data.dat")),
                 qPrintable(Child<QLabel>(QStringLiteral("status"))->text()));
        QCOMPARE(m_window->Model()->rowCount(), 6);
    }

    // The exports write the rows as shown: in the shown order, masked when the switch is on.
    void exports() {
        Open();
        Child<QLineEdit>(QStringLiteral("strings"))->setText(QStringLiteral("上海"));
        SearchNow();
        SortBy(DetailResultModel::Time, Qt::AscendingOrder);
        Child<QCheckBox>(QStringLiteral("mask"))->click();
        QCOMPARE(m_window->Model()->index(0, DetailResultModel::Text).data().toString(),
                 QStringLiteral("上海求车，*************"));

        const QString csv = m_dir->filePath(QStringLiteral("out.csv"));
        QVERIFY(m_window->ExportCsv(csv));
        const QByteArray bytes = TestSupport::ReadFile(csv);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = TestSupport::ReadCsv(QString::fromUtf8(bytes.mid(3)));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1],
                 (QStringList{"0003", "2", "本地配货", "上海求车，*************", "2026-12-15T08:00:05", "0"}));
        QCOMPARE(rows[2][0], QStringLiteral("0005"));
        QCOMPARE(rows[3][3], QStringLiteral("冷藏车到上海，电话***********"));

        const QString text = m_dir->filePath(QStringLiteral("out.txt"));
        QVERIFY(m_window->ExportText(text));
        const QString written = Gbk::ToUnicode(TestSupport::ReadFile(text));
        QVERIFY2(written.startsWith(QStringLiteral("共搜索到3条信息。\r\n")), qPrintable(written));
        QVERIFY(written.indexOf(QStringLiteral("0003")) < written.indexOf(QStringLiteral("0005")));
        QVERIFY(!written.contains(QStringLiteral("13812345678")));

        QString error;
        QVERIFY(!m_window->ExportCsv(m_dir->filePath(QStringLiteral("missing/out.csv")), &error));
        QVERIFY(!error.isEmpty());
    }

    // The export buttons ask for a file name and write the file without holding up the window; a
    // file that cannot be written is said so, with its name.
    void exportButtons() {
        Open();
        const QString good = m_dir->filePath(QStringLiteral("结果.csv"));
        Pickers::SetSaveFileAnswerForTesting([&] { return std::optional(good); });
        QSignalSpy exported(m_window.get(), &CDetailSearchDlg::Exported);
        auto* progress = Child<QProgressBar>(QStringLiteral("exportProgress"));
        QVERIFY(progress->isHidden());
        Child<QPushButton>(QStringLiteral("exportCsv"))->click();
        QVERIFY(progress->isVisible()); // how far the export has come, while it runs
        QVERIFY(exported.wait(10000));
        QVERIFY(progress->isHidden());
        QCOMPARE(progress->maximum(), 6);
        QCOMPARE(TestSupport::ReadCsv(QString::fromUtf8(TestSupport::ReadFile(good).mid(3))).size(), 7);

        const QString bad = m_dir->filePath(QStringLiteral("missing/结果.txt"));
        Pickers::SetSaveFileAnswerForTesting([&] { return std::optional(bad); });
        Child<QPushButton>(QStringLiteral("exportText"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::History().size(), 1, 10000);
        QVERIFY(MessageBox::History().constFirst().text.contains(QDir::toNativeSeparators(bad)));
        QCOMPARE(exported.size(), 1);
        Pickers::SetSaveFileAnswerForTesting({});
    }

    // A double click shows the whole message in a window of its own.
    void doubleClickShowsTheMessage() {
        Open();
        QTableView* table = m_window->Table();
        const QRect cell = table->visualRect(m_window->Model()->index(0, DetailResultModel::Text));
        // The view takes a double click on the row it was pressed on.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        auto* shown = m_window->findChild<QDialog*>(QStringLiteral("wholeMessage"));
        QVERIFY(shown);
        QCOMPARE(shown->findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(),
                 QStringLiteral("0006  冷藏专线 冷藏车到上海，电话13812345678 2026年12月16日09:30:05"));
    }

    // Where the marks of the searched strings go.
    void marks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<Marks>("marks");
        QTest::newRow("none") << QStringLiteral("冷藏车") << QStringList{"上海"} << Marks{};
        QTest::newRow("each occurrence") << QStringLiteral("上海到上海") << QStringList{"上海"}
                                         << Marks{{0, 2}, {3, 2}};
        QTest::newRow("two strings in order")
            << QStringLiteral("冷藏车到上海") << QStringList{"上海", "冷藏"} << Marks{{0, 2}, {4, 2}};
        QTest::newRow("overlaps joined") << QStringLiteral("aaab") << QStringList{"aa", "ab"} << Marks{{0, 4}};
        QTest::newRow("empty string ignored") << QStringLiteral("abc") << QStringList{""} << Marks{};
    }
    void marks() {
        QFETCH(QString, text);
        QFETCH(QStringList, strings);
        QFETCH(Marks, marks);
        QCOMPARE(CMatchDelegate::Matches(text, strings), marks);
    }
};

QTEST_MAIN(TestDetailSearchDlg)
#include "tst_detailsearchdlg.moc"
