#pragma once

#include "books/books_period.h"
#include "history/history_panel.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableView;
class RecordsProxyModel;

// The history window's part of the books, for the free space under its month
// list: a search box that filters the records as typed, "营业统计" opening
// the statistics window on the chosen month (a warning when its module cannot
// be loaded), and "导出CSV" saving the rows shown, their amounts also as
// plain numbers (withRecordFigures). Puts a RecordsProxyModel
// between the table and its model, and makes the column titles sort
// (ascending, descending, file order).
class HistoryBooksPanel : public HistoryPanel {
    Q_OBJECT
public:
    // The statistics window as the panel opens it, handed in by the composer
    // (it lives in the module loaded on first use).
    struct StatisticsWindows {
        // A statistics window over `parent` on `firstPeriod` (else on the
        // newest month with a file), not yet shown; null when it cannot be
        // had, the operator told why.
        std::function<QWidget *(QWidget *parent, const std::optional<BooksPeriod> &firstPeriod)> create;
        // Turns a window made by `create` to `period`.
        std::function<void(QWidget *statisticsWindow, const BooksPeriod &period)> showPeriod;
    };

    // Takes over the table's model as the source of the rows shown.
    HistoryBooksPanel(QTableView *table, QWidget *parent, const StatisticsWindows &statistics);

    void setMonth(const QByteArray &month) override;

    RecordsProxyModel *proxy() const { return m_proxy; }

private:
    void buildLayout();
    void reportShownRows();
    void openStatistics();
    void exportShownRows();

    QTableView *m_table;
    RecordsProxyModel *m_proxy;
    StatisticsWindows m_statisticsWindows;
    QLineEdit *m_searchBox = nullptr;
    QPushButton *m_statisticsButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QByteArray m_month;
    QPointer<QWidget> m_statistics;  // the statistics window once opened
};
