// The ledger as the windows and the till use it, the same on a SQLite file
// and on PostgreSQL (skipped when the tests' server is not there): the rules
// of goods and stock, goods on a use, the checkout in two steps, moves,
// counter sales, shifts and the books' reads; and what the tables themselves
// refuse when a program other than ours writes to them.

#include "foundation/datetime.h"
#include "ledger/ledger.h"
#include "ledger/shift_report.h"
#include "tests/ledger/ledger_backends.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <optional>

namespace {

// A use is keyed by its item's name and its start text, and the ledger takes the start text as it
// stands; kOtherUse differs in both, so nothing either test puts on kUse may show on it.
const UseKey kUse{QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09")};
const UseKey kOtherUse{QStringLiteral("A02"), QStringLiteral("2025/07/04 15:00:00")};

// Each test below runs once per backend given to INSTANTIATE_TEST_SUITE_P at the end. The helpers
// report a failed call with EXPECT and still return, so one refusal does not hide the checks after
// it.
class LedgerTest : public LedgerOnBackend {
protected:
    // A statement run past the ledger, as another program would: whether
    // the database took it.
    bool rawAccepts(const QString &statement) { return rawQuery().exec(statement); }

    // The new good's id, or 0 when the ledger refuses it, since id keeps its starting value then;
    // a good given no stock is not counted in stock, and lowStock is the level isLowOnStock
    // compares against.
    std::int64_t addGood(const QString &name, Fen price, std::optional<std::int64_t> stock = std::nullopt,
                         std::optional<std::int64_t> lowStock = std::nullopt)
    {
        std::int64_t id = 0;
        const Result added = ledger().addGood(Good{0, name, price, stock, lowStock, false}, id);
        EXPECT_TRUE(added.ok()) << added.message().toStdString();
        return id;
    }
    // Reads the list with retired goods included (the second argument), so a good looked up after
    // retireGood is still found. An id not in the list fails the test and gives a default Good.
    Good good(std::int64_t id)
    {
        QList<Good> goods;
        EXPECT_TRUE(ledger().listGoods(goods, true).ok());
        for (const Good &g : goods) {
            if (g.id == id)
                return g;
        }
        ADD_FAILURE() << "no good " << id;
        return {};
    }
    // The lines still on a running use; after a settled checkout or a completed move the use has
    // none left.
    QList<GoodsLine> lines(const UseKey &use)
    {
        QList<GoodsLine> found;
        const Result read = ledger().linesOfUse(use, found);
        EXPECT_TRUE(read.ok()) << read.message().toStdString();
        return found;
    }
    // Both steps of a checkout, prepare then settle, at a fixed local time by default. The tests
    // that look at the books' periods or at the shift pass their own time instead.
    Settlement checkOut(const UseKey &use, Fen timeFee, PaymentMethod payment = PaymentMethod::Cash,
                        const QDateTime &at = QDateTime(QDate(2025, 7, 4), QTime(19, 25, 40)))
    {
        EXPECT_TRUE(ledger().prepareCheckout(use, at, timeFee, payment).ok());
        Settlement settled;
        const Result done = ledger().settleCheckout(use, settled);
        EXPECT_TRUE(done.ok()) << done.message().toStdString();
        return settled;
    }
};

// ---- Goods ------------------------------------------------------------------

struct GoodRow {
    // One case of the table, named by what in the trace; accepted says whether addGood must take
    // it and give it an id.
    const char *what;
    const char *name;
    Fen price;
    std::optional<std::int64_t> stock;
    bool accepted;
    const char *saying;  // part of the refusal
};

TEST_P(LedgerTest, GoodsFollowTheRulesOfNamesPricesAndStock)
{
    // These two names exist before the table runs, so the rows with a taken name meet them; "TEA"
    // against "Tea" shows that the comparison ignores case.
    addGood(QStringLiteral("可乐"), 500);
    addGood(QStringLiteral("Tea"), 300);
    const GoodRow rows[] = {
        {"plain", "雪碧", 450, std::nullopt, true, ""},
        {"free of charge", "热水", 0, std::nullopt, true, ""},
        {"highest price", "洋酒", kMaxPriceFen, 3, true, ""},
        {"price above the highest", "香槟", kMaxPriceFen + 1, std::nullopt, false, "价格"},
        {"negative price", "赠品", -1, std::nullopt, false, "价格"},
        {"negative stock", "薯片", 300, -1, false, "负数"},
        {"empty name", "", 100, std::nullopt, false, "名称"},
        {"blank at the end", "花生 ", 100, std::nullopt, false, "商品名称"},
        {"reserved character", "A=B", 100, std::nullopt, false, "商品名称"},
        {"bracket", "[酒]", 100, std::nullopt, false, "商品名称"},
        {"name taken", "可乐", 100, std::nullopt, false, "已经存在"},
        {"name taken in another case", "TEA", 100, std::nullopt, false, "已经存在"},
    };
    for (const GoodRow &row : rows) {
        SCOPED_TRACE(row.what);
        std::int64_t id = 0;
        const Result added = ledger().addGood(Good{0, QString::fromUtf8(row.name), row.price, row.stock, {}, false}, id);
        EXPECT_EQ(added.ok(), row.accepted) << added.message().toStdString();
        EXPECT_TRUE(added.message().contains(QString::fromUtf8(row.saying))) << added.message().toStdString();
        // A refused good leaves the id at 0, and a taken one gets a nonzero id, so the id alone
        // tells the two apart.
        EXPECT_EQ(id != 0, row.accepted);
    }
}

TEST_P(LedgerTest, ARetiredGoodLeavesItsNameFreeAndTheListUnlessAskedFor)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500);
    // retireGood takes the good as last read, the same way changeGood checks a change.
    ASSERT_TRUE(ledger().retireGood(good(cola)).ok());
    // The retired good's name is free again, so a second "可乐" is taken with its own id.
    const std::int64_t newCola = addGood(QStringLiteral("可乐"), 600);
    QList<Good> goods;
    // Without the second argument the list leaves out retired goods, so only the new one is there;
    // with it, both are.
    ASSERT_TRUE(ledger().listGoods(goods).ok());
    ASSERT_EQ(goods.size(), 1);
    EXPECT_EQ(goods[0].id, newCola);
    ASSERT_TRUE(ledger().listGoods(goods, true).ok());
    EXPECT_EQ(goods.size(), 2);
}

