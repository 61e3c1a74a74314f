// The goods side of "营业统计", which the window reads beside the month
// files on its reading thread (books_bench: the GUI thread's stall): the
// goods books of a busy year (100,000 bills with
// goods, two lines each, spread over the year; arg 0) and of one of its
// months (arg 1), summed by a SQLite ledger per day and per good
// (readGoodsBooks), beside the floor of one bare query reading the same
// bills' goods. Prints ours_ms, floor_ms and ratio (ours over the floor);
// and before_ms and before_ratio, the books as they were read before: every
// bill and line read (read_ms) and added up here (tally_ms). The same year
// once more on PostgreSQL (skipped without a server; bench_database.h).

#include "bench/bench_database.h"
#include "bench/busy_ledger.h"
#include "books/goods_books.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int kBills = 100'000;

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The floor: the period's settled bills read bare, one query, their time
// and goods added up as they come.
void readBillsBare(const QSqlDatabase &floorDb, const QDateTime &from, const QDateTime &to)
{
    QSqlQuery query(floorDb);
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT settled_at_ms, goods FROM ledger_settlements "
                              "WHERE pending = 0 AND settled_at_ms >= %1 AND settled_at_ms < %2")
                   .arg(from.toMSecsSinceEpoch())
                   .arg(to.toMSecsSinceEpoch()));
    Fen sum = 0;
    while (query.next())
        sum += query.value(0).toLongLong() % 2 + query.value(1).toLongLong();
    benchmark::DoNotOptimize(sum);
}

void BM_GoodsBooksOfABusyYear(benchmark::State &state)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("koravel-goods-books-bench-XXXXXX")));
    const QString path = dir.filePath(QStringLiteral("koravel-ledger.sqlite"));
    std::unique_ptr<Ledger> ledger;
    if (!bench::makeBusyLedgerYear(path, kBills, ledger)) {
        state.SkipWithError("cannot make the ledger");
        return;
    }

    QSqlDatabase floorDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("goods-books-bench-floor"));
    floorDb.setDatabaseName(path);
    floorDb.open();
    const BooksPeriod period = state.range(0) == 0 ? BooksPeriod{BooksPeriod::Kind::Year, {2025, 0, 0}}
                                                 : BooksPeriod{BooksPeriod::Kind::Month, {2025, 7, 0}};
    const auto [from, to] = periodSpan(period);
    double ours = 0;
    double floor = 0;
    Fen total = 0;
    for (auto _ : state) {
        const double x = secondsOf([&] {
            GoodsBooks books;
            if (!readGoodsBooks(*ledger, period, 0, books))
                state.SkipWithError("reading the goods books failed");
            total = books.total;
            benchmark::DoNotOptimize(books.sold);
        });
        ours += x;
        state.SetIterationTime(x);
        floor += secondsOf([&] { readBillsBare(floorDb, from, to); });
    }
    QList<Settlement> settlements;
    const double read = secondsOf([&] { (void)ledger->settlementsBetween(from, to, settlements); });
    Fen before = 0;
    const double tally = secondsOf([&] { before = goodsBooksOf(settlements).total; });
    if (before != total)
        state.SkipWithError("the summed books differ from the bills' books");
    state.counters["read_ms"] = read * 1e3;
    state.counters["tally_ms"] = tally * 1e3;
    state.counters["before_ms"] = (read + tally) * 1e3;
    state.counters["before_ratio"] = floor > 0 ? (read + tally) * double(state.iterations()) / floor : 0;
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["goods_fen"] = double(total);
    floorDb.close();
    floorDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("goods-books-bench-floor"));
}
BENCHMARK(BM_GoodsBooksOfABusyYear)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The busy year in the shared database's ledger: the bills and lines made
// by the server itself in two statements.
void BM_GoodsBooksOfABusyYearOnPostgreSql(benchmark::State &state)
{
    if (const QString missing = benchServerMissing(); !missing.isEmpty()) {
        state.SkipWithError(missing.toStdString().c_str());
        return;
    }
    ensureBenchApplication();
    BenchDatabase database;
    std::unique_ptr<Ledger> ledger;
    std::int64_t good = 0;
    if (!Ledger::openDatabase(database.uri(), ledger)
        || !ledger->addGood(Good{0, QStringLiteral("商品0"), 500, std::nullopt, std::nullopt, false}, good)) {
        state.SkipWithError("cannot make the ledger");
        return;
    }
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toMSecsSinceEpoch();
    const qint64 step = qint64(365) * 24 * 3600 * 1000 / kBills;
    database.exec(QStringLiteral("INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, time_fee, goods, "
                                 "payment, pending) SELECT CASE WHEN i % 4 = 0 THEN NULL ELSE 'A' || (i % 30) END, "
                                 "CASE WHEN i % 4 = 0 THEN NULL ELSE i::text END, %1 + i::bigint * %2, "
                                 "CASE WHEN i % 4 = 0 THEN 0 ELSE 7000 END, 1850, 0, 0 "
                                 "FROM generate_series(0, %3) AS i")
                          .arg(start)
                          .arg(step)
                          .arg(kBills - 1));
    database.exec(QStringLiteral("INSERT INTO ledger_lines (settlement_id, good_id, good_name, unit_price, quantity) "
                                 "SELECT s.id, %1, '商品' || (s.id % 3), 500, 2 FROM ledger_settlements s "
                                 "UNION ALL SELECT s.id, %1, '商品3', 850, 1 FROM ledger_settlements s")
                          .arg(good));
    database.exec(QStringLiteral("ANALYZE"));
    const BooksPeriod period{BooksPeriod::Kind::Year, {2025, 0, 0}};
    const auto [from, to] = periodSpan(period);
    QSqlDatabase floorDb = database.connection(QStringLiteral("floor"));
    double ours = 0;
    double floor = 0;
    Fen total = 0;
    for (auto _ : state) {
        const double x = secondsOf([&] {
            GoodsBooks books;
            if (!readGoodsBooks(*ledger, period, 0, books))
                state.SkipWithError("reading the goods books failed");
            total = books.total;
        });
        ours += x;
        state.SetIterationTime(x);
        floor += secondsOf([&] { readBillsBare(floorDb, from, to); });
    }
    QList<Settlement> settlements;
    Fen before = 0;
    const double beforeSeconds = secondsOf([&] {
        (void)ledger->settlementsBetween(from, to, settlements);
        before = goodsBooksOf(settlements).total;
    });
    if (before != total)
        state.SkipWithError("the summed books differ from the bills' books");
    state.counters["before_ms"] = beforeSeconds * 1e3;
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["goods_fen"] = double(total);
}
BENCHMARK(BM_GoodsBooksOfABusyYearOnPostgreSql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
