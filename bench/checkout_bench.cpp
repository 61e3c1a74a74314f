// One checkout at full size: the look-up of the use in a month file of
// 100,000 records (and the previous month's), the append of the record and
// one rewrite of a settings file of 1,000 items, all under the store lock.
// The floor is the least any checkout must do on the same files: read the
// month file, append one line with a flush to disk, and replace the settings
// file atomically. Both are measured in the same run; "ratio" is ours over
// the floor.

#include "bench/desk_commands.h"
#include "billing/bill.h"
#include "foundation/datetime_format.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "history/recorded_uses.h"
#include "store/item_commands.h"
#include "store/start_timing.h"
#include "store/store_recovery.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

constexpr int kItems = 1000;
constexpr int kRecords = 100000;

using bench::deskItemName;

// Records of other uses, the look-up finds none of them.
QByteArray monthContent()
{
    QByteArray content;
    for (int i = 0; i < kRecords; ++i) {
        content += deskItemName(i % kItems) + "@2025/06/" + QByteArray::number(1 + i % 28).rightJustified(2, '0')
                + " 08:00:00@2025/07/04 19:25:40@5 \xca\xb1 22 \xb7\xd6 31 \xc3\xeb@4 \xd0\xa1\xca\xb1 0 \xb7\xd6"
                  "@1 \xca\xb1 22 \xb7\xd6@30 \xb7\xd6\xd6\xd3@20 \xd4\xaa / \xd0\xa1\xca\xb1@70 \xd4\xaa"
                  "@30 \xd4\xaa@\xa3\xa4" "100 \xd4\xaa\r\n";
    }
    return content;
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Checkout(benchmark::State &state)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("koravel-checkout-XXXXXX")));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    QDir().mkpath(dir.filePath(QStringLiteral("History")));
    const QByteArray settings = folder + "ROOMSETTING.ini";
    const QByteArray history = folder + "History/202507.WD.txt";
    const QByteArray floorSettings = folder + "floor.ini";
    const QByteArray floorHistory = folder + "History/floor.WD.txt";
    const QByteArray items = bench::idleItemsContent(kItems);
    const QByteArray month = monthContent();
    (void)writeWholeFile(settings, {items});
    (void)writeWholeFile(history, {month});
    (void)writeWholeFile(floorSettings, {items});
    (void)writeWholeFile(floorHistory, {month});

    double ours = 0;
    double floor = 0;
    int use = 0;
    for (auto _ : state) {
        const QByteArray name = deskItemName(use % kItems);
        const QByteArray start = startTimeText(45842.0 + use / 86400.0);
        ++use;
        if (!recordStartTiming(settings, {name, storedtext::kIdle, storedtext::kNone}, start)) {
            state.SkipWithError("start timing failed");
            break;
        }
        const HistoryRecord bill = computeBill(
                name, readStoredBillTexts(IniSnapshot::read(settings), name), 45843.0);

        const double checkout = secondsOf([&] {
            if (checkOutItem(settings, history, {name, storedtext::kInUse, start}, bill).step
                != CheckoutStep::Done)
                state.SkipWithError("checkout failed");
        });
        const QByteArray line = bill.toLine();
        floor += secondsOf([&] {
            benchmark::DoNotOptimize(readWholeFile(floorHistory));
            (void)appendHistoryLineTo(floorHistory, line);
            (void)writeWholeFile(floorSettings, {items});
        });
        ours += checkout;
        state.SetIterationTime(checkout);
    }
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
}
BENCHMARK(BM_Checkout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The look-up at start-up of every running use in this month's and last
// month's files (100,000 records), for 100, 1,000 and 10,000 running items,
// none recorded. The floor is reading both files once; "find_each_ms" is
// what a search of the files per use costs, measured on 50 uses and scaled.
void BM_RecoveryLookUp(benchmark::State &state)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("koravel-recovery-XXXXXX")));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QList<QByteArray> months{folder + "202507.WD.txt", folder + "202506.WD.txt"};
    const QByteArray month = monthContent();
    for (const QByteArray &path : months)
        (void)writeWholeFile(path, {month});
    QList<std::pair<QByteArray, QByteArray>> running;
    for (int i = 0; i < int(state.range(0)); ++i)
        running.append({deskItemName(i % kItems), startTimeText(45842.0 + i / 86400.0)});

    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        const double lookUp = secondsOf([&] {
            benchmark::DoNotOptimize(RecordedUses::read(months).recorded(running));
        });
        floor += secondsOf([&] {
            for (const QByteArray &path : months)
                benchmark::DoNotOptimize(readWholeFile(path));
        });
        ours += lookUp;
        state.SetIterationTime(lookUp);
    }
    const RecordedUses uses = RecordedUses::read(months);
    const qsizetype sampled = std::min<qsizetype>(50, running.size());
    const double each = secondsOf([&] {
        for (qsizetype i = 0; i < sampled; ++i)
            benchmark::DoNotOptimize(uses.find(running[i].first, running[i].second));
    });
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["find_each_ms"] = each * 1e3 * double(running.size()) / double(sampled);
}
BENCHMARK(BM_RecoveryLookUp)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The start-up recovery when the program starts in December with 10,000
// running uses begun over the whole year and a month file of 100,000 records
// for each of the twelve months, none of them a record of a running use: the
// lock, the settings read through the stable read, the look-up of every use
// in every month file that can hold its record. The floor is reading the
// settings file and the twelve month files once each.
void BM_RecoveryAtMonthsEnd(benchmark::State &state)
{
    constexpr int kRunning = 10000;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("koravel-recovery-XXXXXX")));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    QDir().mkpath(dir.filePath(QStringLiteral("History")));
    const QByteArray settings = folder + "ROOMSETTING.ini";
    const QByteArray history = folder + "History/202512.WD.txt";
    QList<QByteArray> months;
    const QByteArray month = monthContent();
    for (int m = 1; m <= 12; ++m) {
        months.append(folder + "History/2025" + QByteArray::number(m).rightJustified(2, '0') + ".WD.txt");
        (void)writeWholeFile(months.last(), {month});
    }
    QByteArray items;
    for (int i = 0; i < kRunning; ++i) {
        // From 2025/01/01 on, one every 50 minutes: the last of them in December.
        const QByteArray start = startTimeText(45658.0 + i * 50.0 / 1440.0);
        items += "[U" + QByteArray::number(i) + "]\r\n"
                 "\xb3\xf5\xca\xbc\xca\xb1\xb6\xce=240\r\n\xb3\xf5\xca\xbc\xb7\xd1\xd3\xc3=70\r\n"
                 "\xd7\xee\xd0\xa1\xb5\xa5\xce\xbb=30\r\n\xb3\xac\xca\xb1\xb5\xa5\xbc\xdb=20\r\n"
                 "\xd7\xb4\xcc\xac=\xca\xb9\xd3\xc3\xd6\xd0\r\n"  // 状态=使用中
                 "\xbf\xaa\xca\xbc\xca\xb1\xbc\xe4=" + start + "\r\n";
    }
    (void)writeWholeFile(settings, {items});
    if (historyFilesOfUses(history, {startTimeText(45658.0)}).size() != 12)
        state.SkipWithError("the look-up does not take the twelve months");

    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        const double recovery = secondsOf([&] {
            const RecoveryReport report = recoverStore(settings, history);
            if (!report.result || !report.returnedToIdle.isEmpty())
                state.SkipWithError("wrong recovery");
        });
        floor += secondsOf([&] {
            benchmark::DoNotOptimize(readWholeFile(settings));
            for (const QByteArray &path : months)
                benchmark::DoNotOptimize(readWholeFile(path));
        });
        ours += recovery;
        state.SetIterationTime(recovery);
    }
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
}
BENCHMARK(BM_RecoveryAtMonthsEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
