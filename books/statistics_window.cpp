/*
 * Shows the takings of a chosen period (today, a month or a year) in one window: totals, a table
 * by day or month, a table by item, a goods table when there are goods, and a bar chart. The
 * period chooser holds each period as an encoded key; changing it starts a BackgroundRead that
 * tallies the history and, when a goods reader is given, the goods, then hands the result to
 * showBooks. A separate worker thread finds the months with checkouts and adds any months and
 * years missing from the chooser. The goods widgets are made only the first time goods are shown.
 */
#include "books/statistics_window.h"

#include "books/csv_export_dialog.h"
#include "books/takings_models.h"
#include "books/takings_texts.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "ledger/shift_report.h"
#include "widgets/background_read.h"
#include "widgets/screen_fit.h"
#include "widgets/ui_fonts.h"
#include "widgets/window_keys.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QLegend>
#include <QSortFilterProxyModel>
#include <QStackedBarSeries>
#include <QStackedLayout>
#include <QTableView>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

const QSize kDefaultSize(1100, 760);

// A period as chooser data: kind * 10^8 + yyyymmdd.
qlonglong periodKey(const BooksPeriod &period)
{
    // Example: a start of 2025/07/04 adds 20250704 to kind × 100000000; a year period has month
    // and day 0, so 2025 adds 20250000.
    return qlonglong(period.kind) * 100000000LL
           + (period.start.year * 100LL + period.start.month) * 100 + period.start.day;
}

BooksPeriod periodOfKey(qlonglong key)
{
    // Reverses periodKey: the low eight digits give yyyymmdd and the rest gives the kind, so
    // 20250000 decodes as the year 2025 with month and day 0.
    const int date = int(key % 100000000LL);
    return BooksPeriod{BooksPeriod::Kind(key / 100000000LL),
                       CalendarDay{date / 10000, date / 100 % 100, date % 100}};
}

QString periodName(const BooksPeriod &period)
{
    const CalendarDay &d = period.start;
    switch (period.kind) {
    case BooksPeriod::Kind::Month:
        return QStringLiteral("%1年%2月").arg(d.year).arg(d.month, 2, 10, QLatin1Char('0'));
    case BooksPeriod::Kind::Year:
        return QStringLiteral("%1年").arg(d.year);
    case BooksPeriod::Kind::Day:
        break;
    }
    // A day period reads as '今日' and its date, e.g. '今日 2025/07/04'.
    return QStringLiteral("今日 %1/%2/%3")
            .arg(d.year)
            .arg(d.month, 2, 10, QLatin1Char('0'))
            .arg(d.day, 2, 10, QLatin1Char('0'));
}

// The part of an exported file's name that tells the period: 202507, 2025,
// 20250801.
QString periodTag(const BooksPeriod &period)
{
    const CalendarDay &d = period.start;
    QString tag = QString::number(d.year);
    if (period.kind != BooksPeriod::Kind::Year)
        tag += QStringLiteral("%1").arg(d.month, 2, 10, QLatin1Char('0'));
    if (period.kind == BooksPeriod::Kind::Day)
        tag += QStringLiteral("%1").arg(d.day, 2, 10, QLatin1Char('0'));
    return tag;
}

BooksPeriod today(int dayStartHour)
{
    // When the current time does not split into fields, a default-constructed CalendarFields is
    // used in its place.
    const CalendarFields now = fieldsFromDateTime(currentDateTime()).value_or(CalendarFields{});
    return BooksPeriod{BooksPeriod::Kind::Day, dayOfMoment(now, dayStartHour)};
}

QString wholeYuanText(std::int64_t yuan)
{
    return QStringLiteral("%1 元").arg(yuan);
}

QString fenText(std::optional<Fen> fen)
{
    // A missing amount shows as '-', the same text the figure labels start with.
    return fen ? QStringLiteral("%1 元").arg(yuanText(*fen)) : QStringLiteral("-");
}

