/*
 * Tests for the statistics window, driven over a temporary storage that `init` fills with two
 * fixture months while the current time is pinned to 10:00 on 1 August 2025. Each test calls
 * `open` (or builds its own window), which shows the window and waits until `booksShown` and
 * `periodsListed` have each fired once. It then reads the window's figures, tables, chart and
 * tooltips through children found by object name, and may switch periods with `choose`, which
 * waits for one more `booksShown`. `cleanup` tears down the spy, the window and the storage in
 * that order, then releases the fixed time.
 */
#include "books/statistics_window.h"

#include "app/window_composer.h"
#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime_format.h"
#include "foundation/datetime.h"
#include "foundation/storage_paths.h"
#include "history/history_window.h"
#include "tests/books/books_test_support.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QRandomGenerator>
#include <QScreen>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <memory>

namespace {

// A busy July in the bill's own texts: a dozen items of four tariffs, 40 to
// 110 checkouts a day (more at weekends), uses of 20 minutes to 8 hours.
QByteArray realisticMonth()
{
    // One item name and its tariff texts; every checkout of the item copies the tariff and only
    // fills in the start time.
    struct Item {
        const char *name;
        StoredBillTexts tariff;
    };
    const Item items[] = {
        {"A01", {{}, "240", "70", "30", "20"}},       {"A02", {{}, "240", "70", "30", "20"}},
        {"A03", {{}, "240", "70", "30", "20"}},       {"大厅1号", {{}, "240", "70", "30", "20"}},
        {"大厅2号", {{}, "240", "70", "30", "20"}},   {"大厅3号", {{}, "240", "70", "30", "20"}},
        {"包间-豪华", {{}, "120", "50", "15", "40"}}, {"包间-标准", {{}, "120", "40", "15", "30"}},
        {"包间-小", {{}, "120", "30", "15", "25"}},   {"台球桌1", {{}, "60", "20", "15", "20"}},
        {"台球桌2", {{}, "60", "20", "15", "20"}},    {"棋牌室", {{}, "180", "60", "30", "25"}},
    };
    // A fixed seed makes the month the same on every run, so counts such as the 31 period rows and
    // the 12 item rows can be asserted.
    QRandomGenerator random(20250701);
    QByteArray month;
    for (int day = 1; day <= 31; ++day) {
        // `DateTime` counts in days, so below a number of seconds is divided by 86400 to give a
        // fraction of a day added to midnight.
        const DateTime midnight = *dateTimeFromFields({2025, 7, day, 0, 0, 0});
        const bool weekend = (day + 1) % 7 == 5 || (day + 1) % 7 == 6;  // 5 July 2025 is a Saturday
        // `bounded(40, 80)` yields 40 to 79 checkouts, plus 30 on the days the weekend test picks.
        const int checkouts = int(random.bounded(40, 80)) + (weekend ? 30 : 0);
        for (int i = 0; i < checkouts; ++i) {
            // A uniform pick among the twelve items, index 0 to 11.
            const Item &item = items[random.bounded(int(std::size(items)))];
            // Starts fall between 10:00:00 and 21:59:59 of the day.
            const DateTime start = midnight + (10 * 3600 + random.bounded(12 * 3600)) / 86400.0;
            // Uses last 1200 to 28799 seconds, so a late start can end after midnight; on 31 July
            // that end lands on 1 August.
            const DateTime end = start + (1200 + random.bounded(8 * 3600 - 1200)) / 86400.0;
            StoredBillTexts stored = item.tariff;
            stored.startTime = formatDateTime(start, "yyyy/MM/dd", " hh:mm:ss", true);
            // Each line is the bill computed from the item's tariff and the end time, ended by
            // CRLF like the fixture files.
            month += computeBill(gbk(item.name), stored, end).toLine() + "\r\n";
        }
    }
    return month;
}

} // namespace

// The statistics window over the fixture months tests/data/books (the
// figures worked out by hand in takings_test.cpp): July 2025 has six
// checkouts worth 550 yuan and two lines that cannot be counted, June one
// checkout of 80 yuan.
class TestStatisticsWindow : public QObject {
    Q_OBJECT

private slots:
    // Pins the clock and writes the June and July fixture files before any test opens a window.
    void init();
    // Frees the window before the storage it reads from, and restores the real clock.
    void cleanup();

