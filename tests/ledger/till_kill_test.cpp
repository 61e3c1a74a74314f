// Checkouts with goods killed at random moments, as by a crash or a power
// cut: after the start-up recovery (Store::recover, then recoverTill) no good
// is lost or doubled and no use has two records or two bills.
//
// A child process uses the items of a files store one after the other: it
// starts timing, puts goods on the use and checks it out through the till
// (files store + SQLite ledger); an item it finds running (a use a kill left
// behind) it checks out first. It tells the parent through a pipe when each
// checkout begins; the parent kills it after a random pause, runs the
// start-up recovery and checks the files and the ledger against each other.
// KORAVEL_TILL_KILLS sets the number of kills (150 by default).

#include "foundation/codepage.h"
#include "history/history_file.h"
#include "ledger/till.h"
#include "store/store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

constexpr int kItems = 6;
constexpr std::int64_t kInitialStock = 1'000'000;
const QByteArray kRunning = gbk("使用中");

QByteArray itemName(int i)
{
    return "T" + QByteArray::number(i);
}

QByteArray itemsContent()
{
    QByteArray content;
    for (int i = 0; i < kItems; ++i) {
        content += "[" + itemName(i) + "]\r\n" + gbk("初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n")
                 + gbk("状态=空闲中\r\n开始时间=无\r\n");
    }
    return content;
}

// The start time of the n-th use of the whole run: every use has its own.
QByteArray startOfUse(std::int64_t n)
{
    return QDateTime(QDate(2025, 7, 1), QTime(0, 0)).addSecs(n).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1();
}

HistoryRecord recordOf(const SeenItem &use)
{
    HistoryRecord record = exampleHistoryRecord();
    record.fields[HistoryRecord::ItemName] = use.name;
    record.fields[HistoryRecord::StartTime] = use.startTime;
    return record;
}

// The child's loop; never returns.
[[noreturn]] void useItemsUntilKilled(TestStorage &storage, const QString &ledgerPath, std::int64_t firstUse,
                                      int marks)
{
    std::unique_ptr<Ledger> ledger;
    if (!Ledger::openFile(ledgerPath, ledger))
        _exit(3);
    QList<Good> goods;
    if (!ledger->listGoods(goods) || goods.size() != 2)
        _exit(3);
    std::int64_t next = firstUse;
    for (int i = 0;; i = (i + 1) % kItems) {
        SeenItem seen = seenNow(storage.settingsPath(), itemName(i));
        if (seen.status != kRunning) {
            const QByteArray start = startOfUse(next++);
            if (!storage.store().startTiming(seen, start))
                _exit(3);
            seen = seenNow(storage.settingsPath(), itemName(i));
            if (!ledger->addToUse(useKeyOf(seen), {{goods[0].id, 1 + next % 3}, {goods[1].id, 1}}))
                _exit(3);
        }
        const char mark = 'c';
        if (::write(marks, &mark, 1) != 1)
            _exit(4);
        std::optional<Settlement> settled;
        const CheckoutOutcome outcome =
            checkOutThroughTill(storage.store(), ledger.get(), seen, recordOf(seen), PaymentMethod::Cash, settled);
        if (outcome.step != CheckoutStep::Done || !settled)
            _exit(5);
    }
}

struct Books {
    QHash<QPair<QString, QString>, int> records;      // use -> how many records
    QHash<QPair<QString, QString>, int> settlements;  // use -> how many bills
    std::int64_t goodsAccountedFor = 0;               // sold + on uses + in stock
    int pendingNotes = 0;
    QList<UseKey> linesOnUsesNotRunning;
    QList<std::int64_t> billsNotMatchingTheirLines;
};

