// Several desks on one database, for docs/scaling.md: 2, 4 and 8 desks (each
// a thread with a store and a connection of its own, as a desk process has)
// issue commands on 64 shared items as fast as they can for a few seconds:
// start an idle item, check out or return a running one, each on what the
// desk's list showed. Every desk reloads its list when it hears another
// desk's change and after its own command, as the main window does.
// Reported: commands per second over all desks, the latency percentiles of a
// command, the share refused because another desk came first, and the
// reloads. The floor is one desk alone, in the same run.

#include "bench/bench_database.h"
#include "bench/desk_commands.h"
#include "foundation/ini.h"
#include "store/files_transfer.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr int kItems = 64;
constexpr int kSecondsPerRun = 8;

struct DeskFigures {
    std::vector<double> commandMs;
    std::vector<double> reloadMs;
    qint64 refused = 0;
    qint64 checkouts = 0;
    qint64 failed = 0;
};

// One desk's run: commands until the time is up.
void runDesk(const DatabaseUri &uri, int desk, std::atomic<qint64> &uses, DeskFigures &figures)
{
    SqlStore store(uri, 202507, QStringLiteral("desk %1").arg(desk));
    if (!store.open())
        qFatal("a desk cannot open the store");
    bool changed = true;
    QObject::connect(&store, &Store::changedElsewhere, [&] { changed = true; });
    std::mt19937 random(unsigned(desk) * 7919u + 1u);
    IniSnapshot list;
    QElapsedTimer run;
    run.start();
    QElapsedTimer clock;
    while (run.elapsed() < kSecondsPerRun * 1000) {
        QCoreApplication::processEvents();
        if (changed) {
            changed = false;
            clock.start();
            QByteArray content;
            if (!store.readItems(content))
                ++figures.failed;
            list = IniSnapshot::fromContent(content);
            figures.reloadMs.push_back(clock.nsecsElapsed() / 1e6);
        }
        const QByteArray name = bench::deskItemName(int(random() % kItems));
        const SeenItem seen = seenItemIn(list, name);
        clock.start();
        Result done = Result::success();
        bool checkout = false;
        if (seen.status == storedtext::kIdle) {
            done = store.startTiming(seen, bench::uniqueStartText(uses++));
        } else if (random() % 10 < 7) {
            checkout = true;
            const CheckoutOutcome outcome = store.checkOut(seen, bench::hourBill(name, seen.startTime));
            done = outcome.step == CheckoutStep::Done ? Result::success() : Result::failure(outcome.message);
        } else {
            done = store.returnItemToIdle(seen);
        }
        figures.commandMs.push_back(clock.nsecsElapsed() / 1e6);
        if (done && checkout)
            ++figures.checkouts;
        if (!done) {
            ++figures.refused;
            if (qEnvironmentVariableIsSet("KORAVEL_BENCH_SAY_REFUSALS"))
                qWarning("%s", qPrintable(QString(done.message()).replace(u'\n', u' ')));
        }
        // The list looks again after the desk's own command, and after a refusal.
        changed = true;
    }
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_Desks(benchmark::State &state)
{
    const QString missing = benchServerMissing();
    if (!missing.isEmpty()) {
        state.SkipWithError((QStringLiteral("skipped, no PostgreSQL: ") + missing).toStdString().c_str());
        return;
    }
    const int desks = int(state.range(0));
    BenchDatabase database;
    {
        SettingsRows rows;
        QSqlDatabase connection = database.connection();
        if (!settingsToRows(bench::idleItemsContent(kItems), rows) || !insertSettingsRows(connection, rows))
            qFatal("cannot seed the items");
    }
    std::atomic<qint64> uses{0};
    std::vector<DeskFigures> figures(size_t(desks), DeskFigures{});
    for (auto _ : state) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int desk = 0; desk < desks; ++desk) {
            threads.emplace_back(QThread::create(
                    [&, desk] { runDesk(database.uri(), desk, uses, figures[size_t(desk)]); }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            thread->wait();
    }
    DeskFigures all;
    for (const DeskFigures &desk : figures) {
        all.commandMs.insert(all.commandMs.end(), desk.commandMs.begin(), desk.commandMs.end());
        all.reloadMs.insert(all.reloadMs.end(), desk.reloadMs.begin(), desk.reloadMs.end());
        all.refused += desk.refused;
        all.checkouts += desk.checkouts;
        all.failed += desk.failed;
    }
    const double seconds = double(kSecondsPerRun) * double(state.iterations());
    state.counters["commands_per_s"] = double(all.commandMs.size()) / seconds;
    state.counters["p50_ms"] = percentile(all.commandMs, 0.50);
    state.counters["p95_ms"] = percentile(all.commandMs, 0.95);
    state.counters["p99_ms"] = percentile(all.commandMs, 0.99);
    state.counters["max_ms"] = percentile(all.commandMs, 1.0);
    state.counters["refused_pct"] = all.commandMs.empty() ? 0 : 100.0 * double(all.refused) / double(all.commandMs.size());
    state.counters["reloads_per_s"] = double(all.reloadMs.size()) / seconds;
    state.counters["reload_p50_ms"] = percentile(all.reloadMs, 0.50);
    state.counters["checkouts"] = double(all.checkouts);
    // Every checkout the desks were told was done is one record.
    QSqlDatabase check = database.connection(QStringLiteral("check"));
    QSqlQuery records(check);
    if (!records.exec(QStringLiteral("SELECT count(*), count(DISTINCT (item_name, start_text)) FROM records"))
        || !records.next() || records.value(0).toLongLong() != all.checkouts
        || records.value(1).toLongLong() != all.checkouts || all.failed != 0)
        state.SkipWithError("the records do not match the checkouts");
}
BENCHMARK(BM_Desks)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