    // July is chosen at start although August is listed, and its figures, tables and chart are
    // checked.
    void opensOnTheNewestMonthWithItsFigures();
    void aYearShowsItsMonths();
    void everyDayAndMonthHasItsBarWithItsFiguresOnHover_data();
    void everyDayAndMonthHasItsBarWithItsFiguresOnHover();
    void theListOffersAMonthOfCheckoutsWithoutAFile();
    void todayTakesTheCheckoutsThatEndedToday();
    void withBusinessDaysTodayIsTheBusinessDayNow();
    void theItemTableSortsByAnyColumn();
    void exportWritesBothTablesAsPlainNumbers();
    void anEmptyHistoryGivesZeroes();
    // A generated month shows no label text wider than its label.
    void aBusyMonthsFiguresFitTheirPlaces();
    // A huge month keeps the event loop running, and a later choice replaces a pending one.
    void aLongReadRunsBesideTheWindowAndTheLatestChoiceWins();
    void escapeAndCtrlWCloseItAndNotTheHistoryWindow_data();
    void escapeAndCtrlWCloseItAndNotTheHistoryWindow();

private:
    // `dayStartHour` is handed to the window; 0 keeps calendar days, 7 makes a business day run
    // from 07:00.
    void open(int dayStartHour = 0);
    // Selects a period by its exact chooser text and waits until the window has shown it.
    void choose(const QString &period);
    QString figure(const char *name) const { return m_window->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QAbstractItemModel *table(const char *name) const
    {
        return m_window->findChild<QTableView *>(QString::fromLatin1(name))->model();
    }
    // The single bar set of the chart's first series, or null.
    QBarSet *bars() const;
    void saveScreenshot(const QString &name) const;
    QStringList barLabels() const;
    QChart *chart() const { return m_window->findChild<QChartView *>(QStringLiteral("chartView"))->chart(); }
    QValueAxis *yuanAxis() const { return qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0)); }

    // Created per test in `init`; the window is built on its store.
    std::unique_ptr<TestStorage> m_storage;
    // Set only by `open`; tests that need another parent build their own window.
    std::unique_ptr<StatisticsWindow> m_window;
    // Counts `booksShown` from the window made in `open`; `choose` and the tests compare against
    // its count.
    std::unique_ptr<QSignalSpy> m_shown;
};