TEST_P(LedgerTest, AChangeIsRefusedWhenTheGoodChangedMeanwhileButNotForItsStock)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 10);
    const Good seen = good(cola);
    // Goods put on a use come out of stock at once: 10 − 2 = 8.
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 2}}).ok());  // stock 8 now

    Good changed = seen;
    changed.price = 550;
    changed.stock = 99;  // stock changes only by stock-in and sales
    // seen still says stock 10 while the table has 8, yet the change goes through, so stock is not
    // part of the check. Its stock of 99 is not written either: stock stays 8.
    const Result first = ledger().changeGood(seen, changed);
    ASSERT_TRUE(first.ok()) << first.message().toStdString();
    EXPECT_EQ(good(cola).price, 550);
    EXPECT_EQ(good(cola).stock, 8);

    changed.price = 600;
    // seen says price 500 but the table now has 550, so the change is refused with a message, and
    // the price is left at 550.
    const Result stale = ledger().changeGood(seen, changed);  // seen at 500
    EXPECT_FALSE(stale.ok());
    EXPECT_TRUE(stale.message().contains(QStringLiteral("已被其他"))) << stale.message().toStdString();
    EXPECT_EQ(good(cola).price, 550);
    EXPECT_FALSE(ledger().retireGood(seen).ok());

    const std::int64_t tea = addGood(QStringLiteral("茶"), 300);
    Good renamed = good(tea);
    renamed.name = QStringLiteral("可乐");
    // A rename onto a name another good holds is refused like a new good with that name.
    EXPECT_FALSE(ledger().changeGood(good(tea), renamed).ok());
}

TEST_P(LedgerTest, StockInAddsToAGoodThatKeepsStockOnly)
{
    // Stock 2 against a low level of 3 is low; after stock-in of 5 and 1 it is 8 and no longer
    // low.
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 2, 3);
    EXPECT_TRUE(isLowOnStock(good(cola)));
    ASSERT_TRUE(ledger().stockIn(cola, 5, QStringLiteral("进货")).ok());
    ASSERT_TRUE(ledger().stockIn(cola, 1, QString()).ok());  // no note
    EXPECT_EQ(good(cola).stock, 8);
    EXPECT_FALSE(isLowOnStock(good(cola)));
    // A quantity must be at least 1 and at most kMaxQuantity.
    EXPECT_FALSE(ledger().stockIn(cola, 0, {}).ok());
    EXPECT_FALSE(ledger().stockIn(cola, kMaxQuantity + 1, {}).ok());
    const std::int64_t water = addGood(QStringLiteral("热水"), 0);
    // The hot water was added without stock, so there is nothing to add to and stock-in is
    // refused.
    EXPECT_FALSE(ledger().stockIn(water, 1, {}).ok());
}