// Values show '-' until a period is shown, and can be selected with the mouse to copy them.
QLabel *figureLabel(QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(uiFont(16));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QTableView *takingsTable(QWidget *parent, const char *objectName, QAbstractItemModel *model)
{
    // The proxy sorts on takingsrole::SortRole, so a header click can order a column by a value
    // other than its shown text.
    auto *sorter = new QSortFilterProxyModel(parent);
    sorter->setSourceModel(model);
    sorter->setSortRole(takingsrole::SortRole);
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(objectName));
    table->setFont(uiFont(12));
    table->setModel(sorter);
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The value axis in whole yuan: from a multiple of the step at or below the
// lowest bar (and 0) to one at or above the highest (at least one step), the
// step 1, 2 or 5 times a power of ten that gives at most about five steps
// each side of 0.
struct AxisScale {
    double bottom = 0;
    double top = 1;
    double step = 1;
    // Example: 0 to 200 in steps of 50 gives 5 ticks; lround absorbs a quotient such as 3.9999.
    int tickCount() const { return int(std::lround((top - bottom) / step)) + 1; }
};

AxisScale axisScaleFor(double lowest, double highest)
{
    // Example: bars from 0 to 170 give reach 34; step goes from 1 to 10 (neither 2 nor 5 reaches
    // 34), then to 50, so bottom is 0, top ceil(170 / 50) × 50 = 200, with five ticks. With no
    // takings at all: step 1 and the range 0 to 1.
    const double reach = std::max(std::abs(lowest), std::abs(highest)) / 5;
    double step = 1;
    while (step < reach) {
        if (step * 2 >= reach)
            step *= 2;
        else if (step * 5 >= reach)
            step *= 5;
        else
            step *= 10;
    }
    AxisScale scale;
    scale.step = step;
    // 0 always lies within the range, and the top is at least one step above 0, so an empty chart
    // still has an axis.
    scale.bottom = std::min(0.0, std::floor(lowest / step) * step);
    scale.top = std::max(step, std::ceil(highest / step) * step);
    return scale;
}

// What a bar tells on hover: "7月4日：170 元，结账 2 次".
QString barTip(const QString &when, const Takings &takings)
{
    return QStringLiteral("%1：%2 元，结账 %3 次").arg(when).arg(takings.revenue).arg(takings.checkouts);
}

// With goods: "7月4日：台费 170 元，商品 12.50 元，结账 2 次".
QString splitBarTip(const QString &when, const SplitTakings &takings)
{
    return QStringLiteral("%1：台费 %2 元，商品 %3 元，结账 %4 次")
            .arg(when)
            .arg(takings.time.revenue)
            .arg(yuanText(takings.goods))
            .arg(takings.time.checkouts);
}

// One bar of the chart: its label under the axis, the period it tells of on
// hover, and its figures.
struct ChartBar {
    QString label;
    QString when;
    SplitTakings figures;
};

SplitTakings figuresOf(const QList<SplitTakings> &rows, CalendarDay when)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const SplitTakings &row) { return row.when == when; });
    // A period with no row of its own gets zero figures, so its bar is still drawn.
    return found != rows.end() ? *found : SplitTakings{when, {}, 0};
}

// Every month of a year (every day of a month, the one day of a day) has its
// bar, one without takings a bar of 0.
QList<ChartBar> chartBars(const BooksPeriod &period, const QList<SplitTakings> &rows)
{
    QList<ChartBar> bars;
    const CalendarDay &start = period.start;
    if (period.kind == BooksPeriod::Kind::Year) {
        // Month bars look for rows whose when has day 0.
        for (int month = 1; month <= 12; ++month)
            bars.append(ChartBar{QStringLiteral("%1月").arg(month), QStringLiteral("%1年%2月").arg(start.year).arg(month),
                                 figuresOf(rows, CalendarDay{start.year, month, 0})});
        return bars;
    }
    const bool oneDay = period.kind == BooksPeriod::Kind::Day;
    const int first = oneDay ? start.day : 1;
    // QDate gives the month's length, so a month gets one bar per day it has.
    const int last = oneDay ? start.day : QDate(start.year, start.month, 1).daysInMonth();
    for (int day = first; day <= last; ++day)
        bars.append(ChartBar{QString::number(day), QStringLiteral("%1月%2日").arg(start.month).arg(day),
                             figuresOf(rows, CalendarDay{start.year, start.month, day})});
    return bars;
}

} // namespace

