// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailSearchDlg.h"

#include "MatchDelegate.h"
#include "StatisticsPanel.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DataDirectory.h"
#include "base/Gbk.h"
#include "base/Version.h"
#include "store/StoreJournal.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"
#include "widgets/Pickers.h"
#include "widgets/PictureIds.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// What an export writes, taken from the table when it is asked for.
struct Shown {
    DetailSearch search;
    std::vector<int> order;
    DetailExport::Labels labels;
    MessageQuery::Text kind = MessageQuery::Text::Plain;
};

Shown ShownOf(const DetailResultModel& model) {
    return {model.Result(), model.Order(), model.Labels(),
            model.Masked() ? MessageQuery::Text::Masked : MessageQuery::Text::Plain};
}

// Writes the rows to path whole or not at all, a megabyte at a time; the reason when it fails.
QString Export(const Shown& shown, const QString& path, bool csv, const DetailExport::Progress& progress = {}) {
    QString error;
    const bool written = AtomicFile::WriteStreamed(
        path,
        [&](const AtomicFile::Sink& sink) {
            if (csv)
                DetailExport::WriteCsv(shown.search, &shown.order, shown.labels, sink, shown.kind, progress);
            else
                DetailExport::WriteText(shown.search, &shown.order, sink, shown.kind, progress);
        },
        &error);
    if (!written)
        return error.isEmpty() ? QStringLiteral("无法写入") : error;
    return {};
}

QString MailboxText(int mailbox, const QByteArray& label) {
    const QString name = Gbk::ToUnicode(label).trimmed();
    return name.isEmpty() ? QStringLiteral("信箱%1").arg(mailbox) : QStringLiteral("%1 %2").arg(mailbox).arg(name);
}

} // namespace

CDetailSearchDlg::CDetailSearchDlg(QWidget* parent)
    : CTileBkDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("detailSearch"));
    setWindowTitle(Version::DialogTitle(QStringLiteral("详细搜索")));
    setFont(DialogFont());

    m_model = new DetailResultModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeConditions());
    layout->addWidget(MakeResults(), 1);
    SetupBackground(Pic::kDotsTile);
    // Room for the table's columns and for the statistics' chart above their table, within the
    // screen.
    QSize size = DialogUnitsSize(fontMetrics(), 620, 420).expandedTo(sizeHint());
    if (const QScreen* shownOn = screen())
        size = size.boundedTo(shownOn->availableGeometry().size());
    resize(size);

    connect(&m_search, &QFutureWatcher<Outcome>::finished, this, &CDetailSearchDlg::ShowOutcome);
    connect(&m_sort, &QFutureWatcher<std::vector<int>>::finished, this, &CDetailSearchDlg::ShowOrder);
    connect(&m_keys, &QFutureWatcher<DetailResultModel::TextKeys>::finished, this, [this] {
        DetailResultModel::TextKeys keys = m_keys.future().takeResult();
        if (m_keysGeneration == m_generation)
            m_model->SetTextKeys(std::move(keys));
    });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshDelayMs);
    connect(&m_refresh, &QTimer::timeout, this, &CDetailSearchDlg::Search);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &CDetailSearchDlg::StoreChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &CDetailSearchDlg::StoreChanged);

    ShowLabels(DetailFiles::Labels());
    Search();
}

CDetailSearchDlg::~CDetailSearchDlg() {
    // A finished search has had its result taken, which leaves nothing to wait for.
    if (m_running)
        m_search.waitForFinished();
    if (m_sorting)
        m_sort.waitForFinished();
}

