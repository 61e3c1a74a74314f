// The venue's books over busy months: the statistics of a month of 100,000
// checkouts and of a year of twelve such months against the floor of merely
// reading the same files with readHistoryFile (target: at most 2x), the GUI
// thread's longest stall while the statistics window computes a year
// (target: under 20 ms; also with the goods of a busy ledger year beside the
// months), and the history list's filter per keystroke over
// 100,000 rows (target: under 50 ms) against the floor of a plain scan of
// the same texts.

#include "bench/busy_ledger.h"
#include "bench/memory_peak.h"
#include "bench/month_of_checkouts.h"
#include "billing/fee.h"
#include "books/books_period.h"
#include "books/goods_books.h"
#include "books/records_proxy_model.h"
#include "books/statistics_window.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "history/history_file.h"
#include "history/history_table_model.h"
#include "store/files_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

constexpr int kRecordsPerMonth = 100'000;

// The calling thread's own CPU time, which other processes on a busy machine
// do not inflate.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Times every event the GUI thread handles: the longest one is the longest
// time our code holds the thread, whatever else the machine is doing.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 cpu = threadCpuNs() - cpuBefore;
        longestEventNs = qMax(longestEventNs, clock.nsecsElapsed());
        longestEventCpuNs = qMax(longestEventCpuNs, cpu);
        --m_depth;
        return handled;
    }

    qint64 longestEventNs = 0;
    qint64 longestEventCpuNs = 0;

private:

    int m_depth = 0;
};

TimedApplication &application()
{
    static int argc = 1;
    static char name[] = "books_bench";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<TimedApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<TimedApplication>(argc, argv);
    }();
    return *app;
}