StatisticsWindow::StatisticsWindow(HistorySource &source, QWidget *parent,
                                   const std::optional<BooksPeriod> &firstPeriod, int dayStartHour,
                                   GoodsBooksReader goods)
    : QWidget(parent, Qt::Window), m_source(source), m_dayStartHour(dayStartHour), m_goods(std::move(goods))
{
    // The chooser is filled before currentIndexChanged is connected, so filling it starts no read;
    // the first read is started explicitly below.
    buildLayout();
    fillPeriodChooser(firstPeriod);
    connect(m_periodChooser, &QComboBox::currentIndexChanged, this,
            &StatisticsWindow::computeChosenPeriod);
    connect(m_todayButton, &QPushButton::clicked, this, [this] { showPeriod(today(m_dayStartHour)); });
    connect(m_exportButton, &QPushButton::clicked, this, &StatisticsWindow::exportTables);
    closeWithEscapeAndCtrlW(this);
    computeChosenPeriod();
    // Runs after the chooser is filled, because its result is merged into the chooser.
    listMonthsWithCheckouts();
}

void StatisticsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitted on the first show only, so a size the user gives the window later is kept when it is
    // shown again.
    if (!m_fitted) {
        m_fitted = true;
        fitIntoScreen(this, kDefaultSize);
    }
}

// Waits for each direct child QThread, which includes the worker of listMonthsWithCheckouts; wait
// returns at once for a worker that has already finished.
StatisticsWindow::~StatisticsWindow()
{
    // A computation still running posts its result to this window; it must
    // end before the window goes.
    for (QThread *worker : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        worker->wait();
}

void StatisticsWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("营业统计"));
    resize(kDefaultSize);
    setFont(uiFont(12));

    auto *chooserLabel = new QLabel(QStringLiteral("统计期间"), this);
    m_periodChooser = new QComboBox(this);
    m_periodChooser->setObjectName(QStringLiteral("periodChooser"));
    m_periodChooser->setMinimumWidth(180);
    m_todayButton = new QPushButton(QStringLiteral("今日"), this);
    m_todayButton->setObjectName(QStringLiteral("todayButton"));
    m_exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // The period reads run through BackgroundRead, and the BusyIndicator is tied to the same
    // reads.
    m_reads = new BackgroundRead(this);
    auto *busy = new BusyIndicator(*m_reads, this);
    busy->setMaximumWidth(160);

    auto *top = new QHBoxLayout;
    top->addWidget(chooserLabel);
    top->addWidget(m_periodChooser);
    top->addWidget(m_todayButton);
    top->addSpacing(16);
    top->addWidget(busy);
    top->addWidget(m_statusLabel, 1);
    top->addWidget(m_exportButton);

    m_periodModel = new PeriodTakingsModel(this);
    m_itemModel = new ItemTakingsModel(this);
    m_periodTable = takingsTable(this, "periodTable", m_periodModel);
    m_itemTable = takingsTable(this, "itemTable", m_itemModel);
    m_periodTable->setColumnWidth(PeriodTakingsModel::Period, 120);
    m_itemTable->setColumnWidth(ItemTakingsModel::ItemName, 140);
    // Days oldest first, the biggest earners first.
    m_periodTable->sortByColumn(PeriodTakingsModel::Period, Qt::AscendingOrder);
    m_itemTable->sortByColumn(ItemTakingsModel::Revenue, Qt::DescendingOrder);

    auto *tables = new QHBoxLayout;
    tables->addWidget(m_periodTable, 2);
    tables->addWidget(m_itemTable, 3);
    // Kept so that addGoodsParts can later put the goods table beside the other two.
    m_tablesLayout = tables;

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setTitle(QStringLiteral("营业额"));
    auto *chartView = new QChartView(m_chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(300);
    // The unit stands upright above the value axis, where the chart would
    // turn an axis title on its side.
    m_unitLabel = new QGraphicsSimpleTextItem(QStringLiteral("元"), m_chart);
    m_unitLabel->setFont(uiFont(11));
    connect(m_chart, &QChart::plotAreaChanged, this, &StatisticsWindow::placeUnitLabel);
    m_emptyNote = new QLabel(QStringLiteral("本期没有结账记录"), this);
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    m_emptyNote->setFont(uiFont(16));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyNote->hide();
    auto *chartArea = new QWidget(this);
    auto *chartStack = new QStackedLayout(chartArea);
    // StackAll shows both widgets at once with the note over the chart; since the note lets mouse
    // events through, the bars still get hover.
    chartStack->setStackingMode(QStackedLayout::StackAll);
    chartStack->addWidget(m_emptyNote);
    chartStack->addWidget(chartView);
    chartStack->setCurrentWidget(m_emptyNote);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildTotals());
    layout->addLayout(tables, 2);
    layout->addWidget(chartArea, 3);
}

