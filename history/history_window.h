#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QTableView;
class HistoryRecords;
class HistoryTableModel;
class HistoryBooksPanel;
class HistorySource;

// Browses the history: on the left the months of the history source, in its
// order (oldest first), as "yyyyMM.WD" entries; choosing one reads that month
// afresh and shows its records in the table with their count, and below the count how
// many lines could not be read when a damaged file has any, or why the file
// could not be read at all. The month is read off the
// GUI thread, so the program stays usable while a long month loads; the
// records appear when it is read, and only the latest choice is shown. The
// list of months is made when the window is built. Only reads; non-modal, the
// owner decides its lifetime. It opens at its default size where the screen
// has room and otherwise fits the screen; the table follows its size. Esc and
// Ctrl+W close it.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // The source must outlive the window.
    explicit HistoryWindow(HistorySource &source, QWidget *parent = nullptr);
    // Waits for reads still running.
    ~HistoryWindow() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void fillMonthList();
    void showChosenMonth();
    void showRecords(quint64 request, const HistoryRecords &records, const QString &failure);

    HistorySource &m_source;
    QListWidget *m_monthList = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_unreadableLabel = nullptr;
    HistoryTableModel *m_model = nullptr;
    HistoryBooksPanel *m_books = nullptr;
    quint64 m_latestRequest = 0;
    bool m_fitted = false;
};