QWidget* CDetailSearchDlg::MakeConditions() {
    auto* box = new QGroupBox(QStringLiteral("搜索条件"));
    auto* grid = new QGridLayout(box);
    int row = 0;

    grid->addWidget(new QLabel(QStringLiteral("信箱：")), row, 0);
    auto* mailboxes = new QHBoxLayout;
    for (int k = 1; k <= kMailboxCount; ++k) {
        auto* check = new QCheckBox(QStringLiteral("信箱%1").arg(k));
        check->setObjectName(QStringLiteral("mailbox%1").arg(k));
        check->setChecked(true);
        mailboxes->addWidget(check);
        m_mailboxes[size_t(k - 1)] = check;
    }
    mailboxes->addStretch(1);
    grid->addLayout(mailboxes, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("字符串：")), row, 0);
    m_strings = new QLineEdit;
    m_strings->setObjectName(QStringLiteral("strings"));
    m_strings->setPlaceholderText(QStringLiteral("几个字符串之间用空格分开"));
    m_strings->setClearButtonEnabled(true);
    grid->addWidget(m_strings, row, 1);
    auto* stringRule = new QHBoxLayout;
    m_allStrings = new QRadioButton(QStringLiteral("全部包含"));
    m_allStrings->setObjectName(QStringLiteral("allStrings"));
    m_allStrings->setChecked(true);
    m_anyString = new QRadioButton(QStringLiteral("包含任一"));
    m_anyString->setObjectName(QStringLiteral("anyString"));
    m_wholeCharacters = new QCheckBox(QStringLiteral("整字匹配"));
    m_wholeCharacters->setObjectName(QStringLiteral("wholeCharacters"));
    m_wholeCharacters->setToolTip(QStringLiteral("只在完整的字上匹配，半个汉字不算"));
    stringRule->addWidget(m_allStrings);
    stringRule->addWidget(m_anyString);
    stringRule->addWidget(m_wholeCharacters);
    stringRule->addStretch(1);
    grid->addLayout(stringRule, row++, 2, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("时间：")), row, 0);
    auto* times = new QHBoxLayout;
    auto timeEdit = [&](QCheckBox*& on, QDateTimeEdit*& edit, const QString& text, const QString& name) {
        on = new QCheckBox(text);
        on->setObjectName(name + QStringLiteral("On"));
        edit = new QDateTimeEdit;
        edit->setObjectName(name);
        edit->setDisplayFormat(kTimeFormat);
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        connect(on, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        times->addWidget(on);
        times->addWidget(edit);
    };
    timeEdit(m_fromOn, m_from, QStringLiteral("从"), QStringLiteral("from"));
    timeEdit(m_toOn, m_to, QStringLiteral("到"), QStringLiteral("to"));
    const struct {
        const char16_t* text;
        const char* name;
        Span span;
    } spans[] = {{u"今天", "today", Span::Today},
                 {u"昨天", "yesterday", Span::Yesterday},
                 {u"最近7天", "lastSevenDays", Span::LastSevenDays},
                 {u"全部", "allTime", Span::All}};
    for (const auto& s : spans) {
        auto* button = new CHoverButton(QString::fromUtf16(s.text));
        button->setObjectName(QString::fromLatin1(s.name));
        button->UseParentBackground();
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, span = s.span] { ChooseSpan(span); });
        times->addWidget(button);
    }
    times->addStretch(1);
    ChooseSpan(Span::All); // sets the edits to today without searching yet
    grid->addLayout(times, row++, 1, 1, 3);

    auto* flags = new QHBoxLayout;
    m_attentionOnly = new QCheckBox(QStringLiteral("只要关注信息"));
    m_attentionOnly->setObjectName(QStringLiteral("attentionOnly"));
    m_phoneNumbersOnly = new QCheckBox(QStringLiteral("只要含电话号码的信息"));
    m_phoneNumbersOnly->setObjectName(QStringLiteral("phoneNumbersOnly"));
    flags->addWidget(m_attentionOnly);
    flags->addWidget(m_phoneNumbersOnly);
    flags->addStretch(1);
    auto* search =
        CHoverButton::ForDialog(QStringLiteral("搜索"), 1, Pic::kSearchIcon, QStringLiteral("按这些条件搜索"));
    search->setObjectName(QStringLiteral("search"));
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, &CDetailSearchDlg::Search);
    flags->addWidget(search);
    grid->addLayout(flags, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    return box;
}

