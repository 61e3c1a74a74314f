// The live list at 1,000, 10,000 and 100,000 running items, each measured
// beside its floor in the same run (counters "floor_us" and "ratio"):
// - a refresh pass as the process does it once a second (read the settings
//   file, compute, hand the texts to the list, repaint), against reading
//   the file's bytes and comparing them with the last ones; "core_%" is the
//   share of one core that a pass a second takes;
// - a checkout up to the repainted list, against one append to the history
//   file plus one atomic rewrite of the settings file;
// - the list's share of it, a reload after one item changed, against
//   reading the file.

#include "app/window_composer.h"
#include "bench/running_items.h"
#include "billing/refresh_pass.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/settings_reader.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "store/files_store.h"
#include "store/item_commands.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

using bench::application;
using bench::kNow;
using bench::RunningItems;
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::micro>(span).count();
}

// CPU time of the calling thread: on a machine shared with other work, the
// fair measure of what a step costs when nothing waits for the disk.
double threadCpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Times `ours` as the benchmark's own (manual, wall-clock) time and `floor`
// beside it, after an untimed `prepare`; "ratio" compares wall-clock times,
// "cpu_ratio" CPU times. Returns the mean CPU time of `ours` in microseconds.
template <typename Prepare, typename Ours, typename Floor>
double measurePaired(benchmark::State &state, Prepare prepare, Ours ours, Floor floor)
{
    double floorTotal = 0;
    double oursTotal = 0;
    double floorCpu = 0;
    double oursCpu = 0;
    for (auto _ : state) {
        prepare();
        const double cpuStart = threadCpuMicroseconds();
        const auto start = Clock::now();
        ours();
        const auto middle = Clock::now();
        const double cpuMiddle = threadCpuMicroseconds();
        floor();
        const auto end = Clock::now();
        oursTotal += microseconds(middle - start);
        floorTotal += microseconds(end - middle);
        oursCpu += cpuMiddle - cpuStart;
        floorCpu += threadCpuMicroseconds() - cpuMiddle;
        state.SetIterationTime((middle - start) / std::chrono::duration<double>(1));
    }
    const auto runs = double(state.iterations());
    state.counters["floor_us"] = floorTotal / runs;
    state.counters["ratio"] = oursTotal / floorTotal;
    state.counters["cpu_ratio"] = oursCpu / floorCpu;
    return oursCpu / runs;
}

struct LoadedWindow {
    explicit LoadedWindow(int count) : items(count)
    {
        application();
        window = std::make_unique<MainWindow>(store, mainWindowOpeners(store));
        window->show();
        QCoreApplication::processEvents();
    }
    RunningItems items;
    FilesStore store{storagePaths().settingsFilePath, storagePaths().historyFilePath};
    std::unique_ptr<MainWindow> window;
};

void RefreshPassOfTheProcess(benchmark::State &state)
{
    LoadedWindow loaded(int(state.range(0)));
    ItemListModel *model = loaded.window->itemListModel();
    const QByteArray path = storagePaths().settingsFilePath;
    SettingsReader reader;
    RefreshMemo memo;
    QByteArray last = readWholeFile(path);
    int pass = 0;
    const auto onePass = [&] {
        const RefreshRows rows = model->refreshRows();
        (void)reader.update(path);
        const RefreshPassResult result =
            computeRefreshPass(rows.rows, reader, kNow + pass++ / 86400.0, memo);
        model->applyRefresh(rows.generation, result);
        QCoreApplication::processEvents();
    };
    // The first pass after a change reads every tariff; the ones measured
    // are those of the seconds after, when nothing changed.
    onePass();
    const double passUs = measurePaired(state, [] {}, onePass, [&] {
        const QByteArray bytes = readWholeFile(path);
        benchmark::DoNotOptimize(bytes == last);
        last = bytes;
    });
    // One pass a second, in CPU time of the process's two threads together.
    state.counters["core_%"] = passUs / 1e6 * 100;
}

void CheckoutToRepaintedList(benchmark::State &state)
{
    const int count = int(state.range(0));
    LoadedWindow loaded(count);
    const QByteArray settingsPath = storagePaths().settingsFilePath;
    const QByteArray historyPath = storagePaths().historyFilePath;
    HistoryRecord record;
    record.fields.fill("x");
    const QByteArray line = record.toLine() + "\r\n";
    const QByteArray content = readWholeFile(settingsPath);
    int next = 0;
    measurePaired(
        state,
        [&] {
            // Every item checked out once: all running again.
            if (next < count)
                return;
            RunningItems::rewrite(count);
            loaded.window->reloadItemList();
            QCoreApplication::processEvents();
            next = 0;
        },
        [&] {
            const SeenItem seen{"Item" + QByteArray::number(next), storedtext::kInUse, bench::runningStartOf(next)};
            ++next;
            const CheckoutOutcome outcome = checkOutItem(settingsPath, historyPath, seen, record);
            if (outcome.step != CheckoutStep::Done)
                state.SkipWithError("checkout failed");
            loaded.window->reloadItemList();
            QCoreApplication::processEvents();
        },
        [&] {
            if (!appendToFile(historyPath, line) || !writeWholeFile(settingsPath, {content}))
                state.SkipWithError("floor failed");
        });
}

// The list's share of a checkout: the reload after one item changed.
void ReloadAfterOneItemChanged(benchmark::State &state)
{
    const int count = int(state.range(0));
    LoadedWindow loaded(count);
    const QByteArray settingsPath = storagePaths().settingsFilePath;
    int next = 0;
    measurePaired(
        state,
        [&] {
            const QByteArray name = "Item" + QByteArray::number(next++ % count);
            if (!writeIniValues(settingsPath, returnToIdleWrites(name)))
                state.SkipWithError("write failed");
        },
        [&] {
            loaded.window->reloadItemList();
            QCoreApplication::processEvents();
        },
        [&] { benchmark::DoNotOptimize(readWholeFile(settingsPath)); });
}

} // namespace

BENCHMARK(ReloadAfterOneItemChanged)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshPassOfTheProcess)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CheckoutToRepaintedList)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
