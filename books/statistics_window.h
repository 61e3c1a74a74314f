#pragma once

#include "books/books_period.h"
#include "books/goods_books.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <optional>

class BackgroundRead;
class GoodsSoldModel;
class HistorySource;
class ItemTakingsModel;
class PeriodTakingsModel;
class QBarSeries;
class QChart;
class QComboBox;
class QGraphicsSimpleTextItem;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

// "营业统计": the takings of one period out of the history files. A chooser
// offers today ("今日"), each month that has a file (newest first) and each
// year of those months; a look through the files, off the GUI thread, then
// adds the months that hold checkouts without a file of their own. The "今日"
// button chooses today. Shows the period's totals, a table by day (by month
// for a year), a table by item that sorts by any column, a bar chart of the
// takings of every day of the month (every month of the year), zero
// included, each bar telling its figures on hover, "本期没有结账记录" over
// the chart of a period without checkouts, how many lines could not be
// counted, and exports both tables to one CSV file. The figures are computed
// off the GUI thread (the goods books too), one choice at a time, with a busy
// bar and cursor while they are; only the latest choice is shown. Non-modal; Esc and
// Ctrl+W close it. Opens at 1100 x 760, or as much of that as fits in its
// screen's available area. Waits for a computation still running when it
// goes.
//
// With the goods books handed in (a venue that keeps a ledger), the takings
// are split into 台费 (the history records) and 商品 (the goods the ledger
// settled): totals of both and their sum under the history's figures, both
// columns in the table by day, a table of the goods sold beside the table by
// item, both stacked in each bar, and the goods table in the CSV file after
// the others. Without them (or when the venue has no ledger yet) the window
// is the time fees' alone.
class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    // Opens on the period given, else on the newest month with a file (today
    // when there is none). Its days are business days that start at
    // dayStartHour:00 (books_period.h), "今日" the business day now; 0 keeps
    // the calendar days. With `goods` (may be empty) it shows the goods sold
    // beside the time fees.
    // The source must outlive the window.
    explicit StatisticsWindow(HistorySource &source, QWidget *parent = nullptr,
                              const std::optional<BooksPeriod> &firstPeriod = std::nullopt,
                              int dayStartHour = 0, GoodsBooksReader goods = {});
    ~StatisticsWindow() override;

    // Chooses the period (a month or a year not in the chooser is added) and
    // computes its figures, afresh when it was chosen already.
    void showPeriod(const BooksPeriod &period);

signals:
    // The figures of the chosen period are on screen.
    void booksShown();
    // The chooser offers every month that holds checkouts.
    void periodsListed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    QWidget *buildTotals();
    void fillPeriodChooser(const std::optional<BooksPeriod> &firstPeriod);
    void listMonthsWithCheckouts();
    void addMonthsToChooser(const QList<CalendarDay> &months);
    int addToChooser(const BooksPeriod &period);
    int chooserIndexOf(const BooksPeriod &period) const;
    BooksPeriod chosenPeriod() const;
    void computeChosenPeriod();
    // The goods of a period as its read found them.
    struct PeriodGoods {
        Result result = Result::success();
        std::optional<GoodsBooks> books;  // nullopt: none (no ledger, no reader, or the read failed)
    };
    // On the reading thread.
    static PeriodGoods readGoods(const GoodsBooksReader &goods, const BooksPeriod &period, int dayStartHour);
    void showBooks(const BooksPeriod &period, const Books &books, const PeriodGoods &goods);
    void showTotals(const Books &books);
    void showGoods(const BooksPeriod &period, const Books &books, const std::optional<GoodsBooks> &goods);
    void addGoodsParts();
    void showGoodsTotals(const Books &books, const GoodsBooks &goods);
    void showChart(const BooksPeriod &period, const QList<SplitTakings> &rows, bool withGoods, bool empty);
    void showBarTip(bool hovered, int bar);
    void placeUnitLabel();
    void exportTables();

    HistorySource &m_source;
    int m_dayStartHour = 0;
    GoodsBooksReader m_goods;
    QComboBox *m_periodChooser = nullptr;
    QPushButton *m_todayButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_checkouts = nullptr;
    QLabel *m_revenue = nullptr;
    QLabel *m_initialFees = nullptr;
    QLabel *m_overtimeFees = nullptr;
    QLabel *m_usedTime = nullptr;
    QLabel *m_average = nullptr;
    QGridLayout *m_totalsGrid = nullptr;
    QHBoxLayout *m_tablesLayout = nullptr;
    // Made when goods are first shown.
    QList<QWidget *> m_goodsParts;
    QLabel *m_timeFees = nullptr;
    QLabel *m_goodsTakings = nullptr;
    QLabel *m_allTakings = nullptr;
    GoodsSoldModel *m_goodsModel = nullptr;
    QTableView *m_goodsTable = nullptr;
    bool m_goodsShown = false;
    PeriodTakingsModel *m_periodModel = nullptr;
    ItemTakingsModel *m_itemModel = nullptr;
    QTableView *m_periodTable = nullptr;
    QTableView *m_itemTable = nullptr;
    QChart *m_chart = nullptr;
    QGraphicsSimpleTextItem *m_unitLabel = nullptr;
    QLabel *m_emptyNote = nullptr;
    QStringList m_barTips;
    bool m_fitted = false;
    BackgroundRead *m_reads = nullptr;
    BooksPeriod m_shownPeriod;
};