// ---- Goods on a use ----------------------------------------------------------------

TEST_P(LedgerTest, PicksAreTakenWholeOrNotAtAllWithStockCountedAcrossThem)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 3);
    const std::int64_t chips = addGood(QStringLiteral("薯片"), 800);
    const std::int64_t old = addGood(QStringLiteral("旧货"), 100);
    ASSERT_TRUE(ledger().retireGood(good(old)).ok());

    struct Row {
        const char *what;
        QList<GoodsPick> picks;
        const char *saying;
    };
    // In the first row each pick of cola alone fits the stock of 3, but together they ask for 4.
    // The ledger counts across the picks, refuses the lot, and names the 3 left. The chips in
    // front of it are not taken either.
    const Row refused[] = {
        {"stock short after an earlier pick of the same good", {{chips, 1}, {cola, 2}, {cola, 2}}, "商品“可乐”库存不足：剩 3"},
        {"quantity zero", {{chips, 0}}, "数量"},
        {"quantity above the highest", {{chips, kMaxQuantity + 1}}, "数量"},
        {"retired good", {{chips, 1}, {old, 1}}, "停售"},
        {"unknown good", {{9999, 1}}, "停售"},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(row.what);
        const Result added = ledger().addToUse(kUse, row.picks);
        EXPECT_FALSE(added.ok());
        EXPECT_TRUE(added.message().contains(QString::fromUtf8(row.saying))) << added.message().toStdString();
        // After every refused row the use is still empty and the cola's stock still 3: no part of
        // a refused list is kept.
        EXPECT_TRUE(lines(kUse).isEmpty());
        EXPECT_EQ(good(cola).stock, 3);
    }

    // Chips keep no stock, so even the highest quantity is taken; the cola picks of 1 and 2 use up
    // exactly the 3 in stock.
    ASSERT_TRUE(ledger().addToUse(kUse, {{chips, kMaxQuantity}, {cola, 1}, {cola, 2}}).ok());
    EXPECT_EQ(good(cola).stock, 0);
    const QList<GoodsLine> on = lines(kUse);
    ASSERT_EQ(on.size(), 3);
    // The lines come back in the order of the picks, the chips first.
    EXPECT_EQ(on[0].goodName, QStringLiteral("薯片"));
    // 800 × kMaxQuantity for the chips plus 500 × 3 for the cola.
    EXPECT_EQ(sumOfLines(on), 800 * kMaxQuantity + 500 * 3);
    EXPECT_TRUE(lines(kOtherUse).isEmpty());
}

TEST_P(LedgerTest, ALineTakenOffGoesBackIntoStockAndTheOpenUsesShowTheRest)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 5);
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 2}}).ok());
    ASSERT_TRUE(ledger().addToUse(kOtherUse, {{cola, 1}}).ok());
    // The id of the single line made by the pick of 2.
    const std::int64_t line = lines(kUse).constFirst().id;

    // A line is taken off only through the use it is on; the wrong use is refused and stock stays
    // where it was.
    EXPECT_FALSE(ledger().removeFromUse(kOtherUse, line).ok());  // not that use's line
    ASSERT_TRUE(ledger().removeFromUse(kUse, line).ok());
    // 5 − 2 − 1 = 2 were left; taking off the line of 2 gives 4.
    EXPECT_EQ(good(cola).stock, 4);
    // A line taken off is gone, so a second try is refused and puts nothing back a second time.
    EXPECT_FALSE(ledger().removeFromUse(kUse, line).ok());  // gone already
    EXPECT_EQ(good(cola).stock, 4);

    QList<QPair<UseKey, QList<GoodsLine>>> open;
    // Only uses that still have lines are listed, so kUse, now empty, drops out.
    ASSERT_TRUE(ledger().openUses(open).ok());
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].first, kOtherUse);
    EXPECT_EQ(open[0].second.size(), 1);
}

// ---- Bills through the till ----------------------------------------------------------

