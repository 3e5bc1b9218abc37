// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detailsearch/DetailResultModel.h"
#include "widgets/TileBkDialog.h"

#include <QFutureWatcher>
#include <QTimer>
#include <array>
#include <optional>

class CStatisticsPanel;
class QCheckBox;
class QDateTimeEdit;
class QFileSystemWatcher;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QTableView;

// The detail-search window: conditions over the whole store, the messages found as a sortable
// table, their export, and statistics. It only reads the store, and searches again when the
// store changes, so it can stay open beside the main window.
class CDetailSearchDlg : public CTileBkDialog {
    Q_OBJECT
public:
    // How long the store must be still before it is read again.
    static constexpr int kRefreshDelayMs = 1000;

    enum class Span { Today, Yesterday, LastSevenDays, All };

    explicit CDetailSearchDlg(QWidget* parent = nullptr);
    ~CDetailSearchDlg() override;

    // The conditions as the controls hold them; nothing when a string cannot be written in GBK
    // (the reason in *error).
    std::optional<DetailConditions> Conditions(QString* error = nullptr) const;
    // Sets the time controls to a quick choice (the clock's today) and searches.
    void ChooseSpan(Span span);

    // Reads the store and searches with the current conditions, away from the window thread.
    // A search asked for while one runs follows it.
    void Search();
    bool Searching() const { return m_running; }
    // Sorts the shown rows by a column, away from the window thread, as a click on its title does.
    void SortBy(int column, Qt::SortOrder order);

    // The shown rows, in the shown order, as the shown text (masked when the switch is on).
    [[nodiscard]] bool ExportCsv(const QString& path, QString* error = nullptr) const;
    [[nodiscard]] bool ExportText(const QString& path, QString* error = nullptr) const;

    DetailResultModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    CStatisticsPanel* Statistics() const { return m_statistics; }

Q_SIGNALS:
    // A search has ended and its result is shown.
    void SearchFinished();
    // The rows are shown in the order the column titles ask for.
    void Sorted();
    // An export the user asked for is written.
    void Exported(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Outcome {
        std::optional<DetailSearch> search;
        std::vector<int> order; // the rows in the order shown, or empty: the store's order
        QString error;
        DetailExport::Labels labels;
    };
    // Identifies a shown message across searches.
    struct RowKey {
        qint64 number = -1;
        qint64 stamp = -1;
        bool operator==(const RowKey&) const = default;
    };

    QWidget* MakeConditions();
    QWidget* MakeResults();
    void StartSearch();
    void ShowOutcome();
    void SortShown();
    void ShowStatistics();
    void ShowOrder();
    void ShowLabels(const DetailExport::Labels& labels);
    void ShowWholeMessage(const QModelIndex& index);
    void WatchStore();
    void StoreChanged();
    void AskAndExport(bool csv);
    bool ExportShown(const QString& path, bool csv, QString* error) const;
    RowKey KeyOf(int row) const;
    int RowOf(const RowKey& key) const;

    std::array<QCheckBox*, kMailboxCount> m_mailboxes{};
    QLineEdit* m_strings = nullptr;
    QRadioButton* m_allStrings = nullptr;
    QRadioButton* m_anyString = nullptr;
    QCheckBox* m_wholeCharacters = nullptr;
    QCheckBox* m_fromOn = nullptr;
    QCheckBox* m_toOn = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QCheckBox* m_attentionOnly = nullptr;
    QCheckBox* m_phoneNumbersOnly = nullptr;
    QCheckBox* m_mask = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_exportProgress = nullptr;
    DetailResultModel* m_model = nullptr;
    CStatisticsPanel* m_statistics = nullptr;
    bool m_statisticsStale = false;

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_refresh;
    QFutureWatcher<Outcome> m_search;
    bool m_running = false;
    bool m_again = false;
    std::pair<int, Qt::SortOrder> m_searchedOrder{-1, Qt::DescendingOrder};
    QFutureWatcher<std::vector<int>> m_sort;
    QFutureWatcher<DetailResultModel::TextKeys> m_keys;
    quint64 m_keysGeneration = 0;
    bool m_sorting = false;
    bool m_sortAgain = false;
    quint64 m_generation = 0; // counts the results shown
    quint64 m_sortGeneration = 0;
    QString m_readAt;
    QStringList m_searchedStrings;
    quint8 m_searchedMailboxes = DetailConditions::kAllMailboxes; // of the search running
    quint8 m_shownMailboxes = DetailConditions::kAllMailboxes;    // of the result shown
};
