// What goods and shifts add to the till, each measured beside its floor in
// the same run ("ratio" is ours over the floor):
//
// - adding a good to a running use, and a checkout with 20 goods lines
//   through the till (files store + SQLite ledger), each against the same
//   checkout without goods (the files store alone, as the program checks out
//   when no goods are used and shifts are off). Arg 0: a hall of 30 items
//   and an empty month file; arg 1: 1,000 items and a month of 100,000
//   records, where the store's own work weighs more. Target: ratio <= 2.
// - the shift report (X) over a shift of 10,000 sales: the database sums the
//   shift's bills per payment method (Ledger::reportOfShift). The floor
//   reads the same settlement rows with one bare query; before_ms is the
//   report as it was made before, every bill and line read and summed here.
//   Target: ours_ms <= 50.

#include "bench/desk_commands.h"
#include "foundation/files.h"
#include "ledger/shift_report.h"
#include "ledger/till.h"
#include "store/files_store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <ctime>
#include <functional>

namespace {

using bench::deskItemName;

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The processor time of this thread: what the work costs on a machine busy
// with other work, where the time on the clock says more about the others.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Records of other uses, which the checkout's look-up finds none of.
QByteArray monthOf(int records, int items)
{
    QByteArray content;
    for (int i = 0; i < records; ++i) {
        const HistoryRecord bill = bench::hourBill(deskItemName(i % items), bench::uniqueStartText(-1 - i));
        content += bill.toLine() + "\r\n";
    }
    return content;
}

// A data folder with a files store and a SQLite ledger holding one good.
class Till {
public:
    explicit Till(bool fullSize)
        : m_dir(QDir::temp().filePath(QStringLiteral("koravel-ledger-bench-XXXXXX")))
    {
        const QByteArray folder = QFile::encodeName(m_dir.path()) + '/';
        QDir().mkpath(m_dir.filePath(QStringLiteral("History")));
        m_items = fullSize ? 1000 : 30;
        const QByteArray settings = folder + "ROOMSETTING.ini";
        const QByteArray history = folder + "History/202507.WD.txt";
        (void)writeWholeFile(settings, {bench::idleItemsContent(m_items)});
        (void)writeWholeFile(history, {monthOf(fullSize ? 100'000 : 0, m_items)});
        m_store = std::make_unique<FilesStore>(settings, history);
        if (!Ledger::openFile(ledgerFilePath(settings), m_ledger))
            throw std::runtime_error("cannot open the ledger");
        if (!m_ledger->addGood(Good{0, QStringLiteral("可乐"), 500, std::nullopt, std::nullopt, false}, m_good))
            throw std::runtime_error("cannot add a good");
    }

    Store &store() { return *m_store; }
    Ledger &ledger() { return *m_ledger; }
    std::int64_t good() const { return m_good; }

    // The next item started on a use of its own.
    SeenItem startNext()
    {
        const QByteArray name = deskItemName(m_use % m_items);
        const QByteArray start = bench::uniqueStartText(m_use++);
        if (!m_store->startTiming(bench::seenIdle(name), start))
            throw std::runtime_error("cannot start timing");
        return bench::seenRunning(name, start);
    }
    CheckoutOutcome checkOut(const SeenItem &seen, Ledger *ledger)
    {
        std::optional<Settlement> settled;
        return checkOutThroughTill(*m_store, ledger, seen, bench::hourBill(seen.name, seen.startTime),
                                   PaymentMethod::Cash, settled);
    }

private:
    QTemporaryDir m_dir;
    int m_items = 0;
    qint64 m_use = 0;
    std::unique_ptr<FilesStore> m_store;
    std::unique_ptr<Ledger> m_ledger;
    std::int64_t m_good = 0;
};

// The floor of both: the checkout of a use without goods, the store alone.
double checkoutWithoutGoods(Till &till, benchmark::State &state)
{
    const SeenItem seen = till.startNext();
    return secondsOf([&] {
        if (till.checkOut(seen, nullptr).step != CheckoutStep::Done)
            state.SkipWithError("checkout failed");
    });
}

void report(benchmark::State &state, double ours, double floor)
{
    state.counters["ours_ms"] = ours * 1e3 / double(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / double(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
}

void BM_AddGoodToUse(benchmark::State &state)
{
    Till till(state.range(0) != 0);
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        const SeenItem seen = till.startNext();
        const double add = secondsOf([&] {
            if (!till.ledger().addToUse(useKeyOf(seen), {{till.good(), 1}}))
                state.SkipWithError("adding failed");
        });
        ours += add;
        state.SetIterationTime(add);
        (void)till.checkOut(seen, &till.ledger());
        floor += checkoutWithoutGoods(till, state);
    }
    report(state, ours, floor);
}
BENCHMARK(BM_AddGoodToUse)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_CheckoutWith20GoodsLines(benchmark::State &state)
{
    Till till(state.range(0) != 0);
    QList<GoodsPick> picks;
    for (int i = 0; i < 20; ++i)
        picks.append({till.good(), 1 + i % 3});
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        const SeenItem seen = till.startNext();
        if (!till.ledger().addToUse(useKeyOf(seen), picks))
            state.SkipWithError("adding failed");
        const double checkout = secondsOf([&] {
            if (till.checkOut(seen, &till.ledger()).step != CheckoutStep::Done)
                state.SkipWithError("checkout failed");
        });
        ours += checkout;
        state.SetIterationTime(checkout);
        floor += checkoutWithoutGoods(till, state);
    }
    report(state, ours, floor);
}
BENCHMARK(BM_CheckoutWith20GoodsLines)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// A shift of 10,000 sales, one or two goods lines each, written in one
// transaction past the ledger (as many days of a busy venue would have).
void fillShift(const QString &path, std::int64_t shiftId, std::int64_t goodId)
{
    const QString name = QStringLiteral("ledger-bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery sale(db);
        sale.prepare(QStringLiteral("INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, time_fee, "
                                    "goods, payment, shift_id, pending) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"));
        QSqlQuery line(db);
        line.prepare(QStringLiteral("INSERT INTO ledger_lines (settlement_id, good_id, good_name, unit_price, quantity) "
                                    "VALUES (?, ?, ?, 500, ?)"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 10'000; ++i) {
            const bool counter = i % 4 == 0;
            const int lines = 1 + i % 2;
            sale.addBindValue(counter ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral("R%1").arg(i % 30)));
            sale.addBindValue(counter ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::number(i)));
            sale.addBindValue(now - 10'000 + i);
            sale.addBindValue(counter ? 0 : 7000);
            sale.addBindValue(lines * 500 * 2);
            sale.addBindValue(i % 4);
            sale.addBindValue(qlonglong(shiftId));
            sale.exec();
            const QVariant id = sale.lastInsertId();
            for (int l = 0; l < lines; ++l) {
                line.addBindValue(id);
                line.addBindValue(qlonglong(goodId));
                line.addBindValue(QStringLiteral("可乐"));
                line.addBindValue(2);
                line.exec();
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_ShiftReportOf10000Sales(benchmark::State &state)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("koravel-shift-bench-XXXXXX")));
    const QString path = dir.filePath(QStringLiteral("koravel-ledger.sqlite"));
    std::unique_ptr<Ledger> ledger;
    Shift shift;
    std::int64_t good = 0;
    if (!Ledger::openFile(path, ledger) || !ledger->openShift(QStringLiteral("小王"), 20000, shift)
        || !ledger->addGood(Good{0, QStringLiteral("可乐"), 500, std::nullopt, std::nullopt, false}, good)) {
        state.SkipWithError("cannot make the ledger");
        return;
    }
    fillShift(path, shift.id, good);

    QSqlDatabase floorDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ledger-bench-floor"));
    floorDb.setDatabaseName(path);
    floorDb.open();
    double ours = 0;
    double oursCpu = 0;
    double floor = 0;
    double before = 0;
    qint64 bills = 0;
    for (auto _ : state) {
        const double cpuBefore = threadCpuSeconds();
        ShiftReport summed;
        const double x = secondsOf([&] {
            if (!ledger->reportOfShift(shift, summed))
                state.SkipWithError("summing the shift failed");
            bills = summed.bills;
            benchmark::DoNotOptimize(summed.expectedCash);
        });
        oursCpu += threadCpuSeconds() - cpuBefore;
        ours += x;
        state.SetIterationTime(x);
        before += secondsOf([&] {
            QList<Settlement> settlements;
            if (!ledger->settlementsOfShift(shift.id, settlements))
                state.SkipWithError("reading the shift failed");
            const ShiftReport read = shiftReportOf(shift, settlements);
            if (read.expectedCash != summed.expectedCash || read.total() != summed.total() || read.bills != summed.bills)
                state.SkipWithError("the summed report differs from the bills' report");
        });
        floor += secondsOf([&] {
            QSqlQuery query(floorDb);
            query.setForwardOnly(true);
            query.exec(QStringLiteral("SELECT time_fee, goods, payment FROM ledger_settlements WHERE shift_id = %1")
                           .arg(shift.id));
            Fen sum = 0;
            while (query.next())
                sum += query.value(0).toLongLong() + query.value(1).toLongLong() + query.value(2).toInt();
            benchmark::DoNotOptimize(sum);
        });
    }
    report(state, ours, floor);
    state.counters["before_ms"] = before * 1e3 / double(state.iterations());
    state.counters["bills"] = double(bills);
    state.counters["ours_cpu_ms"] = oursCpu * 1e3 / double(state.iterations());
    floorDb.close();
    floorDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ledger-bench-floor"));
}
BENCHMARK(BM_ShiftReportOf10000Sales)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
