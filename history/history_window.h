#pragma once

#include <QWidget>

#include <functional>

class BackgroundRead;
class QAbstractItemView;
class QLabel;
class QListWidget;
class QTableView;
class HistoryPanel;
class HistoryRecords;
class HistoryTableModel;
class HistorySource;

// What the history window shows of other features, handed in by the composer.
struct HistoryWindowParts {
    // Offers commands on the table's records (the receipts' context menu);
    // gets the table and the role that gives a record's eleven GBK texts in
    // the row's columns 0..10.
    std::function<void(QAbstractItemView *table, int recordTextRole)> offerRecordCommands;
    // Makes the panel under the month list (the books') over the table.
    std::function<HistoryPanel *(QTableView *table, QWidget *parent)> makePanel;
};

// Browses the history: on the left the months of the history source, in its
// order (oldest first), as "yyyyMM.WD" entries; choosing one reads that month
// afresh and shows its records in the table with their count, and below the count how
// many lines could not be read when a damaged file has any, or why the file
// could not be read at all. The month is read off the
// GUI thread, so the program stays usable while a long month loads, with a
// busy bar under the count and the busy cursor meanwhile; the records
// appear when it is read, and only the latest choice is shown. The
// list of months is made when the window is built. Only reads; non-modal, the
// owner decides its lifetime. It opens at its default size where the screen
// has room and otherwise fits the screen; the table follows its size. Below
// its default width the columns narrow, the date columns first, so that the
// last ones stay in view. Esc and Ctrl+W close it.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // The source must outlive the window.
    HistoryWindow(HistorySource &source, const HistoryWindowParts &parts, QWidget *parent = nullptr);
    // Waits for reads still running.
    ~HistoryWindow() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout(const HistoryWindowParts &parts);
    void fitColumnsToWidth();
    void fillMonthList();
    void showChosenMonth();
    void showRecords(const HistoryRecords &records, const QString &failure);

    HistorySource &m_source;
    QListWidget *m_monthList = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_unreadableLabel = nullptr;
    HistoryTableModel *m_model = nullptr;
    HistoryPanel *m_books = nullptr;
    BackgroundRead *m_reads = nullptr;
    bool m_fitted = false;
    bool m_columnsNarrowed = false;
};