void TestStatisticsWindow::init()
{
    // Today is 2025-08-01 10:00:00.
    setFixedCurrentDateTime(*dateTimeFromFields({2025, 8, 1, 10, 0, 0}));
    m_storage = std::make_unique<TestStorage>();
    // Fixture months go into the history folder the window reads when it opens.
    writeFileBytes(historyFolder() + "202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
    writeFileBytes(historyFolder() + "202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
}

void TestStatisticsWindow::cleanup()
{
    // The spy goes before the window it is attached to, and the window before the storage it was
    // built on.
    m_shown.reset();
    m_window.reset();
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
}

void TestStatisticsWindow::open(int dayStartHour)
{
    // No parent, so the test owns the window through the unique pointer.
    m_window = std::make_unique<StatisticsWindow>(m_storage->store(), nullptr, std::nullopt, dayStartHour);
    // The spies are attached before `show` so the first reading, started when the window shows, is
    // counted.
    m_shown = std::make_unique<QSignalSpy>(m_window.get(), &StatisticsWindow::booksShown);
    QSignalSpy listed(m_window.get(), &StatisticsWindow::periodsListed);
    // The model testers are parented to the window, so they check every change the two table
    // models make and die with it.
    for (const char *name : {"periodTable", "itemTable"})
        new QAbstractItemModelTester(table(name), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A long wait allowed: a busy history read under the sanitizers on a
    // loaded machine takes seconds; a window that never shows still fails.
    QTRY_COMPARE_WITH_TIMEOUT(m_shown->count(), 1, 60000);
    // The chooser is filled once; a second listing would fail the count.
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 60000);
}

void TestStatisticsWindow::choose(const QString &period)
{
    auto *chooser = m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    // An index of -1 means the text is not offered, and the period names itself in the failure.
    const int index = chooser->findText(period);
    QVERIFY2(index >= 0, qPrintable(period));
    // Setting the current index again would not signal a change, so callers choose only a period
    // that differs from the shown one.
    const qsizetype before = m_shown->count();
    chooser->setCurrentIndex(index);
    QTRY_COMPARE(m_shown->count(), before + 1);
}

QBarSet *TestStatisticsWindow::bars() const
{
    QChart *chart = m_window->findChild<QChartView *>(QStringLiteral("chartView"))->chart();
    auto *series = qobject_cast<QBarSeries *>(chart->series().value(0));
    // Null when the chart has no bar series or the series holds more than one set, so callers
    // check `bars()` before use.
    return series && series->count() == 1 ? series->barSets().first() : nullptr;
}

// With KORAVEL_SCREENSHOT_DIR set, saves the window there under the name.
void TestStatisticsWindow::saveScreenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The folder is created if missing; a failed grab or save fails the test.
    QVERIFY(QDir().mkpath(folder));
    QTest::qWait(200);  // the chart lays out its axes in later events
    QVERIFY(m_window->grab().save(folder + QLatin1Char('/') + name));
}

QStringList TestStatisticsWindow::barLabels() const
{
    QChart *chart = m_window->findChild<QChartView *>(QStringLiteral("chartView"))->chart();
    const QList<QAbstractAxis *> axes = chart->axes(Qt::Horizontal);
    // Empty when the horizontal axis is missing or is not a category axis.
    auto *axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
    return axis ? axis->categories() : QStringList();
}

void TestStatisticsWindow::opensOnTheNewestMonthWithItsFigures()
{
    open();

    QCOMPARE(m_window->windowTitle(), QStringLiteral("营业统计"));
    QVERIFY(!m_window->isModal());
    auto *chooser = m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    QStringList periods;
    for (int i = 0; i < chooser->count(); ++i)
        periods.append(chooser->itemText(i));
    // August has no file; the use that ended on 1 August brings it in.
    QCOMPARE(periods, strings({"今日 2025/08/01", "2025年08月", "2025年07月", "2025年06月", "2025年"}));
    // August is listed but holds no file, so the window opens on July, the newest month with a
    // file.
    QCOMPARE(chooser->currentText(), QStringLiteral("2025年07月"));

    // July's file holds six checkouts worth 550 yuan, but the one ending on 1 August moves 90 yuan
    // to August: 550 - 90 = 460 over 5 checkouts.
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("5"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("460 元"));
    QCOMPARE(figure("initialFeesValue"), QStringLiteral("360 元"));
    QCOMPARE(figure("overtimeFeesValue"), QStringLiteral("100 元"));
    QCOMPARE(figure("usedTimeValue"), QStringLiteral("17 时 27 分"));
    // The average is 460 / 5 = 92.00.
    QCOMPARE(figure("averageValue"), QStringLiteral("92.00 元"));
    QCOMPARE(figure("statusLabel"), QStringLiteral("2 行无法统计"));

    // The use that ended after midnight on 31 July counts for 1 August, not
    // for July, although the July file holds it.
    QCOMPARE(table("periodTable")->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期"));
    // Only days with checkouts get a row: 2 + 3 = 5 checkouts and 170 + 290 = 460 yuan.
    QCOMPARE(rowsOf(table("periodTable")),
             (QList<QStringList>{strings({"2025/07/04", "2", "170 元"}), strings({"2025/07/05", "3", "290 元"})}));
    // Shares are of 460: 220 gives 47.8%, 120 gives 26.1%, 70 gives 15.2% and 50 gives 10.9%; rows
    // run by takings, largest first.
    QCOMPARE(rowsOf(table("itemTable")),
             (QList<QStringList>{strings({"A01", "2", "11 时 27 分", "220 元", "47.8%"}),
                                 strings({"包间1", "1", "2 时 30 分", "120 元", "26.1%"}),
                                 strings({"A02", "1", "2 时 30 分", "70 元", "15.2%"}),
                                 strings({"包间@2", "1", "1 时 0 分", "50 元", "10.9%"})}));
    QStringList titles;
    for (int column = 0; column < table("itemTable")->columnCount(); ++column)
        titles.append(table("itemTable")->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(titles, strings({"项目名称", "结账次数", "使用时长", "营业额", "占比"}));

    QVERIFY(bars());
    // One bar per July day; index 3 is 4 July and index 4 is 5 July.
    QCOMPARE(bars()->count(), 31);
    QCOMPARE(QList<qreal>({bars()->at(3), bars()->at(4)}), QList<qreal>({170, 290}));
    QVERIFY(!m_window->findChild<QLabel *>(QStringLiteral("emptyNote"))->isVisible());
    QVERIFY(yuanAxis());
    QCOMPARE(yuanAxis()->labelFormat(), QStringLiteral("%.0f"));
    QCOMPARE(yuanAxis()->min(), 0.0);
    // The axis ends at the first hundred above the top bar of 290, so ticks fall every 100 yuan.
    QCOMPARE(yuanAxis()->max(), 300.0);
    QCOMPARE(yuanAxis()->tickCount(), 4);  // 0, 100, 200, 300
    // The unit reads upright, above the axis labels, outside the bars.
    QTRY_VERIFY(chart()->plotArea().top() > 0);
    // The unit is a free text item among the chart's children, not the axis title, which stays
    // empty.
    QGraphicsSimpleTextItem *unit = nullptr;
    for (QGraphicsItem *item : chart()->childItems()) {
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->text() == QStringLiteral("元"))
            unit = text;
    }
    QVERIFY(unit);
    QCOMPARE(unit->rotation(), 0.0);
    QCOMPARE(yuanAxis()->titleText(), QString());
    const QRectF unitPlace = unit->mapRectToParent(unit->boundingRect());
    // The unit sits left of and above the plot area and inside the chart.
    QVERIFY(unitPlace.right() <= chart()->plotArea().left());
    QVERIFY(unitPlace.bottom() <= chart()->plotArea().top());
    QVERIFY(unitPlace.left() >= 0 && unitPlace.top() >= 0);
    saveScreenshot(QStringLiteral("chart-empty-day.png"));
}

void TestStatisticsWindow::aYearShowsItsMonths()
{
    open();
    choose(QStringLiteral("2025年"));

    // The year sums June's 1, July's 5 and August's 1: 7 checkouts and 80 + 460 + 90 = 630 yuan.
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("7"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("630 元"));
    QCOMPARE(figure("usedTimeValue"), QStringLiteral("25 时 57 分"));
    // A year lists months, not days, so the first column header changes.
    QCOMPARE(table("periodTable")->headerData(0, Qt::Horizontal).toString(), QStringLiteral("月份"));
    QCOMPARE(rowsOf(table("periodTable")),
             (QList<QStringList>{strings({"2025/06", "1", "80 元"}), strings({"2025/07", "5", "460 元"}),
                                 strings({"2025/08", "1", "90 元"})}));
    // Year bars are indexed by month from January, so 6 is July.
    QCOMPARE(bars()->at(6), 460.0);

    choose(QStringLiteral("2025年06月"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("80 元"));
    // The two lines that cannot be counted are in July's file, so June shows no status text.
    QCOMPARE(figure("statusLabel"), QString());
    QCOMPARE(table("periodTable")->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期"));
}

void TestStatisticsWindow::everyDayAndMonthHasItsBarWithItsFiguresOnHover_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("labels");      // first and last
    QTest::addColumn<QList<qreal>>("bars");       // every bar
    QTest::addColumn<int>("hovered");
    QTest::addColumn<QString>("tip");
    // Builds `count` zero bars and sets the given indexes, e.g. `bars(31, {{3, 170}})` is 31 zeros
    // with 170 at index 3.
    const auto bars = [](int count, std::initializer_list<std::pair<int, qreal>> takings) {
        QList<qreal> values(count, 0);
        for (const auto &[bar, yuan] : takings)
            values[bar] = yuan;
        return values;
    };
    QTest::newRow("July: 31 days, two with takings") << QStringLiteral("2025年07月") << strings({"1", "31"})
                                                     << bars(31, {{3, 170}, {4, 290}}) << 4
                                                     << QStringLiteral("7月5日：290 元，结账 3 次");
    QTest::newRow("July: a day without takings") << QStringLiteral("2025年07月") << strings({"1", "31"})
                                                 << bars(31, {{3, 170}, {4, 290}}) << 0
                                                 << QStringLiteral("7月1日：0 元，结账 0 次");
    QTest::newRow("June: 30 days") << QStringLiteral("2025年06月") << strings({"1", "30"})
                                   << bars(30, {{29, 80}}) << 29 << QStringLiteral("6月30日：80 元，结账 1 次");
    // August's one takings is the 90-yuan use that ended on 1 August, at index 0; hovering index
    // 30 shows 31 August's zero.
    QTest::newRow("August without a file: 31 days") << QStringLiteral("2025年08月") << strings({"1", "31"})
                                                    << bars(31, {{0, 90}}) << 30
                                                    << QStringLiteral("8月31日：0 元，结账 0 次");
    QTest::newRow("the year: 12 months") << QStringLiteral("2025年") << strings({"1月", "12月"})
                                         << bars(12, {{5, 80}, {6, 460}, {7, 90}}) << 6
                                         << QStringLiteral("2025年7月：460 元，结账 5 次");
    // Today is a single bar with a single label "1".
    QTest::newRow("today: its one bar") << QStringLiteral("今日 2025/08/01") << strings({"1", "1"})
                                        << bars(1, {{0, 90}}) << 0 << QStringLiteral("8月1日：90 元，结账 1 次");
}

void TestStatisticsWindow::everyDayAndMonthHasItsBarWithItsFiguresOnHover()
{
    QFETCH(QString, period);
    QFETCH(QStringList, labels);
    QFETCH(QList<qreal>, bars);
    QFETCH(int, hovered);
    QFETCH(QString, tip);
    open();
    // Choosing the period already shown would change nothing, and `choose` would time out waiting
    // for another `booksShown`.
    if (m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"))->currentText() != period)
        choose(period);

    QList<qreal> shown;
    for (int bar = 0; bar < this->bars()->count(); ++bar)
        shown.append(this->bars()->at(bar));
    QCOMPARE(shown, bars);
    QCOMPARE(barLabels().size(), bars.size());
    QCOMPARE(QStringList({barLabels().first(), barLabels().last()}), labels);

    // The bar set's hover signal is emitted directly with a bar index, so no mouse position is
    // needed.
    emit this->bars()->hovered(true, hovered);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    emit this->bars()->hovered(false, hovered);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestStatisticsWindow::theListOffersAMonthOfCheckoutsWithoutAFile()
{
    // A copy started on 31 October checks out 40 yuan on 3 November; the
    // November file was never made.
    writeFileBytes(historyFolder() + "202510.WD.txt",
                   gbk("A09@2025/10/31 10:00:00@2025/11/03 10:00:00@1 时 0 分 0 秒@4 小时 0 分@未超时@30 分钟"
                       "@20 元 / 小时@40 元@0 元@￥40 元\r\n"));
    open();
    auto *chooser = m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    QStringList periods;
    for (int i = 0; i < chooser->count(); ++i)
        periods.append(chooser->itemText(i));
    // November has no file but appears because the October line ended there.
    QCOMPARE(periods, strings({"今日 2025/08/01", "2025年11月", "2025年10月", "2025年08月", "2025年07月",
                               "2025年06月", "2025年"}));
    // It opens on the newest month with a file, as before.
    QCOMPARE(chooser->currentText(), QStringLiteral("2025年10月"));

    choose(QStringLiteral("2025年11月"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("40 元"));
    // Index 2 is 3 November, the day the use ended.
    QCOMPARE(bars()->at(2), 40.0);
}

// At 06:00 on 1 August with days from 07:00, today is 31 July's business
// day, which the A02 checkout at 03:00 on 1 August closes; August has none.
void TestStatisticsWindow::withBusinessDaysTodayIsTheBusinessDayNow()
{
    setFixedCurrentDateTime(*dateTimeFromFields({2025, 8, 1, 6, 0, 0}));
    // Days start at 07:00, so at 06:00 on 1 August the business day is still 31 July.
    open(7);
    auto *chooser = m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    QStringList periods;
    for (int i = 0; i < chooser->count(); ++i)
        periods.append(chooser->itemText(i));
    // No August entry: its only checkout, at 03:00 on 1 August, falls in 31 July's business day.
    QCOMPARE(periods, strings({"今日 2025/07/31", "2025年07月", "2025年06月", "2025年"}));
    // With business days July keeps all six checkouts of its file, against 5 with calendar days.
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("6"));

    const qsizetype before = m_shown->count();
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("todayButton")), Qt::LeftButton);
    QTRY_COMPARE(m_shown->count(), before + 1);
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("1"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("90 元"));
}

void TestStatisticsWindow::todayTakesTheCheckoutsThatEndedToday()
{
    open();
    const qsizetype before = m_shown->count();

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("todayButton")), Qt::LeftButton);

    QTRY_COMPARE(m_shown->count(), before + 1);
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"))->currentText(),
             QStringLiteral("今日 2025/08/01"));
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("1"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("90 元"));
    QCOMPARE(figure("initialFeesValue"), QStringLiteral("70 元"));
    // The July lines that cannot be counted ended on another day.
    QCOMPARE(figure("statusLabel"), QString());
    // The only item of the day takes the whole 100.0%.
    QCOMPARE(rowsOf(table("itemTable")), QList<QStringList>{strings({"A02", "1", "5 时 0 分", "90 元", "100.0%"})});
}