TEST_P(LedgerTest, ACheckoutSettlesTheUsesGoodsOnceWithTheTimeFee)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 10);
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 3}}).ok());
    // A time fee of 10000 plus 3 × 500 of goods gives 11500; the lines move from the use onto the
    // bill.
    const Settlement settled = checkOut(kUse, 100 * 100, PaymentMethod::WeChat);
    EXPECT_EQ(settled.use, kUse);
    EXPECT_EQ(settled.timeFee, 10000);
    EXPECT_EQ(settled.goods, 1500);
    EXPECT_EQ(settled.total(), 11500);
    EXPECT_EQ(settled.payment, PaymentMethod::WeChat);
    EXPECT_EQ(settled.lines.size(), 1);
    EXPECT_TRUE(lines(kUse).isEmpty());

    // Once settled, the use is done: again is the same, and its goods stay.
    Settlement again;
    // A second prepare and settle on the settled use give back the first bill, same id and total,
    // rather than a bill with the new fee of 1.
    ASSERT_TRUE(ledger().prepareCheckout(kUse, QDateTime::currentDateTime(), 1, PaymentMethod::Cash).ok());
    ASSERT_TRUE(ledger().settleCheckout(kUse, again).ok());
    EXPECT_EQ(again.id, settled.id);
    EXPECT_EQ(again.total(), 11500);
    // A settled use takes no more goods.
    EXPECT_FALSE(ledger().addToUse(kUse, {{cola, 1}}).ok());
    ASSERT_TRUE(ledger().dropPendingCheckout(kUse).ok());  // nothing pending: the bill stays
    QList<Settlement> all;
    // Only the one bill is in July's books, even after the repeated checkout and the drop.
    ASSERT_TRUE(ledger().settlementsBetween(QDateTime(QDate(2025, 7, 1), QTime()), QDateTime(QDate(2025, 8, 1), QTime()), all).ok());
    EXPECT_EQ(all.size(), 1);
}

TEST_P(LedgerTest, APendingCheckoutIsListedUntilSettledOrDroppedAndHoldsNoGoods)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 10);
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 1}}).ok());
    const QDateTime at(QDate(2025, 7, 4), QTime(20, 0));
    ASSERT_TRUE(ledger().prepareCheckout(kUse, at, 7000, PaymentMethod::Cash).ok());
    // The second prepare replaces the first, so the bill settled later has 8000, Alipay: 8000 +
    // 500 = 8500.
    ASSERT_TRUE(ledger().prepareCheckout(kUse, at, 8000, PaymentMethod::Alipay).ok());  // a second try

    QList<UseKey> pending;
    ASSERT_TRUE(ledger().pendingCheckouts(pending).ok());
    EXPECT_EQ(pending, QList<UseKey>{kUse});
    // While a checkout is pending the use takes no more goods.
    EXPECT_FALSE(ledger().addToUse(kUse, {{cola, 1}}).ok());  // the bill is on its way
    QList<Settlement> books;
    // A pending bill is not in the books until it is settled.
    ASSERT_TRUE(ledger().settlementsBetween(at.addDays(-1), at.addDays(1), books).ok());
    EXPECT_TRUE(books.isEmpty());

    ASSERT_TRUE(ledger().dropPendingCheckout(kUse).ok());
    ASSERT_TRUE(ledger().pendingCheckouts(pending).ok());
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(lines(kUse).size(), 1);  // still on the running use
    Settlement none;
    // With the pending checkout dropped there is nothing to settle, so settleCheckout is refused.
    EXPECT_FALSE(ledger().settleCheckout(kUse, none).ok());

    ASSERT_TRUE(ledger().prepareCheckout(kUse, at, 8000, PaymentMethod::Alipay).ok());
    Settlement settled;
    ASSERT_TRUE(ledger().settleCheckout(kUse, settled).ok());
    EXPECT_EQ(settled.total(), 8500);
    EXPECT_EQ(settled.payment, PaymentMethod::Alipay);
    // The bill keeps the time given to prepareCheckout, not the time of the settle.
    EXPECT_EQ(settled.settledAt, at);
}