QWidget* CDetailSearchDlg::MakeResults() {
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabs"));

    auto* results = new QWidget;
    auto* layout = new QVBoxLayout(results);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("results"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CMatchDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    // Rows of one height need no measuring, so any number of them is shown at once.
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = m_table->horizontalHeader();
    // Sorting hundreds of thousands of rows takes a moment: the window sorts away from its
    // thread instead of letting the view call the model's sort.
    header->setSortIndicator(-1, Qt::DescendingOrder); // the store's order, newest first
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CDetailSearchDlg::SortShown);
    const QFontMetrics metrics = m_table->fontMetrics();
    const int em = metrics.horizontalAdvance(QLatin1Char('0'));
    // The numbers run past a million: seven digits, the cell's margins on both sides and a
    // little room.
    const int margin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("0000000")) + 2 * margin + em;
    const int widths[DetailResultModel::ColumnCount] = {numberWidth, 5 * em, 12 * em, 60 * em, 20 * em, 5 * em};
    for (int c = 0; c < DetailResultModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, std::max(widths[c], header->sectionSizeHint(c)));
    connect(m_table, &QAbstractItemView::doubleClicked, this, &CDetailSearchDlg::ShowWholeMessage);
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("count"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_mask = new QCheckBox(QStringLiteral("隐藏电话号码"));
    m_mask->setObjectName(QStringLiteral("mask"));
    connect(m_mask, &QCheckBox::toggled, m_model, &DetailResultModel::SetMasked);
    bottom->addWidget(m_count);
    bottom->addWidget(m_status, 1);
    // How far an export has come: hundreds of thousands of rows take a moment.
    m_exportProgress = new QProgressBar;
    m_exportProgress->setObjectName(QStringLiteral("exportProgress"));
    m_exportProgress->setMaximumWidth(DialogUnitsSize(fontMetrics(), 80, 10).width());
    m_exportProgress->hide();
    bottom->addWidget(m_exportProgress);
    bottom->addWidget(m_mask);
    for (const bool csv : {true, false}) {
        auto* button = new CHoverButton(csv ? QStringLiteral("导出CSV") : QStringLiteral("导出文本"));
        button->setObjectName(csv ? QStringLiteral("exportCsv") : QStringLiteral("exportText"));
        button->UseParentBackground();
        button->setAutoDefault(false);
        button->SetTipText(csv ? QStringLiteral("把列出的信息存成表格文件（CSV）")
                               : QStringLiteral("把列出的信息存成文本文件"));
        connect(button, &QPushButton::clicked, this, [this, csv] { AskAndExport(csv); });
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    m_tabs->addTab(results, QStringLiteral("结果"));
    m_statistics = new CStatisticsPanel;
    m_statistics->setObjectName(QStringLiteral("statistics"));
    m_tabs->addTab(m_statistics, QStringLiteral("统计"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &CDetailSearchDlg::ShowStatistics);
    return m_tabs;
}

void CDetailSearchDlg::ShowLabels(const DetailExport::Labels& labels) {
    for (int k = 1; k <= kMailboxCount; ++k)
        m_mailboxes[size_t(k - 1)]->setText(MailboxText(k, labels[size_t(k - 1)]));
}

std::optional<DetailConditions> CDetailSearchDlg::Conditions(QString* error) const {
    DetailConditions c;
    c.mailboxes = 0;
    for (int k = 1; k <= kMailboxCount; ++k) {
        if (m_mailboxes[size_t(k - 1)]->isChecked())
            c.mailboxes |= DetailConditions::MailboxBit(k);
    }
    static const QRegularExpression kSeparators(QStringLiteral("[\\s\\x{3000}]+"));
    for (const QString& s : m_strings->text().split(kSeparators, Qt::SkipEmptyParts)) {
        const std::optional<QByteArray> bytes = Gbk::FromUnicodeExactly(s);
        if (!bytes) {
            if (error)
                *error = QStringLiteral("“%1”含有信息里不会出现的字符（GBK里没有）。").arg(s);
            return std::nullopt;
        }
        c.strings.append(*bytes);
    }
    c.allStrings = m_allStrings->isChecked();
    c.wholeCharacters = m_wholeCharacters->isChecked();
    if (m_fromOn->isChecked()) {
        const QDateTime from = m_from->dateTime();
        c.range.from = TimeRange::Stamp(from.date(), from.time().hour(), from.time().minute(), 0);
    }
    if (m_toOn->isChecked()) {
        // The minute shown is taken in whole.
        const QDateTime to = m_to->dateTime();
        c.range.to = TimeRange::Stamp(to.date(), to.time().hour(), to.time().minute(), 59);
    }
    c.attentionOnly = m_attentionOnly->isChecked();
    c.phoneNumbersOnly = m_phoneNumbersOnly->isChecked();
    return c;
}

void CDetailSearchDlg::ChooseSpan(Span span) {
    const QDate today = Clock::Now().date();
    QDate first = today, last = today;
    if (span == Span::Yesterday)
        first = last = today.addDays(-1);
    else if (span == Span::LastSevenDays)
        first = today.addDays(-6);
    m_from->setDateTime(QDateTime(first, QTime(0, 0)));
    m_to->setDateTime(QDateTime(last, QTime(23, 59)));
    m_fromOn->setChecked(span != Span::All);
    m_toOn->setChecked(span != Span::All);
    if (m_table) // not while the window is being built
        Search();
}

void CDetailSearchDlg::Search() {
    m_refresh.stop();
    if (m_running) {
        m_again = true;
        return;
    }
    StartSearch();
}

void CDetailSearchDlg::StartSearch() {
    QString error;
    const std::optional<DetailConditions> conditions = Conditions(&error);
    if (!conditions) {
        MessageBox::Show(this, error, QStringLiteral("搜索"), MessageBox::Icon::Warning);
        return;
    }
    m_running = true;
    m_again = false;
    m_searchedMailboxes = conditions->mailboxes;
    m_searchedStrings.clear();
    for (const QByteArray& s : conditions->strings)
        m_searchedStrings.append(Gbk::ToUnicode(s));
    m_status->setText(QStringLiteral("正在搜索……"));
    WatchStore();
    const QHeaderView* header = m_table->horizontalHeader();
    m_searchedOrder = {header->sortIndicatorSection(), header->sortIndicatorOrder()};
    m_search.setFuture(QtConcurrent::run([c = *conditions, sorting = m_searchedOrder] {
        Outcome outcome;
        const QString path = DataDirectory::ExistingFilePath(DataFile::kMessages);
        const AtomicFile::ReadResult image = StoreJournal::ReadStoreImage(path);
        if (!image.ok()) {
            outcome.error = QStringLiteral("无法读取%1：%2").arg(path, image.error);
            return outcome;
        }
        // The attention words mark the messages in the table whether or not only those are asked for.
        DetailConditions conditions = c;
        conditions.attentionWords = DetailFiles::AttentionWords();
        outcome.search = DetailSearch::Run(*image.bytes, conditions);
        outcome.labels = DetailFiles::Labels(*outcome.search);
        if (sorting.first >= 0)
            outcome.order =
                DetailResultModel::SortedOrder(*outcome.search, outcome.labels, sorting.first, sorting.second);
        return outcome;
    }));
}

void CDetailSearchDlg::ShowOutcome() {
    m_running = false;
    // Taken, not copied: the rows are not kept twice, and the future has nothing left to free.
    Outcome outcome = m_search.future().takeResult();
    if (!outcome.search) {
        // The last result stays; the store is read again when it changes or on the next search.
        m_status->setText(outcome.error);
    } else {
        ShowLabels(outcome.labels);
        // The message the user is at, and the one at the top, stay where they were.
        const QModelIndex current = m_table->currentIndex();
        const RowKey currentKey = current.isValid() ? KeyOf(current.row()) : RowKey{};
        const int top = m_table->rowAt(0);
        const RowKey topKey = top > 0 ? KeyOf(top) : RowKey{};

        m_shownMailboxes = m_searchedMailboxes;
        m_statisticsStale = true;
        m_model->SetResult(std::move(*outcome.search), outcome.labels, m_searchedStrings, std::move(outcome.order));
        ++m_generation;
        // The text keys are taken once per result, in a worker, while the table is already shown.
        m_keys.setFuture(QtConcurrent::run(DetailResultModel::TextSortKeys, m_model->Result(), m_model->Labels()));
        m_keysGeneration = m_generation;

        if (const int row = RowOf(currentKey); row >= 0)
            m_table->setCurrentIndex(m_model->index(row, current.column()));
        if (const int row = RowOf(topKey); row >= 0)
            m_table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
        m_count->setText(Gbk::ToUnicode(MessageQuery::CountLine(m_model->rowCount())).trimmed());
        m_readAt = QStringLiteral("（%1读取）").arg(Clock::Now().toString(QStringLiteral("HH:mm:ss")));
        m_status->setText(m_readAt);
        ShowStatistics();
        // The order asked for while the search ran.
        const QHeaderView* header = m_table->horizontalHeader();
        if (std::pair(header->sortIndicatorSection(), header->sortIndicatorOrder()) != m_searchedOrder)
            SortShown();
    }
    if (m_again)
        StartSearch();
    else
        Q_EMIT SearchFinished();
}

void CDetailSearchDlg::ShowStatistics() {
    // Counted when they can be seen: a search the store's changes start costs the window nothing
    // more while the table is shown.
    if (!m_statisticsStale || m_tabs->currentWidget() != m_statistics)
        return;
    m_statisticsStale = false;
    m_statistics->SetResult(m_model->Result(), m_shownMailboxes, m_model->Labels());
}

void CDetailSearchDlg::SortBy(int column, Qt::SortOrder order) {
    m_table->horizontalHeader()->setSortIndicator(column, order);
}

void CDetailSearchDlg::SortShown() {
    if (m_sorting) {
        m_sortAgain = true;
        return;
    }
    m_sorting = true;
    m_sortAgain = false;
    m_status->setText(QStringLiteral("正在排序……"));
    const QHeaderView* header = m_table->horizontalHeader();
    m_sort.setFuture(QtConcurrent::run(DetailResultModel::SortedOrder, m_model->Result(), m_model->Labels(),
                                       header->sortIndicatorSection(), header->sortIndicatorOrder(),
                                       m_model->TextKeysOfResult()));
    m_sortGeneration = m_generation;
}

void CDetailSearchDlg::ShowOrder() {
    m_sorting = false;
    std::vector<int> order = m_sort.future().takeResult();
    // A result that came meanwhile was sorted with it.
    if (m_sortGeneration == m_generation)
        m_model->SetOrder(std::move(order));
    m_status->setText(m_readAt);
    if (m_sortAgain)
        SortShown();
    else
        Q_EMIT Sorted();
}

CDetailSearchDlg::RowKey CDetailSearchDlg::KeyOf(int row) const {
    const DetailRow& r = m_model->RowAt(row);
    return {m_model->Result().NumberOf(r), m_model->Result().StampOf(r)};
}

int CDetailSearchDlg::RowOf(const RowKey& key) const {
    if (key == RowKey{})
        return -1;
    const DetailSearch& result = m_model->Result();
    const auto& rows = result.Rows();
    const auto& order = m_model->Order();
    for (size_t i = 0; i < order.size(); ++i) {
        const DetailRow& r = rows[size_t(order[i])];
        if (result.NumberOf(r) == key.number && result.StampOf(r) == key.stamp)
            return int(i);
    }
    return -1;
}

void CDetailSearchDlg::WatchStore() {
    // The store's files are replaced, not rewritten in place, so the folder is watched as well
    // and the files are named again each time.
    const QString data = DataDirectory::ExistingFilePath(DataFile::kMessages);
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList missing;
    for (const QString& p : {QFileInfo(data).absolutePath(), data, StoreJournal::PathFor(data)}) {
        if (!watched.contains(p) && QFileInfo::exists(p))
            missing.append(p);
    }
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

void CDetailSearchDlg::StoreChanged() {
    // A message arriving changes the journal at once and data.dat a little later: one search once
    // the store has been still for a moment.
    m_refresh.start();
}

void CDetailSearchDlg::ShowWholeMessage(const QModelIndex& index) {
    if (!index.isValid())
        return;
    auto* dialog = new CTileBkDialog(this);
    dialog->setObjectName(QStringLiteral("wholeMessage"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("信息内容"));
    dialog->setFont(font());
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit(m_model->WholeMessage(index.row()));
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox;
    CHoverButton* close = CHoverButton::ForDialog(QStringLiteral("关闭"), 2, 0, QStringLiteral("关闭"));
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->SetupBackground(Pic::kDotsTile);
    dialog->resize(DialogUnitsSize(fontMetrics(), 260, 120));
    dialog->show();
}

bool CDetailSearchDlg::ExportCsv(const QString& path, QString* error) const {
    return ExportShown(path, true, error);
}

bool CDetailSearchDlg::ExportText(const QString& path, QString* error) const {
    return ExportShown(path, false, error);
}

bool CDetailSearchDlg::ExportShown(const QString& path, bool csv, QString* error) const {
    const QString failure = Export(ShownOf(*m_model), path, csv);
    if (error)
        *error = failure;
    return failure.isEmpty();
}

void CDetailSearchDlg::AskAndExport(bool csv) {
    const std::optional<QString> chosen =
        csv ? Pickers::SaveFile(this, QStringLiteral("导出CSV"), QStringLiteral("搜索结果.csv"),
                                QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv"))
            : Pickers::SaveFile(this, QStringLiteral("导出文本"), QStringLiteral("搜索结果.txt"),
                                QStringLiteral("文本文件 (*.txt)"), QStringLiteral("txt"));
    if (!chosen)
        return;
    const QString path = *chosen;
    // Hundreds of thousands of rows take a moment: the window keeps painting meanwhile.
    m_status->setText(QStringLiteral("正在导出……"));
    m_exportProgress->setValue(0);
    m_exportProgress->show();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::progressRangeChanged, m_exportProgress, &QProgressBar::setRange);
    connect(watcher, &QFutureWatcher<QString>::progressValueChanged, m_exportProgress, &QProgressBar::setValue);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        m_exportProgress->hide();
        const QString failure = watcher->result();
        if (failure.isEmpty()) {
            m_status->setText(QStringLiteral("已导出到%1").arg(QDir::toNativeSeparators(path)));
            Q_EMIT Exported(path);
            return;
        }
        m_status->setText(m_readAt);
        MessageBox::Show(this, QStringLiteral("无法导出到%1：%2").arg(QDir::toNativeSeparators(path), failure),
                         QStringLiteral("错误"), MessageBox::Icon::Error);
    });
    watcher->setFuture(QtConcurrent::run([shown = ShownOf(*m_model), path, csv](QPromise<QString>& promise) {
        promise.setProgressRange(0, int(shown.order.size()));
        promise.addResult(
            Export(shown, path, csv, [&](qsizetype done, qsizetype) { promise.setProgressValue(int(done)); }));
    }));
}

void CDetailSearchDlg::keyPressEvent(QKeyEvent* event) {
    // Esc would end the program and throw the result away.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CTileBkDialog::keyPressEvent(event);
}