Books booksOf(TestStorage &storage, Ledger &ledger)
{
    Books books;
    for (const QList<QByteArray> &fields : readHistoryFile(storage.historyPath()))
        ++books.records[{gbkToUnicode(fields.value(0)), gbkToUnicode(fields.value(1))}];
    QList<Settlement> bills;
    EXPECT_TRUE(ledger.settlementsBetween(QDateTime::fromSecsSinceEpoch(0), QDateTime(QDate(2100, 1, 1), QTime()), bills).ok());
    for (const Settlement &bill : std::as_const(bills)) {
        ++books.settlements[{bill.use->itemName, bill.use->startTime}];
        if (bill.goods != sumOfLines(bill.lines))
            books.billsNotMatchingTheirLines.append(bill.id);
        for (const GoodsLine &line : bill.lines)
            books.goodsAccountedFor += line.quantity;
    }
    QList<QPair<UseKey, QList<GoodsLine>>> open;
    EXPECT_TRUE(ledger.openUses(open).ok());
    for (const auto &[use, lines] : std::as_const(open)) {
        const SeenItem now = seenNow(storage.settingsPath(), unicodeToGbk(use.itemName));
        if (now.status != kRunning || now.startTime != unicodeToGbk(use.startTime))
            books.linesOnUsesNotRunning.append(use);
        for (const GoodsLine &line : lines)
            books.goodsAccountedFor += line.quantity;
    }
    QList<Good> goods;
    EXPECT_TRUE(ledger.listGoods(goods).ok());
    for (const Good &good : std::as_const(goods))
        books.goodsAccountedFor += good.stock.value_or(0);
    QList<UseKey> pending;
    QList<QPair<UseKey, UseKey>> moves;
    EXPECT_TRUE(ledger.pendingCheckouts(pending).ok());
    EXPECT_TRUE(ledger.pendingMoves(moves).ok());
    books.pendingNotes = int(pending.size() + moves.size());
    return books;
}

TEST(TillKill, NoGoodIsLostOrDoubledAndNoUseRecordedOrBilledTwice)
{
    TestStorage storage;
    storage.writeSettings(itemsContent());
    const QString ledgerPath = ledgerFilePath(storage.settingsPath());
    {
        std::unique_ptr<Ledger> ledger;
        ASSERT_TRUE(Ledger::openFile(ledgerPath, ledger).ok());
        std::int64_t id = 0;
        ASSERT_TRUE(ledger->addGood(Good{0, QStringLiteral("可乐"), 500, kInitialStock, {}, false}, id).ok());
        ASSERT_TRUE(ledger->addGood(Good{0, QStringLiteral("花生"), 800, kInitialStock, {}, false}, id).ok());
    }

    const int kills = positiveEnvironmentInt("KORAVEL_TILL_KILLS", 150);
    quint32 random = 20250704u;
    int resolved = 0;
    int settledAtStart = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int marks[2];
        ASSERT_EQ(::pipe(marks), 0);
        // No ledger connection of the parent's is open across the fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(marks[0]);
            useItemsUntilKilled(storage, ledgerPath, std::int64_t(round) * 100'000, marks[1]);
        }
        ::close(marks[1]);
        char mark = 0;
        const bool begun = ::read(marks[0], &mark, 1) == 1;
        random = random * 1664525u + 1013904223u;
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(random >> 8) % 40'000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(marks[0]);
        ASSERT_TRUE(begun && WIFSIGNALED(status)) << "the child stopped by itself: " << status;

        // What the next start of the program does first.
        ASSERT_TRUE(storage.store().recover().result.ok());
        std::unique_ptr<Ledger> ledger;
        ASSERT_TRUE(Ledger::openFile(ledgerPath, ledger).ok());
        const TillRecovery recovery = recoverTill(storage.store(), *ledger);
        ASSERT_TRUE(recovery.result.ok()) << recovery.result.message().toStdString();
        resolved += recovery.checkoutsSettled + recovery.checkoutsDropped;
        settledAtStart += recovery.checkoutsSettled;

        const Books books = booksOf(storage, *ledger);
        EXPECT_EQ(books.goodsAccountedFor, 2 * kInitialStock);
        EXPECT_EQ(books.pendingNotes, 0);
        EXPECT_TRUE(books.linesOnUsesNotRunning.isEmpty());
        EXPECT_TRUE(books.billsNotMatchingTheirLines.isEmpty());
        for (auto it = books.records.cbegin(); it != books.records.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << "records of " << it.key().first.toStdString() << ' ' << it.key().second.toStdString();
            EXPECT_EQ(books.settlements.value(it.key()), 1) << "bills of " << it.key().second.toStdString();
        }
        for (auto it = books.settlements.cbegin(); it != books.settlements.cend(); ++it)
            EXPECT_TRUE(books.records.contains(it.key())) << "a bill without record: " << it.key().second.toStdString();
        if (testing::Test::HasFailure())
            return;
    }
    std::cout << kills << " kills; " << resolved << " left a checkout noted but not settled, " << settledAtStart
              << " of them with the record stored\n";
    // The kills reached the checkouts' window between the store and the
    // ledger, or the test proves nothing.
    EXPECT_GT(resolved, 0);
}

}  // namespace
#endif