QWidget *StatisticsWindow::buildTotals()
{
    auto *totals = new QWidget(this);
    auto *grid = new QGridLayout(totals);
    // Kept for addGoodsParts, which adds the goods figures in rows 2 and 3 of the same grid.
    m_totalsGrid = grid;
    m_checkouts = figureLabel(totals, "checkoutsValue");
    m_revenue = figureLabel(totals, "revenueValue");
    m_initialFees = figureLabel(totals, "initialFeesValue");
    m_overtimeFees = figureLabel(totals, "overtimeFeesValue");
    m_usedTime = figureLabel(totals, "usedTimeValue");
    m_average = figureLabel(totals, "averageValue");
    const std::pair<const char *, QLabel *> figures[] = {
        {"结账次数", m_checkouts},        {"营业额", m_revenue},
        {"初始费用合计", m_initialFees},  {"超时费用合计", m_overtimeFees},
        {"使用时长合计", m_usedTime},     {"平均每次", m_average},
    };
    int column = 0;
    for (const auto &[title, value] : figures) {
        // Titles go in row 0 and their values under them in row 1, one column each.
        grid->addWidget(new QLabel(QString::fromUtf8(title), totals), 0, column);
        grid->addWidget(value, 1, column);
        ++column;
    }
    return totals;
}

void StatisticsWindow::fillPeriodChooser(const std::optional<BooksPeriod> &firstPeriod)
{
    const BooksPeriod day = today(m_dayStartHour);
    // Today always takes index 0, with months and years after it; addToChooser and
    // addMonthsToChooser rely on that place.
    m_periodChooser->addItem(periodName(day), periodKey(day));
    const QList<CalendarDay> months = monthsWithHistory(m_source);
    QList<int> years;
    for (const CalendarDay &month : months) {
        const BooksPeriod period{BooksPeriod::Kind::Month, month};
        m_periodChooser->addItem(periodName(period), periodKey(period));
        if (!years.contains(month.year))
            years.append(month.year);
    }
    for (const int year : years) {
        const BooksPeriod period{BooksPeriod::Kind::Year, {year, 0, 0}};
        m_periodChooser->addItem(periodName(period), periodKey(period));
    }
    // Without a period asked for, the first month from monthsWithHistory is chosen when there is
    // one, else today.
    if (firstPeriod)
        m_periodChooser->setCurrentIndex(addToChooser(*firstPeriod));
    else
        m_periodChooser->setCurrentIndex(months.isEmpty() ? 0 : 1);
}