TEST_P(LedgerTest, AMoveCarriesTheGoodsOnlyWhenCompleted)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500);
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 2}}).ok());
    // The same start text on another item: only the item changes.
    const UseKey moved{QStringLiteral("B01"), kUse.startTime};

    ASSERT_TRUE(ledger().prepareMove(kUse, moved).ok());
    QList<QPair<UseKey, UseKey>> moves;
    ASSERT_TRUE(ledger().pendingMoves(moves).ok());
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].second, moved);
    // A dropped move leaves the goods on the old use.
    ASSERT_TRUE(ledger().dropMove(kUse).ok());
    EXPECT_EQ(lines(kUse).size(), 1);

    ASSERT_TRUE(ledger().prepareMove(kUse, moved).ok());
    ASSERT_TRUE(ledger().completeMove(kUse).ok());
    ASSERT_TRUE(ledger().completeMove(kUse).ok());  // done already: nothing more
    EXPECT_TRUE(lines(kUse).isEmpty());
    EXPECT_EQ(lines(moved).size(), 1);
    ASSERT_TRUE(ledger().pendingMoves(moves).ok());
    EXPECT_TRUE(moves.isEmpty());
}

// A counter sale has no use and no time fee, and goes to the books at once.
TEST_P(LedgerTest, ACounterSaleIsSettledAtOnceAndCountsInTheBooks)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500, 4);
    const std::int64_t chips = addGood(QStringLiteral("薯片"), 800);
    Settlement sale;
    // An empty sale is refused, and so is one of 5 cola with only 4 in stock.
    EXPECT_FALSE(ledger().sellAtCounter({}, PaymentMethod::Cash, sale).ok());
    EXPECT_FALSE(ledger().sellAtCounter({{cola, 5}}, PaymentMethod::Cash, sale).ok());
    // 2 × 500 + 800 = 1800, and the cola's stock goes from 4 to 2.
    ASSERT_TRUE(ledger().sellAtCounter({{cola, 2}, {chips, 1}}, PaymentMethod::Other, sale).ok());
    EXPECT_FALSE(sale.use.has_value());
    EXPECT_EQ(sale.timeFee, 0);
    EXPECT_EQ(sale.goods, 1800);
    EXPECT_EQ(sale.lines.size(), 2);
    EXPECT_EQ(good(cola).stock, 2);

    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 1}}).ok());
    // Settled at the current time so that both this bill and the counter sale fall within a minute
    // either side of now.
    checkOut(kUse, 5000, PaymentMethod::Cash, QDateTime::currentDateTime());
    QList<GoodsSold> sold;
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(ledger().goodsSoldBetween(now.addSecs(-60), now.addSecs(60), sold).ok());
    // The counter sale and the use's checkout add up per good: cola 2 + 1 = 3 for 1500, and chips
    // 800.
    ASSERT_EQ(sold.size(), 2);
    EXPECT_EQ(sold[0].goodName, QStringLiteral("可乐"));
    EXPECT_EQ(sold[0].quantity, 3);
    EXPECT_EQ(sold[0].takings, 1500);
    EXPECT_EQ(sold[1].takings, 800);
}

TEST_P(LedgerTest, TheBooksTakeAPeriodFromItsStartUpToButNotIncludingItsEnd)
{
    const QDateTime day(QDate(2025, 7, 4), QTime(0, 0));
    const QDateTime next = day.addDays(1);
    // Four bills: one a millisecond before the day, one at its start, one a millisecond before the
    // next day, one at the next day's start. Only the 200 and the 300 are inside, in the order of
    // their times.
    checkOut(UseKey{QStringLiteral("A01"), QStringLiteral("1")}, 100, PaymentMethod::Cash, day.addMSecs(-1));
    checkOut(UseKey{QStringLiteral("A01"), QStringLiteral("2")}, 200, PaymentMethod::Cash, day);
    checkOut(UseKey{QStringLiteral("A01"), QStringLiteral("3")}, 300, PaymentMethod::Cash, next.addMSecs(-1));
    checkOut(UseKey{QStringLiteral("A01"), QStringLiteral("4")}, 400, PaymentMethod::Cash, next);
    QList<Settlement> found;
    ASSERT_TRUE(ledger().settlementsBetween(day, next, found).ok());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].timeFee, 200);
    EXPECT_EQ(found[1].timeFee, 300);
}

// ---- Shifts ---------------------------------------------------------------------------