void TestStatisticsWindow::theItemTableSortsByAnyColumn()
{
    open();
    auto *view = m_window->findChild<QTableView *>(QStringLiteral("itemTable"));
    const auto names = [&] {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts.append(view->model()->index(row, 0).data().toString());
        return texts;
    };

    view->sortByColumn(2, Qt::AscendingOrder);  // used time, by seconds: 9000 before 9015
    // A02 and 包间1 both read "2 时 30 分", so only sorting on seconds puts A02 first.
    QCOMPARE(names(), strings({"包间@2", "A02", "包间1", "A01"}));
    view->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(names(), strings({"A01", "A02", "包间1", "包间@2"}));
    // Sorting the share as text could misplace the percentages; as numbers it runs from 10.9 to
    // 47.8, the same order as by takings.
    view->sortByColumn(4, Qt::AscendingOrder);  // share, as a number
    QCOMPARE(names(), strings({"包间@2", "A02", "包间1", "A01"}));
}

void TestStatisticsWindow::exportWritesBothTablesAsPlainNumbers()
{
    open();
    // A scratch target whose name is given in GBK bytes and turned to Unicode for the dialog.
    ScratchFile target(gbk("统计.csv").constData());
    // The driver is handed the target path and records the file name the window suggests and the
    // icons of the message boxes it meets.
    ModalDriver driver(gbkToUnicode(target.path()));

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);

    // The suggested name starts with the shown month, 202507.
    QVERIFY2(driver.suggestedFile.endsWith(QStringLiteral("/202507-营业统计.csv")), qPrintable(driver.suggestedFile));
    // Exactly one information box, and no warning, follows a successful export.
    QCOMPARE(driver.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    // Figures carry no unit text: used time is in hours with two decimals (2 时 30 分 gives 2.50),
    // shares have one decimal, and a blank line separates the two tables.
    const QByteArray expected = "\xef\xbb\xbf"
                                "日期,结账次数,营业额(元)\r\n"
                                "2025/07/04,2,170\r\n"
                                "2025/07/05,3,290\r\n"
                                "\r\n"
                                "项目名称,结账次数,使用时长(小时),营业额(元),占比(%)\r\n"
                                "A01,2,11.46,220,47.8\r\n"
                                "包间1,1,2.50,120,26.1\r\n"
                                "A02,1,2.50,70,15.2\r\n"
                                "包间@2,1,1.00,50,10.9\r\n";
    QCOMPARE(target.content(), expected);
}

