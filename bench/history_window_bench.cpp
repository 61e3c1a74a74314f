// Opening a month of many records in the history window: reading the file,
// filling the table and drawing its first screen.

#include "app/window_composer.h"
#include "bench/memory_peak.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "history/history_records.h"
#include "history/history_table_model.h"
#include "history/history_window.h"
#include "store/files_store.h"

#include <benchmark/benchmark.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "history_window_bench";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

QByteArray monthOfRecords(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += gbkFromUtf8("包间") + QByteArray::number(i % 40)
                 + gbkFromUtf8("@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@"
                               "1 时 22 分@30 分钟@20 元 / 小时@70 元@30 元@￥100 元\r\n");
    }
    return bytes;
}

void BM_OpenMonthInHistoryWindow(benchmark::State &state)
{
    application();
    QTemporaryDir dir;
    startUpIn(unicodeToGbk(dir.path()) + kPathSeparator, 45842.0 /* 2025-07-04 */);
    if (!writeWholeFile(storagePaths().historyFilePath, {monthOfRecords(int(state.range(0)))})) {
        state.SkipWithError("cannot write the month file");
        return;
    }
    FilesStore store(storagePaths().settingsFilePath, storagePaths().historyFilePath);
    HistoryWindow window(store, historyWindowParts(store));
    window.show();
    auto *months = window.findChild<QListWidget *>(QStringLiteral("monthList"));
    auto *table = window.findChild<QTableView *>(QStringLiteral("recordTable"));

    // The longest time the GUI thread went without serving its events while
    // the month opened: what the operator feels as a freeze.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = qMax(longestStall, sinceTick.restart());
    });

    // The floor, measured in the same run: decoding the file's bytes, already
    // in memory, from GBK in process.
    const QByteArray bytes = readWholeFile(storagePaths().historyFilePath);
    qint64 oursNs = 0;
    qint64 floorNs = 0;
    qint64 peakGrowth = 0;
    QElapsedTimer timer;

    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        months->clearSelection();
        std::optional<MemoryPeak> peak(std::in_place);
        state.ResumeTiming();
        timer.start();
        sinceTick.start();
        ticker.start();
        months->setCurrentRow(0);
        while (table->model()->rowCount() != count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(table->viewport()->grab());
        oursNs += timer.nsecsElapsed();
        state.PauseTiming();
        peakGrowth = qMax(peakGrowth, peak->growth());
        ticker.stop();
        // The table shows the records through the search's proxy.
        auto *shown = qobject_cast<QAbstractProxyModel *>(table->model());
        qobject_cast<HistoryTableModel *>(shown ? shown->sourceModel() : table->model())->setRecords({});
        timer.start();
        benchmark::DoNotOptimize(gbkToUnicode(bytes).constData());
        floorNs += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["longest_gui_stall_ms"] = double(longestStall);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["ours_ms"] = double(oursNs) / 1e6 / iterations;
    state.counters["gbk_decode_ms"] = double(floorNs) / 1e6 / iterations;
    state.counters["time_ratio"] = double(oursNs) / double(floorNs);
    state.counters["peak_per_file_size"] = double(peakGrowth) / double(bytes.size());
}
BENCHMARK(BM_OpenMonthInHistoryWindow)
        ->Arg(10'000)
        ->Arg(30'000)
        ->Arg(100'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

// What the GUI thread does when the records arrive: fill the table and draw
// its first screen. The rest of the opening runs on a reader thread.
void BM_ShowRecordsInTable(benchmark::State &state)
{
    application();
    QTemporaryDir dir;
    const QByteArray path = unicodeToGbk(dir.path()) + "/202507.WD.txt";
    if (!writeWholeFile(path, {monthOfRecords(int(state.range(0)))})) {
        state.SkipWithError("cannot write the month file");
        return;
    }
    HistoryRecords records;
    if (!readHistoryRecords(path, records)) {
        state.SkipWithError("cannot read the month file");
        return;
    }
    HistoryTableModel model;
    QTableView table;
    table.resize(1103, 621);
    table.setModel(&model);
    table.show();
    for (auto _ : state) {
        model.setRecords(records);
        benchmark::DoNotOptimize(table.viewport()->grab());
    }
}
BENCHMARK(BM_ShowRecordsInTable)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The share of the file reading in the opening above.
void BM_ReadMonthFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray path = unicodeToGbk(dir.path()) + "/202507.WD.txt";
    if (!writeWholeFile(path, {monthOfRecords(int(state.range(0)))})) {
        state.SkipWithError("cannot write the month file");
        return;
    }
    for (auto _ : state) {
        HistoryRecords records;
        if (!readHistoryRecords(path, records))
            state.SkipWithError("cannot read the month file");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadMonthFile)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