TEST_P(LedgerTest, AShiftTakesTheBillsWhileOpenAndClosesWithACountedCash)
{
    Shift shift;
    // A name of blanks only is refused.
    EXPECT_FALSE(ledger().openShift(QStringLiteral("  "), 0, shift).ok());
    checkOut(kOtherUse, 999, PaymentMethod::Cash);  // before the shift: not its bill
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小王"), 20000, shift).ok());
    Shift second;
    // Only one shift is open at a time; the refusal names the operator who has it open.
    const Result refused = ledger().openShift(QStringLiteral("小李"), 0, second);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("小王"))) << refused.message().toStdString();

    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500);
    ASSERT_TRUE(ledger().addToUse(kUse, {{cola, 2}}).ok());
    checkOut(kUse, 7000, PaymentMethod::Cash);
    Settlement sale;
    ASSERT_TRUE(ledger().sellAtCounter({{cola, 1}}, PaymentMethod::WeChat, sale).ok());
    // A sale made while a shift is open carries that shift's id.
    EXPECT_EQ(sale.shiftId, shift.id);

    QList<Settlement> bills;
    ASSERT_TRUE(ledger().settlementsOfShift(shift.id, bills).ok());
    // The checkout before the shift is not counted; only the use's checkout and the counter sale
    // are.
    ASSERT_EQ(bills.size(), 2);
    const ShiftReport report = shiftReportOf(shift, bills);
    // Opening cash 20000, plus the cash checkout's 7000 fee and 2 × 500 of cola, makes 28000. The
    // WeChat sale of 500 is not cash.
    EXPECT_EQ(report.expectedCash, 20000 + 8000);

    Shift closed;
    // 27950 counted against 28000 expected is 50 fen short, shown as -0.50. A closing that does
    // not match is refused without a comment and taken with one.
    const Result short1 = ledger().closeShift(shift, 27950, QString(), closed);
    EXPECT_FALSE(short1.ok());
    EXPECT_TRUE(short1.message().contains(QStringLiteral("-0.50"))) << short1.message().toStdString();
    ASSERT_TRUE(ledger().closeShift(shift, 27950, QStringLiteral("找零少了五角"), closed).ok());
    EXPECT_EQ(closed.countedCash, 27950);
    EXPECT_TRUE(closed.closedAt.has_value());
    // A closed shift cannot be closed again.
    EXPECT_FALSE(ledger().closeShift(shift, 28000, {}, closed).ok());  // closed already

    std::optional<Shift> current;
    // After the close there is no current shift, so a second operator may open one.
    ASSERT_TRUE(ledger().currentShift(current).ok());
    EXPECT_FALSE(current.has_value());
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小李"), 0, second).ok());
    const Result even = ledger().closeShift(second, 0, {}, closed);  // even: no comment needed
    EXPECT_TRUE(even.ok()) << even.message().toStdString();
}

TEST_P(LedgerTest, ClosedShiftsAreListedTheLatestOpenedFirstWithoutTheOpenOne)
{
    QList<Shift> listed;
    ASSERT_TRUE(ledger().closedShifts(listed).ok());
    EXPECT_TRUE(listed.isEmpty());
    Shift first;
    Shift closed;
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小王"), 100, first).ok());
    ASSERT_TRUE(ledger().closeShift(first, 100, {}, closed).ok());
    Shift second;
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小李"), 0, second).ok());
    // 50 counted against 0 expected is over by 50 fen, so this closing needs its comment.
    ASSERT_TRUE(ledger().closeShift(second, 50, QStringLiteral("多收五角"), closed).ok());
    Shift open;
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小张"), 0, open).ok());

    ASSERT_TRUE(ledger().closedShifts(listed).ok());
    ASSERT_EQ(listed.size(), 2);
    // The latest opened comes first, and the open shift is left out.
    EXPECT_EQ(listed[0].id, second.id);
    EXPECT_EQ(listed[0].countedCash, 50);
    EXPECT_EQ(listed[0].comment, QStringLiteral("多收五角"));
    EXPECT_EQ(listed[1].id, first.id);
    EXPECT_TRUE(listed[1].closedAt.has_value());
}

// ---- The clock -----------------------------------------------------------------------