void StatisticsWindow::listMonthsWithCheckouts()
{
    QThread *worker = QThread::create([this] {
        const QList<CalendarDay> months = monthsWithCheckouts(m_source, m_dayStartHour);
        // The result is queued to the window's own thread, where the chooser may be touched; the
        // months are captured by value because the worker's locals end with it.
        QMetaObject::invokeMethod(this, [this, months] { addMonthsToChooser(months); }, Qt::QueuedConnection);
    });
    worker->setParent(this);
    // The thread deletes itself once finished; until then it is a child of the window, whose
    // destructor waits for it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void StatisticsWindow::addMonthsToChooser(const QList<CalendarDay> &months)
{
    // The choice stays; only its place in the list may move.
    const QSignalBlocker quiet(m_periodChooser);
    for (const CalendarDay &month : months) {
        const BooksPeriod monthPeriod{BooksPeriod::Kind::Month, month};
        const BooksPeriod yearPeriod{BooksPeriod::Kind::Year, {month.year, 0, 0}};
        for (const BooksPeriod &period : {monthPeriod, yearPeriod}) {
            // A period already listed, by monthsWithHistory or an earlier call, is not added
            // twice.
            if (chooserIndexOf(period) >= 0)
                continue;
            // Months newest first after today, then years newest first.
            int place = 1;
            while (place < m_periodChooser->count()) {
                const BooksPeriod there = periodOfKey(m_periodChooser->itemData(place).toLongLong());
                // Stops at the first item of the same kind older than the new one or, for a month,
                // at the first year, so months stay above years and each group stays newest first.
                // Example: inserting 2025/06 into today, 2025/07, 2025/05, 2025 stops at 2025/05,
                // place 2.
                if (there.kind == period.kind ? there.start < period.start
                                              : there.kind == BooksPeriod::Kind::Year)
                    break;
                ++place;
            }
            m_periodChooser->insertItem(place, periodName(period), periodKey(period));
        }
    }
    // Emitted even when nothing was inserted.
    emit periodsListed();
}

int StatisticsWindow::addToChooser(const BooksPeriod &period)
{
    int index = chooserIndexOf(period);
    // Only one day is ever listed, at index 0, so a day not found replaces it there.
    if (index < 0 && period.kind == BooksPeriod::Kind::Day) {
        // The day has turned since the window was opened.
        m_periodChooser->setItemText(0, periodName(period));
        m_periodChooser->setItemData(0, periodKey(period));
        index = 0;
    } else if (index < 0) {
        // A month or year not yet listed, such as one passed as firstPeriod, goes at the end,
        // outside the newest-first order.
        m_periodChooser->addItem(periodName(period), periodKey(period));
        index = m_periodChooser->count() - 1;
    }
    return index;
}

int StatisticsWindow::chooserIndexOf(const BooksPeriod &period) const
{
    return m_periodChooser->findData(periodKey(period));
}

BooksPeriod StatisticsWindow::chosenPeriod() const
{
    return periodOfKey(m_periodChooser->currentData().toLongLong());
}

void StatisticsWindow::showPeriod(const BooksPeriod &period)
{
    // setCurrentIndex with the current index emits nothing, so the read is started directly; this
    // also covers a new day written over item 0 while item 0 is chosen.
    const int index = addToChooser(period);
    // Chosen again: read the files afresh.
    if (index == m_periodChooser->currentIndex())
        computeChosenPeriod();
    else
        m_periodChooser->setCurrentIndex(index);
}

void StatisticsWindow::computeChosenPeriod()
{
    const BooksPeriod period = chosenPeriod();
    m_statusLabel->setText(QStringLiteral("正在统计……"));
    // Export stays off until showBooks has filled the tables for this period.
    m_exportButton->setEnabled(false);
    // A year of busy months takes seconds to read, a year of the ledger's
    // bills a fifth of one: both are read beside the window, and only the
    // latest choice is shown. The read takes its own copies of what it uses.
    m_reads->start([this, period, dayStartHour = m_dayStartHour, goods = m_goods]() -> std::function<void()> {
        Books books = tallyPeriod(period, m_source, dayStartHour);
        PeriodGoods read = readGoods(goods, period, dayStartHour);
        return [this, period, books = std::move(books), read = std::move(read)] { showBooks(period, books, read); };
    });
}

StatisticsWindow::PeriodGoods StatisticsWindow::readGoods(const GoodsBooksReader &goods, const BooksPeriod &period,
                                                          int dayStartHour)
{
    PeriodGoods read;
    // Without a goods reader the result keeps its default value; the books are kept only when the
    // result tests true, so a failed read shows no goods.
    if (goods)
        read.result = goods(period, dayStartHour, read.books);  // the same business days as the history's books
    if (!read.result)
        read.books.reset();
    return read;
}

void StatisticsWindow::showBooks(const BooksPeriod &period, const Books &books, const PeriodGoods &goods)
{
    // Recorded for exportTables, which names the file after the period actually shown.
    m_shownPeriod = period;
    QStringList notes;
    // The notes are joined into the status label; with no notes the label is cleared of its busy
    // text.
    if (books.linesLeftOut > 0)
        notes.append(QStringLiteral("%1 行无法统计").arg(books.linesLeftOut));
    if (!goods.result)
        notes.append(QStringLiteral("商品账目无法读取：%1").arg(goods.result.message()));
    if (goods.books && goods.books->settlementsLeftOut > 0)
        notes.append(QStringLiteral("%1 笔商品无法统计").arg(goods.books->settlementsLeftOut));
    showTotals(books);
    m_itemModel->setItems(books.byItem, books.total.revenue);
    showGoods(period, books, goods.books);
    m_statusLabel->setText(notes.join(QStringLiteral("，")));
    m_exportButton->setEnabled(true);
    emit booksShown();
}

void StatisticsWindow::showGoods(const BooksPeriod &period, const Books &books,
                                 const std::optional<GoodsBooks> &goods)
{
    const bool byMonth = period.kind == BooksPeriod::Kind::Year;
    // A year is shown by month and any other period by day, for the goods rows as for the
    // history's.
    const QList<DayGoods> goodsRows = goods ? (byMonth ? goods->byMonth : goods->byDay) : QList<DayGoods>();
    // The split rows are made even without goods, against an empty goods list, because the chart
    // draws from them.
    const QList<SplitTakings> rows = byMonth ? splitByMonth(books.byMonth, goodsRows) : splitByDay(books.byDay, goodsRows);
    if (!goods) {
        if (byMonth)
            m_periodModel->setMonths(books.byMonth);
        else
            m_periodModel->setDays(books.byDay);
    } else if (byMonth) {
        m_periodModel->setSplitMonths(rows);
    } else {
        m_periodModel->setSplitDays(rows);
    }
    if (goods && m_goodsParts.isEmpty())
        addGoodsParts();
    // Goods parts, once made, are hidden again for a period without goods rather than removed.
    for (QWidget *part : std::as_const(m_goodsParts))
        part->setVisible(goods.has_value());
    m_goodsShown = goods.has_value();
    if (goods) {
        showGoodsTotals(books, *goods);
        m_goodsModel->setGoods(goods->sold);
    }
    // The empty note shows only when there are neither checkouts nor any day of goods.
    const bool empty = books.total.checkouts == 0 && (!goods || goods->byDay.isEmpty());
    showChart(period, rows, goods.has_value(), empty);
}

// The goods' figures under the history's, and their table beside the table
// by item; made only once a venue has goods, so that the window of a venue
// without them is the one it always was.
void StatisticsWindow::addGoodsParts()
{
    QWidget *totals = m_totalsGrid->parentWidget();
    m_timeFees = figureLabel(totals, "timeFeesValue");
    m_goodsTakings = figureLabel(totals, "goodsValue");
    m_allTakings = figureLabel(totals, "allTakingsValue");
    const std::pair<const char *, QLabel *> figures[] = {
        {"台费", m_timeFees}, {"商品", m_goodsTakings}, {"合计", m_allTakings}};
    int column = 0;
    for (const auto &[title, value] : figures) {
        auto *titleLabel = new QLabel(QString::fromUtf8(title), totals);
        m_totalsGrid->addWidget(titleLabel, 2, column);
        m_totalsGrid->addWidget(value, 3, column);
        m_goodsParts.append({titleLabel, value});
        ++column;
    }
    m_goodsModel = new GoodsSoldModel(this);
    m_goodsTable = takingsTable(this, "goodsTable", m_goodsModel);
    m_goodsTable->setColumnWidth(GoodsSoldModel::GoodName, 120);
    m_goodsTable->sortByColumn(GoodsSoldModel::Takings, Qt::DescendingOrder);
    m_tablesLayout->addWidget(m_goodsTable, 2);
    m_goodsParts.append(m_goodsTable);
}

void StatisticsWindow::showGoodsTotals(const Books &books, const GoodsBooks &goods)
{
    m_timeFees->setText(wholeYuanText(books.total.revenue));
    m_goodsTakings->setText(fenText(goods.total));
    // The combined takings add the whole-yuan time fees to the goods in fen; fenText shows '-'
    // when takingsInFen gives no amount.
    m_allTakings->setText(fenText(takingsInFen(books.total.revenue, goods.total)));
}

void StatisticsWindow::showTotals(const Books &books)
{
    const Takings &total = books.total;
    m_checkouts->setText(QString::number(total.checkouts));
    m_revenue->setText(wholeYuanText(total.revenue));
    m_initialFees->setText(wholeYuanText(total.initialFees));
    m_overtimeFees->setText(wholeYuanText(total.overtimeFees));
    // hoursAndMinutesText writes GBK bytes, so they are turned into Unicode for the label.
    m_usedTime->setText(gbkToUnicode(hoursAndMinutesText(total.usedSeconds)));
    const QByteArray average = centsText(averageRevenueCents(total));
    m_average->setText(QStringLiteral("%1 元").arg(QString::fromLatin1(average)));
}

void StatisticsWindow::showChart(const BooksPeriod &period, const QList<SplitTakings> &rows, bool withGoods,
                                 bool empty)
{
    // The previous period's series and axes go before the new ones are added, so the chart holds
    // one series and two axes.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    m_chart->setTitle(period.kind == BooksPeriod::Kind::Year ? QStringLiteral("每月营业额")
                                                             : QStringLiteral("每日营业额"));

    // Without goods one bar of the takings; with goods the time fees and the
    // goods stacked, each part below or above 0 on its own.
    auto *timeBars = new QBarSet(withGoods ? QStringLiteral("台费") : QStringLiteral("营业额"));
    auto *goodsBars = withGoods ? new QBarSet(QStringLiteral("商品")) : nullptr;
    QStringList categories;
    m_barTips.clear();
    double lowest = 0;
    double highest = 0;
    for (const ChartBar &bar : chartBars(period, rows)) {
        const double time = double(bar.figures.time.revenue);
        // Goods come in fen and are drawn in yuan, the unit of the time fees.
        const double goods = double(bar.figures.goods) / 100;
        categories.append(bar.label);
        timeBars->append(time);
        if (goodsBars)
            goodsBars->append(goods);
        // m_barTips is built in bar order, so showBarTip finds a tip by the hovered bar's index.
        m_barTips.append(withGoods ? splitBarTip(bar.when, bar.figures) : barTip(bar.when, bar.figures.time));
        // Stacked parts add up on each side of 0 separately: time 170 and goods -5 span from -5 to
        // 170.
        lowest = std::min(lowest, std::min(time, 0.0) + std::min(goods, 0.0));
        highest = std::max(highest, std::max(time, 0.0) + std::max(goods, 0.0));
    }
    QAbstractBarSeries *series = withGoods ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                           : new QBarSeries;
    for (QBarSet *bars : {timeBars, goodsBars}) {
        if (!bars)
            continue;
        connect(bars, &QBarSet::hovered, this, &StatisticsWindow::showBarTip);
        series->append(bars);
    }
    // The legend names the two stacked sets, so it shows only with goods.
    m_chart->legend()->setVisible(withGoods);
    m_chart->addSeries(series);
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    m_chart->addAxis(categoryAxis, Qt::AlignBottom);
    series->attachAxis(categoryAxis);
    auto *valueAxis = new QValueAxis;
    // Qt Charts writes the labels through a Latin-1 format: the unit stands
    // apart, above the axis (m_unitLabel).
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    const AxisScale scale = axisScaleFor(lowest, highest);
    valueAxis->setRange(scale.bottom, scale.top);
    valueAxis->setTickCount(scale.tickCount());
    m_chart->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(valueAxis);
    m_emptyNote->setVisible(empty);
    // The plot area may keep its place with the new series, so the label is placed now as well as
    // on plotAreaChanged.
    placeUnitLabel();
}

