#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class HistorySource;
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
class HistoryBooksPanel : public QWidget {
    Q_OBJECT
public:
    // Takes over the table's model as the source of the rows shown. The
    // history source, which the statistics window reads, must outlive the
    // panel's window.
    HistoryBooksPanel(HistorySource &source, QTableView *table, QWidget *parent);

    // The month whose records the table shows, as the source names it
    // ("202507.WD").
    void setMonth(const QByteArray &month);

    RecordsProxyModel *proxy() const { return m_proxy; }

signals:
    // The number of rows shown changed (filter, new month).
    void shownRowCountChanged(int count);

private:
    void buildLayout();
    void reportShownRows();
    void openStatistics();
    void exportShownRows();

    HistorySource &m_source;
    QTableView *m_table;
    RecordsProxyModel *m_proxy;
    QLineEdit *m_searchBox = nullptr;
    QPushButton *m_statisticsButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QByteArray m_month;
    QPointer<QWidget> m_statistics;  // the statistics window once opened
};
