// The main window's work per refresh pass and per reload, for lists where
// every item is running. The GUI thread's share of a pass is taking the rows
// and applying the results; the computation runs on the refresh thread.

#include "app/window_composer.h"
#include "bench/running_items.h"
#include "billing/refresh_pass.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/item_list_rows.h"
#include "mainwindow/main_window.h"
#include "store/files_store.h"

#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::application;
using bench::kNow;
using bench::RunningItems;

// A list window as the operator sees it, loaded from the file.
struct LoadedWindow {
    explicit LoadedWindow(int count) : items(count)
    {
        application();
        window = std::make_unique<MainWindow>(store, mainWindowOpeners(store));
        window->show();
    }
    RunningItems items;
    FilesStore store{storagePaths().settingsFilePath, storagePaths().historyFilePath};
    std::unique_ptr<MainWindow> window;
};

void RefreshCompute(benchmark::State &state)
{
    LoadedWindow loaded(int(state.range(0)));
    const RefreshRows rows = loaded.window->itemListModel()->refreshRows();
    for (auto _ : state) {
        const IniSnapshot settings = IniSnapshot::read(storagePaths().settingsFilePath);
        benchmark::DoNotOptimize(computeRefreshPass(rows.rows, settings, kNow));
    }
}

// Take the rows, then write results that change every running row's two
// cells, as a pass does while the durations are below an hour.
void RefreshGuiThread(benchmark::State &state)
{
    LoadedWindow loaded(int(state.range(0)));
    ItemListModel *model = loaded.window->itemListModel();
    const RefreshRows rows = model->refreshRows();
    const IniSnapshot settings = IniSnapshot::read(storagePaths().settingsFilePath);
    const RefreshPassResult results[] = {computeRefreshPass(rows.rows, settings, kNow),
                                         computeRefreshPass(rows.rows, settings, kNow + 1.0)};
    int pass = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->refreshRows());
        model->applyRefresh(rows.generation, results[pass++ % 2]);
        // The repaint that the changed cells ask for.
        QCoreApplication::processEvents();
    }
}

void Reload(benchmark::State &state)
{
    LoadedWindow loaded(int(state.range(0)));
    for (auto _ : state) {
        loaded.window->reloadItemList();
        QCoreApplication::processEvents();
    }
}

// The rows of a list read for the first time, as at start-up: every
// section is read and every row made.
void FirstRowsBuild(benchmark::State &state)
{
    const QByteArray content = bench::runningItemsContent(int(state.range(0)));
    for (auto _ : state) {
        ItemListRowBuilder builder;
        benchmark::DoNotOptimize(builder.rowsFor(content, {}, {}));
    }
}

} // namespace

BENCHMARK(FirstRowsBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshCompute)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefreshGuiThread)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Reload)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