// A storage folder whose History folder holds the months of 2025.
class BusyHistory {
public:
    explicit BusyHistory(int months)
    {
        startUpIn(unicodeToGbk(m_dir.path()) + kPathSeparator, *dateTimeFromFields({2025, 12, 31, 12, 0, 0}));
        m_store = std::make_unique<FilesStore>(storagePaths().settingsFilePath, storagePaths().historyFilePath);
        for (int month = 1; month <= months; ++month) {
            if (!writeWholeFile(monthFilePath(folder(), 2025, month),
                                {bench::monthOfCheckouts(2025, month, kRecordsPerMonth)}))
                qFatal("cannot write a month file");
        }
    }
    QByteArray folder() const { return directoryOfPath(storagePaths().historyFilePath); }
    FilesStore &store() const { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FilesStore> m_store;
};

// Ours and the floor in the same run, alternately, so both see the same
// machine; the reported time is ours.
void measureBooks(benchmark::State &state, const BooksPeriod &period, int months, int monthsCounted)
{
    const BusyHistory history(months);
    QList<QByteArray> files;
    for (const QByteArray &month : historyMonthsOf(period, history.store()))
        files.append(history.folder() + month + ".txt");
    double oursSeconds = 0;
    double floorSeconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const Books books = tallyPeriod(period, history.store());
        oursSeconds += clock.nsecsElapsed() / 1e9;
        if (books.total.checkouts != qint64(monthsCounted) * kRecordsPerMonth || books.linesLeftOut != 0)
            state.SkipWithError("wrong figures");

        state.PauseTiming();
        clock.start();
        qsizetype records = 0;
        for (const QByteArray &path : files)
            records += readHistoryFile(path).size();
        floorSeconds += clock.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(records);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["readHistoryFile_ms"] = floorSeconds / n * 1e3;
    state.counters["ratio"] = oursSeconds / floorSeconds;
}

void BM_BooksOfAMonth(benchmark::State &state)
{
    measureBooks(state, BooksPeriod{BooksPeriod::Kind::Month, {2025, 1, 0}}, 1, 1);
}
BENCHMARK(BM_BooksOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

// December after eleven busy months: a record of December may be in any of
// the year's files (a copy of the program started months before records into
// its own month's file), so all twelve are read; the floor reads them too.
void BM_BooksOfTheLastMonthOfAYear(benchmark::State &state)
{
    measureBooks(state, BooksPeriod{BooksPeriod::Kind::Month, {2025, 12, 0}}, 12, 1);
}
BENCHMARK(BM_BooksOfTheLastMonthOfAYear)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BooksOfAYear(benchmark::State &state)
{
    measureBooks(state, BooksPeriod{BooksPeriod::Kind::Year, {2025, 0, 0}}, 12, 12);
}
BENCHMARK(BM_BooksOfAYear)->Unit(benchmark::kMillisecond)->Iterations(2);

// How long the GUI thread is held at a time while the statistics window
// computes a year, the figures' arrival included: the longest single event
// it handles, in wall time and in the thread's own CPU time (our code's
// share, whatever else the machine runs), and the longest gap between the
// ticks of a 1 ms timer (what the operator would feel, the machine's load
// included).
// Drawing the whole window with the figures and the chart is reported apart.
struct YearStall {
    qint64 longestGapMs = 0;
    qint64 drawingNs = 0;
    qint64 longestEventNs = 0;
    qint64 longestEventCpuNs = 0;

    void keepLongest(const YearStall &other)
    {
        longestGapMs = qMax(longestGapMs, other.longestGapMs);
        drawingNs = qMax(drawingNs, other.drawingNs);
        longestEventNs = qMax(longestEventNs, other.longestEventNs);
        longestEventCpuNs = qMax(longestEventCpuNs, other.longestEventCpuNs);
    }
};

// The window opened on the history (and the goods, when a reader is given),
// then the year chosen: the GUI thread's stalls until its figures are shown.
YearStall yearStallOf(const BusyHistory &history, const GoodsBooksReader &goods = {})
{
    TimedApplication &app = application();
    YearStall stall;
    StatisticsWindow window(history.store(), nullptr, std::nullopt, 0, goods);
    window.show();
    bool shown = false;
    QObject::connect(&window, &StatisticsWindow::booksShown, [&] { shown = true; });
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

    shown = false;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { stall.longestGapMs = qMax(stall.longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    app.longestEventNs = 0;
    app.longestEventCpuNs = 0;
    window.showPeriod(BooksPeriod{BooksPeriod::Kind::Year, {2025, 0, 0}});
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    stall.longestEventNs = app.longestEventNs;
    stall.longestEventCpuNs = app.longestEventCpuNs;
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(window.grab());
    stall.drawingNs = clock.nsecsElapsed();
    return stall;
}

void BM_StatisticsWindowYearStall(benchmark::State &state)
{
    const BusyHistory history(12);
    YearStall longest;
    for (auto _ : state)
        longest.keepLongest(yearStallOf(history));
    state.counters["longest_gui_event_ms"] = longest.longestEventNs / 1e6;
    state.counters["longest_gui_event_cpu_ms"] = longest.longestEventCpuNs / 1e6;
    state.counters["longest_tick_gap_ms"] = double(longest.longestGapMs);
    state.counters["drawing_the_window_ms"] = longest.drawingNs / 1e6;
}
BENCHMARK(BM_StatisticsWindowYearStall)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same year with the goods of a busy ledger year (100,000 bills) handed
// in as the program hands them in (goodsBooksReader over the ledger's file,
// kept open meanwhile as the GUI thread's ledger). Ours: the longest GUI
// event with the goods; the floor: the same window without goods, in the
// same run; ratio ours over the floor, in wall time and in the GUI thread's
// own CPU time, which other builds on the machine do not inflate (target:
// ours under 20 ms).
void BM_StatisticsWindowYearStallWithGoods(benchmark::State &state)
{
    const BusyHistory history(12);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("koravel-ledger.sqlite"));
    std::unique_ptr<Ledger> guiLedger;
    if (!bench::makeBusyLedgerYear(path, 100'000, guiLedger)) {
        state.SkipWithError("cannot make the ledger");
        return;
    }
    const GoodsBooksReader goods = goodsBooksReader(LedgerPlace{path, std::nullopt});
    YearStall ours;
    YearStall floor;
    for (auto _ : state) {
        ours.keepLongest(yearStallOf(history, goods));
        floor.keepLongest(yearStallOf(history));
    }
    state.counters["ours_gui_event_ms"] = ours.longestEventNs / 1e6;
    state.counters["ours_gui_event_cpu_ms"] = ours.longestEventCpuNs / 1e6;
    state.counters["ours_tick_gap_ms"] = double(ours.longestGapMs);
    state.counters["floor_gui_event_ms"] = floor.longestEventNs / 1e6;
    state.counters["floor_gui_event_cpu_ms"] = floor.longestEventCpuNs / 1e6;
    state.counters["floor_tick_gap_ms"] = double(floor.longestGapMs);
    state.counters["ratio"] = floor.longestEventNs > 0 ? double(ours.longestEventNs) / double(floor.longestEventNs) : 0;
    state.counters["cpu_ratio"] =
            floor.longestEventCpuNs > 0 ? double(ours.longestEventCpuNs) / double(floor.longestEventCpuNs) : 0;
}
BENCHMARK(BM_StatisticsWindowYearStallWithGoods)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Typing "包间12", taking it back and clearing the box over a month of
// 100,000 rows: each keystroke filters the whole list anew. Reported: the
// slowest keystroke with the list redrawn (wall and CPU time), the longest
// slice of the idle-time learning of the rows' texts before it, and the
// floor of scanning the same texts once.
void BM_FilterPerKeystroke(benchmark::State &state)
{
    application();
    const QList<QList<QByteArray>> records =
            readHistoryBytes(bench::monthOfCheckouts(2025, 1, kRecordsPerMonth)).records;
    HistoryTableModel model;
    RecordsProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView table;
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.resize(1103, 621);
    table.setModel(&proxy);
    table.show();
    const QStringList typed{QStringLiteral("包"), QStringLiteral("包间"), QStringLiteral("包间1"),
                            QStringLiteral("包间12"), QStringLiteral("包间1"), QStringLiteral("")};

    QStringList texts;
    for (const QList<QByteArray> &fields : records)
        texts.append(gbkToUnicode(fields.at(0) + '\n' + fields.at(1) + '\n' + fields.at(2)));

    qint64 slowestNs = 0;
    qint64 slowestCpuNs = 0;
    qint64 floorNs = 0;
    QElapsedTimer clock;
    qint64 longestLearningSliceNs = 0;
    qint64 learntBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A month chosen afresh; the operator reaches for the search box
        // while the proxy learns the rows in idle time.
        model.setRecords(records);
        QCoreApplication::processEvents();  // the view takes in the new rows
        const MemoryPeak learning;
        while (!proxy.hasLearntSearchTexts()) {
            const qint64 cpuBefore = threadCpuNs();
            QCoreApplication::processEvents();
            longestLearningSliceNs = qMax(longestLearningSliceNs, threadCpuNs() - cpuBefore);
        }
        learntBytes = qMax(learntBytes, learning.growth());
        state.ResumeTiming();
        for (const QString &text : typed) {
            clock.start();
            const qint64 cpuBefore = threadCpuNs();
            proxy.setFilterText(text);
            benchmark::DoNotOptimize(table.viewport()->grab());  // the list redrawn
            slowestCpuNs = qMax(slowestCpuNs, threadCpuNs() - cpuBefore);
            slowestNs = qMax(slowestNs, clock.nsecsElapsed());
        }
        state.PauseTiming();
        clock.start();
        for (const QString &text : typed) {
            int matches = 0;
            for (const QString &row : texts)
                matches += row.contains(text) ? 1 : 0;
            benchmark::DoNotOptimize(matches);
        }
        floorNs = qMax(floorNs, clock.nsecsElapsed() / typed.size());
        state.ResumeTiming();
    }
    state.counters["slowest_keystroke_ms"] = slowestNs / 1e6;
    state.counters["slowest_keystroke_cpu_ms"] = slowestCpuNs / 1e6;
    state.counters["learnt_texts_MB"] = learntBytes / 1e6;
    state.counters["longest_learning_slice_cpu_ms"] = longestLearningSliceNs / 1e6;
    state.counters["scan_floor_ms"] = floorNs / 1e6;
    state.counters["ratio"] = double(slowestNs) / double(floorNs);
}
BENCHMARK(BM_FilterPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// A click on a column title over a month of 100,000 rows: the first sorts
// by keys learnt from the rows' texts, the second (reversing) reuses them.
void BM_SortByColumnTitle(benchmark::State &state)
{
    application();
    const QList<QList<QByteArray>> records =
            readHistoryBytes(bench::monthOfCheckouts(2025, 1, kRecordsPerMonth)).records;
    HistoryTableModel model;
    RecordsProxyModel proxy;
    proxy.setSourceModel(&model);
    const int column = int(state.range(0));
    qint64 firstCpuNs = 0;
    qint64 secondCpuNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setRecords(records);
        proxy.sort(-1);
        state.ResumeTiming();
        qint64 before = threadCpuNs();
        proxy.cycleSortByColumn(column);
        firstCpuNs = qMax(firstCpuNs, threadCpuNs() - before);
        before = threadCpuNs();
        proxy.cycleSortByColumn(column);
        secondCpuNs = qMax(secondCpuNs, threadCpuNs() - before);
    }
    state.counters["first_click_cpu_ms"] = firstCpuNs / 1e6;
    state.counters["second_click_cpu_ms"] = secondCpuNs / 1e6;
}
BENCHMARK(BM_SortByColumnTitle)->Arg(0)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