void TestStatisticsWindow::anEmptyHistoryGivesZeroes()
{
    // With no history folder at all the window still opens.
    QVERIFY(QDir(QString::fromUtf8(historyFolder())).removeRecursively());
    open();

    // The only period left to offer is today.
    QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"))->count(), 1);
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("0"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("0 元"));
    QCOMPARE(figure("averageValue"), QStringLiteral("0.00 元"));
    QCOMPARE(table("periodTable")->rowCount(), 0);
    // Today's one bar of 0 under the note, on an axis of whole yuan.
    QCOMPARE(bars()->count(), 1);
    QCOMPARE(bars()->at(0), 0.0);
    auto *note = m_window->findChild<QLabel *>(QStringLiteral("emptyNote"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("本期没有结账记录"));
    QVERIFY(m_window->findChild<QChartView *>(QStringLiteral("chartView"))->geometry().contains(note->geometry()));
    QCOMPARE(yuanAxis()->min(), 0.0);
    // With every bar at 0 the axis still spans 0 to 1 with two ticks.
    QCOMPARE(yuanAxis()->max(), 1.0);
    QCOMPARE(yuanAxis()->tickCount(), 2);
    saveScreenshot(QStringLiteral("chart-no-data.png"));
}

// With KORAVEL_SCREENSHOT_DIR set, the window is saved there as
// statistics.png and as statistics-WxH.png, W x H its screen's size.
void TestStatisticsWindow::aBusyMonthsFiguresFitTheirPlaces()
{
    // Replaces the July fixture with the generated busy month.
    writeFileBytes(historyFolder() + "202507.WD.txt", realisticMonth());
    open();

    // At least 40 checkouts on each of 31 days, so the count must pass 1240 for this seed.
    QVERIFY(figure("checkoutsValue").toInt() > 31 * 40);
    QCOMPARE(figure("statusLabel"), QString());
    // Every July day has checkouts, and late uses on 31 July fall into August, so July has exactly
    // 31 period rows.
    QCOMPARE(table("periodTable")->rowCount(), 31);  // uses that ended on 1 August count for August
    QCOMPARE(table("itemTable")->rowCount(), 12);
    // Each label's text, measured in its own font, must fit within its contents width.
    for (QLabel *label : m_window->findChildren<QLabel *>()) {
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
    }
    saveScreenshot(QStringLiteral("statistics.png"));
    const QSize screen = m_window->screen()->size();
    saveScreenshot(QStringLiteral("statistics-%1x%2.png").arg(screen.width()).arg(screen.height()));
}

QTEST_MAIN(TestStatisticsWindow)
// A year with a month of about 90,000 checkouts: the window keeps serving
// events while it is read, shows that it is busy, and a choice made
// meanwhile is the one shown, the year's figures never.
void TestStatisticsWindow::aLongReadRunsBesideTheWindowAndTheLatestChoiceWins()
{
    // Forty copies of the busy month make May, so reading the year means reading tens of thousands
    // of lines.
    writeFileBytes(historyFolder() + "202505.WD.txt", realisticMonth().repeated(40));
    open();
    auto *busy = m_window->findChild<QProgressBar *>(QStringLiteral("busyIndicator"));
    QVERIFY(busy);
    QVERIFY(!busy->isVisible());
    auto *chooser = m_window->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    const qsizetype before = m_shown->count();

    // Choosing the year starts the long read; the busy indicator, busy cursor and status text show
    // at once.
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("2025年")));
    QVERIFY(busy->isVisible());
    QCOMPARE(m_window->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(figure("statusLabel"), QStringLiteral("正在统计……"));
    bool served = false;
    qsizetype shownWhenServed = -1;
    // A zero-delay timer runs only if the window keeps serving events during the read, and it
    // records whether any books were shown by then.
    QTimer::singleShot(0, m_window.get(), [&] {
        served = true;
        shownWhenServed = m_shown->count();
    });
    QTRY_VERIFY(served);
    // The year's figures were not yet shown when the event loop ran.
    QCOMPARE(shownWhenServed, before);

    // The choice made during the read must be the only one shown: one more `booksShown`, carrying
    // June's 80 yuan.
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("2025年06月")));
    QTRY_COMPARE_WITH_TIMEOUT(m_shown->count(), before + 1, 60000);
    QCOMPARE(figure("revenueValue"), QStringLiteral("80 元"));
    QVERIFY(!busy->isVisible());
    // Once the read is done the indicator hides and the cursor returns to the arrow.
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
}

void TestStatisticsWindow::escapeAndCtrlWCloseItAndNotTheHistoryWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestStatisticsWindow::escapeAndCtrlWCloseItAndNotTheHistoryWindow()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Opened from the history window, as the program does, which the same keys
    // close too.
    HistoryWindow history(m_storage->store(), historyWindowParts(m_storage->store()));
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    // Parented to the history window, which owns it and deletes it.
    auto *statistics = new StatisticsWindow(m_storage->store(), &history);
    QSignalSpy shown(statistics, &StatisticsWindow::booksShown);
    statistics->show();
    statistics->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(statistics));
    QTRY_COMPARE(shown.count(), 1);
    auto *chooser = statistics->findChild<QComboBox *>(QStringLiteral("periodChooser"));
    // Focus on the chooser sends the key into the statistics window first.
    chooser->setFocus();
    QCOMPARE(QApplication::focusWidget(), chooser);

    QTest::keyClick(chooser, Qt::Key(key), modifiers);

    // The key closes only the statistics window; the history window, which the same keys close,
    // stays open.
    QVERIFY(!statistics->isVisible());
    QVERIFY(history.isVisible());
}

#include "tst_statistics_window.moc"