// Counter sales and shifts take their times from the program's clock, which
// tests set; a time the clock names with its offset is that moment.
TEST_P(LedgerTest, SalesAndShiftsAreStampedByTheProgramsClock)
{
    struct Row {
        const char *what;
        ZonedDateTime clock;
        qint64 utcSeconds;  // since 1970
    };
    // Noon as plain fields, with no offset; each row gives it one.
    const DateTime noon = *dateTimeFromFields({2025, 7, 4, 12, 0, 0});
    const qint64 noonAsUtc = QDateTime(QDate(2025, 7, 4), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    // At an offset east of UTC, local noon falls earlier in UTC: noon at +8 h is 04:00 UTC. West
    // of UTC it falls later: at −5 h it is 17:00 UTC.
    const Row rows[] = {
        {"east of UTC", ZonedDateTime(noon, 8 * 3600), noonAsUtc - 8 * 3600},
        {"at UTC", ZonedDateTime(noon, 0), noonAsUtc},
        {"west of UTC", ZonedDateTime(noon, -5 * 3600), noonAsUtc + 5 * 3600},
    };
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Fixes the program's clock, which openShift, sellAtCounter and closeShift read, to this
        // row's time.
        setFixedCurrentZonedDateTime(row.clock);
        Shift shift;
        Shift closed;
        ASSERT_TRUE(ledger().openShift(QStringLiteral("小王"), 0, shift).ok());
        EXPECT_EQ(shift.openedAt.toSecsSinceEpoch(), row.utcSeconds);
        Settlement sale;
        ASSERT_TRUE(ledger().sellAtCounter({{cola, 1}}, PaymentMethod::Cash, sale).ok());
        EXPECT_EQ(sale.settledAt.toSecsSinceEpoch(), row.utcSeconds);
        ASSERT_TRUE(ledger().closeShift(shift, 500, {}, closed).ok());
        EXPECT_EQ(closed.closedAt->toSecsSinceEpoch(), row.utcSeconds);
    }
    // Back to the real clock, so that the fixed time does not stay set after this test.
    setFixedCurrentZonedDateTime(std::nullopt);
    QList<Shift> shifts;
    ASSERT_TRUE(ledger().closedShifts(shifts).ok());
    ASSERT_EQ(shifts.size(), 3);
    // The west row's moment is the latest of the three, so its shift is listed first, with that
    // moment as stored.
    EXPECT_EQ(shifts.first().openedAt.toSecsSinceEpoch(), noonAsUtc + 5 * 3600);  // as stored
}

// ---- The tables' own refusals ------------------------------------------------------------

TEST_P(LedgerTest, TheTablesRefuseWhatTheProgramNeverWrites)
{
    // A good named 'x' that the rows below may collide with.
    EXPECT_TRUE(rawAccepts(QStringLiteral("INSERT INTO ledger_goods (name, price) VALUES ('x', 1)")));
    struct Row {
        const char *what;
        const char *statement;
    };
    const Row rows[] = {
        {"negative price", "INSERT INTO ledger_goods (name, price) VALUES ('y', -1)"},
        {"negative stock", "INSERT INTO ledger_goods (name, price, stock) VALUES ('y', 1, -1)"},
        {"same name in another case", "INSERT INTO ledger_goods (name, price) VALUES ('X', 1)"},
        {"quantity zero", "INSERT INTO ledger_lines (item_name, start_text, good_id, good_name, unit_price, quantity) "
                          "VALUES ('A', 's', 1, 'x', 1, 0)"},
        {"line of no use and no bill", "INSERT INTO ledger_lines (good_id, good_name, unit_price, quantity) "
                                       "VALUES (1, 'x', 1, 1)"},
        {"a second bill of one use", "INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, time_fee, "
                                     "payment, pending) VALUES ('A', 's', 0, 0, 0, 1)"},
        {"a second open shift", "INSERT INTO ledger_shifts (operator_name, opened_at_ms, opening_cash) VALUES ('b', 0, 0)"},
        {"a payment method unknown", "INSERT INTO ledger_settlements (settled_at_ms, time_fee, payment, pending) "
                                     "VALUES (0, 0, 7, 0)"},
    };
    // A pending bill of the use ('A','s') and an open shift are put in first, so that the rows for
    // a second bill and a second open shift meet them.
    ASSERT_TRUE(rawAccepts(QStringLiteral("INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, "
                                          "time_fee, payment, pending) VALUES ('A', 's', 0, 0, 0, 1)")));
    ASSERT_TRUE(rawAccepts(QStringLiteral("INSERT INTO ledger_shifts (operator_name, opened_at_ms, opening_cash) "
                                          "VALUES ('a', 0, 0)")));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row breaks a rule the tables keep themselves, so each insert must fail.
        EXPECT_FALSE(rawAccepts(QString::fromUtf8(row.statement)));
    }
}

// backendName names each instance after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, LedgerTest, testing::Values(Backend::Sqlite, Backend::PostgreSql), backendName);

}  // namespace