void StatisticsWindow::showBarTip(bool hovered, int bar)
{
    // Leaving a bar, or an index outside the tips, hides the tip.
    if (hovered && bar >= 0 && bar < m_barTips.size())
        QToolTip::showText(QCursor::pos(), m_barTips.at(bar), this);
    else
        QToolTip::hideText();
}

void StatisticsWindow::placeUnitLabel()
{
    // Over the axis labels, right-aligned to the plot area's left edge.
    const QRectF plot = m_chart->plotArea();
    const QRectF unit = m_unitLabel->boundingRect();
    // Six pixels left of the plot and ten above it, but never above the chart's top edge.
    m_unitLabel->setPos(plot.left() - unit.width() - 6, std::max(0.0, plot.top() - unit.height() - 10));
}

void StatisticsWindow::exportTables()
{
    // Reads through the views' proxies, so the exported rows keep the order the tables are sorted
    // in; an empty row separates each table from the next.
    QList<QStringList> rows = tableRows(*m_periodTable->model(), takingsrole::ExportRole);
    rows.append(QStringList());
    rows.append(tableRows(*m_itemTable->model(), takingsrole::ExportRole));
    if (m_goodsShown) {
        rows.append(QStringList());
        rows.append(tableRows(*m_goodsTable->model(), takingsrole::ExportRole));
    }
    // The file is named after the period shown, e.g. '202507-营业统计.csv'.
    exportCsvThroughDialog(this, periodTag(m_shownPeriod) + QStringLiteral("-营业统计.csv"), rows);
}
