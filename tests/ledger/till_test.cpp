// The commands that reach the files store and the ledger: the normal paths,
// and every state a crash can leave between the two (a pending checkout or
// move, the store's step done or not), resolved by recoverTill so that no
// good and no record is lost or doubled.

#include "foundation/codepage.h"
#include "history/history_file.h"
#include "ledger/till.h"
#include "store/store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

// The item that the fixture has running; its use started at kStart.
const QByteArray kA01 = "A01";
const QByteArray kStart = "2025/07/04 14:03:09";
// The switch target; the tests start timing on it, so the fixture leaves it idle.
const QByteArray kIdleTarget = gbk("大厅1号");

// A store that runs a step of another program before passing a command on.
class InterruptedStore : public Store {
public:
    // Passes every command straight to the inner store. Only switchItem and checkOut first run
    // beforeCommand, so another program's step lands between the till's ledger note and the
    // store's own step.
    explicit InterruptedStore(Store &inner) : m_inner(inner) {}
    // Left empty, no step is run and the store acts as the inner one.
    std::function<void()> beforeCommand;

    QString placeName() const override { return m_inner.placeName(); }
    QString unavailableReason() const override { return m_inner.unavailableReason(); }
    Result readItems(QByteArray &content) override { return m_inner.readItems(content); }
    StableRead lookAtItems(const QByteArray &known) override { return m_inner.lookAtItems(known); }
    Result checkNewItem(const QString &name, const TariffTexts &tariff) override { return m_inner.checkNewItem(name, tariff); }
    Result addItem(const QString &name, const TariffTexts &tariff) override { return m_inner.addItem(name, tariff); }
    Result modifyItem(const SeenItem &seen, const TariffTexts &tariff) override { return m_inner.modifyItem(seen, tariff); }
    Result removeItem(const SeenItem &seen) override { return m_inner.removeItem(seen); }
    Result startTiming(const SeenItem &seen, const QByteArray &start) override { return m_inner.startTiming(seen, start); }
    Result returnItemToIdle(const SeenItem &seen) override { return m_inner.returnItemToIdle(seen); }
    Result switchItem(const SeenItem &source, const QByteArray &target) override
    {
        // Runs before the switch, so the interrupting step sees the move already noted in the
        // ledger but not yet made in the store.
        interrupt();
        return m_inner.switchItem(source, target);
    }
    CheckoutOutcome checkOut(const SeenItem &seen, const HistoryRecord &record) override
    {
        // Runs before the checkout, so the interrupting step sees the pending checkout but no
        // history record yet.
        interrupt();
        return m_inner.checkOut(seen, record);
    }
    RecoveryReport recover() override { return m_inner.recover(); }
    QList<QByteArray> historyMonths() override { return m_inner.historyMonths(); }
    Result readHistoryMonth(const QByteArray &month, QByteArray &content) override
    {
        return m_inner.readHistoryMonth(month, content);
    }

private:
    void interrupt()
    {
        if (beforeCommand)
            beforeCommand();
    }
    // A reference: the wrapped store must outlive this object.
    Store &m_inner;
};

class TillTest : public testing::Test {
protected:
    // Each test starts with 3 colas out of a stock of 10 put on the running use of A01. So 7 stay
    // in stock and 3 are on the use, and colaAccountedFor() must give 10 throughout.
    void SetUp() override
    {
        m_storage.copySettingsFixture();
        const Result opened = Ledger::openFile(ledgerPath(), m_ledger);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        std::int64_t id = 0;
        ASSERT_TRUE(m_ledger->addGood(Good{0, QStringLiteral("可乐"), 500, 10, {}, false}, id).ok());
        m_cola = id;
        // 3 colas at 500 fen make the 1500 fen of goods that the bills below expect.
        ASSERT_TRUE(m_ledger->addToUse(use(), {{m_cola, 3}}).ok());
    }

    QString ledgerPath() const { return ledgerFilePath(m_storage.settingsPath()); }
    Store &store() { return m_storage.store(); }
    Ledger &ledger() { return *m_ledger; }
    static UseKey use() { return UseKey{QStringLiteral("A01"), QString::fromLatin1(kStart)}; }
    // Reads the item's state from the settings file as it is now, not as cached by the store.
    SeenItem seen(const QByteArray &name = kA01) { return seenNow(m_storage.settingsPath(), name); }

    // How many records the history holds of the use.
    int recordsOf(const QByteArray &item = kA01)
    {
        int count = 0;
        for (const QList<QByteArray> &fields : readHistoryFile(m_storage.historyPath()))
            count += fields.size() > 1 && fields[0] == item && fields[1] == kStart;
        return count;
    }
    // Goods sold through settlements, plus those still on running uses,
    // plus stock: what the venue had, which nothing may lose or double.
    std::int64_t colaAccountedFor()
    {
        QList<Settlement> bills;
        // The range from 1970 to 2100 takes in every settlement these tests can make.
        EXPECT_TRUE(ledger().settlementsBetween(QDateTime::fromSecsSinceEpoch(0), QDateTime(QDate(2100, 1, 1), QTime()), bills).ok());
        std::int64_t count = 0;
        for (const Settlement &bill : bills) {
            for (const GoodsLine &line : bill.lines)
                count += line.quantity;
        }
        QList<QPair<UseKey, QList<GoodsLine>>> open;
        EXPECT_TRUE(ledger().openUses(open).ok());
        for (const auto &[key, lines] : open) {
            for (const GoodsLine &line : lines)
                count += line.quantity;
        }
        QList<Good> goods;
        EXPECT_TRUE(ledger().listGoods(goods).ok());
        // The ledger holds only the cola, so the first good's stock completes the count. value(0)
        // and value_or(0) give 0 if it is missing.
        return count + goods.value(0).stock.value_or(0);
    }
    int settlementsCount()
    {
        QList<Settlement> bills;
        EXPECT_TRUE(ledger().settlementsBetween(QDateTime::fromSecsSinceEpoch(0), QDateTime(QDate(2100, 1, 1), QTime()), bills).ok());
        return bills.size();
    }
    // Runs the same order as a program start: the store's own recovery first, then recoverTill
    // across the store and the ledger.
    TillRecovery restart()
    {
        EXPECT_TRUE(store().recover().result.ok());
        TillRecovery recovery = recoverTill(store(), ledger());
        EXPECT_TRUE(recovery.result.ok()) << recovery.result.message().toStdString();
        return recovery;
    }

    TestStorage m_storage;
    std::unique_ptr<Ledger> m_ledger;
    std::int64_t m_cola = 0;
};

TEST_F(TillTest, ACheckoutWithGoodsRecordsTheTimeFeeAndSettlesTheGoodsOnce)
{
    std::optional<Settlement> settled;
    const CheckoutOutcome outcome =
        checkOutThroughTill(store(), &ledger(), seen(), exampleHistoryRecord(), PaymentMethod::WeChat, settled);
    ASSERT_EQ(outcome.step, CheckoutStep::Done) << outcome.message.toStdString();
    ASSERT_TRUE(settled.has_value());
    // 10000 of time fee and 1500 of goods (3 × 500), settled at a fixed time rather than the
    // clock's.
    EXPECT_EQ(settled->timeFee, 10000);
    EXPECT_EQ(settled->goods, 1500);
    EXPECT_EQ(settled->settledAt, QDateTime(QDate(2025, 7, 4), QTime(19, 25, 40)));
    EXPECT_EQ(settled->payment, PaymentMethod::WeChat);
    EXPECT_EQ(recordsOf(), 1);
    EXPECT_EQ(seen().status, gbk("空闲中"));
    // Once billed, the goods leave the use; the output of linesOfUse reuses settled->lines.
    EXPECT_TRUE(ledger().linesOfUse(use(), settled->lines).ok() && settled->lines.isEmpty());
    // 7 in stock plus 3 on the bill.
    EXPECT_EQ(colaAccountedFor(), 10);
    const TillRecovery recovery = restart();
    // A finished checkout leaves nothing pending for the start-up to settle or drop.
    EXPECT_EQ(recovery.checkoutsSettled + recovery.checkoutsDropped, 0);
}

// With no ledger, the store still writes the item file and one record, but no settlement is made
// and none is reported.
TEST_F(TillTest, WithoutALedgerACheckoutIsTheStoresAlone)
{
    std::optional<Settlement> settled;
    const QByteArray before = m_storage.settingsBytes();
    const CheckoutOutcome outcome =
        checkOutThroughTill(store(), nullptr, seen(), exampleHistoryRecord(), PaymentMethod::Cash, settled);
    EXPECT_EQ(outcome.step, CheckoutStep::Done);
    EXPECT_FALSE(settled.has_value());
    EXPECT_EQ(recordsOf(), 1);
    EXPECT_EQ(settlementsCount(), 0);
    EXPECT_NE(m_storage.settingsBytes(), before);
}

// The start time differs from the running use's, so the store answers ChangedElsewhere. The till
// must then withdraw its pending note and leave the 3 colas on the use.
TEST_F(TillTest, ACheckoutTheStoreRefusesLeavesTheGoodsOnTheUseAndNothingPending)
{
    SeenItem stale = seen();
    stale.startTime = "2025/07/04 10:00:00";  // another use than the running one
    std::optional<Settlement> settled;
    const CheckoutOutcome outcome =
        checkOutThroughTill(store(), &ledger(), stale, exampleHistoryRecord(), PaymentMethod::Cash, settled);
    EXPECT_EQ(outcome.step, CheckoutStep::ChangedElsewhere);
    EXPECT_FALSE(settled.has_value());
    QList<UseKey> pending;
    ASSERT_TRUE(ledger().pendingCheckouts(pending).ok());
    EXPECT_TRUE(pending.isEmpty());
    QList<GoodsLine> lines;
    ASSERT_TRUE(ledger().linesOfUse(use(), lines).ok());
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(recordsOf(), 0);
}

// Each row: what the crash left, then the start-up.
TEST_F(TillTest, EveryCrashPointOfACheckoutIsResolvedAtTheStart)
{
    // recordStored and itemIdle describe how far the store got before the crash. settled is what
    // recoverTill must decide from that.
    struct Row {
        const char *what;
        bool recordStored;
        bool itemIdle;
        bool settled;  // what the start-up must make of it
    };
    const Row rows[] = {
        {"pending, store not reached", false, false, false},
        {"pending, record appended, item still running", true, false, true},
        {"pending, store's checkout done", true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a fresh start. The ledger connection is closed before its file, WAL and
        // SHM files are removed, and the history is removed, so that SetUp opens an empty ledger
        // again.
        TearDown();
        m_storage.copySettingsFixture();
        QFile::remove(QFile::decodeName(m_storage.historyPath()));
        m_ledger.reset();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(ledgerPath() + QLatin1String(suffix));
        SetUp();

        // The note that the till writes before the store's step, with a time fee of 10000.
        ASSERT_TRUE(ledger().prepareCheckout(use(), QDateTime::currentDateTime(), 10000, PaymentMethod::Cash).ok());
        // The three states are: nothing reached the store, the record was appended but the item
        // was not freed, or the whole store checkout was done.
        if (row.recordStored && row.itemIdle) {
            ASSERT_EQ(store().checkOut(seen(), exampleHistoryRecord()).step, CheckoutStep::Done);
        } else if (row.recordStored) {
            ASSERT_TRUE(appendHistoryLineTo(m_storage.historyPath(), exampleHistoryRecord().toLine()).ok());
        }
        const TillRecovery recovery = restart();
        // A stored record means the customer's checkout happened, so the pending note is settled.
        // Without a record it is dropped and the use keeps its goods.
        EXPECT_EQ(recovery.checkoutsSettled, row.settled ? 1 : 0);
        EXPECT_EQ(recovery.checkoutsDropped, row.settled ? 0 : 1);
        EXPECT_EQ(settlementsCount(), row.settled ? 1 : 0);
        // Recovery never appends a record of its own; the count is what the crash left.
        EXPECT_EQ(recordsOf(), row.recordStored ? 1 : 0);
        EXPECT_EQ(colaAccountedFor(), 10);
        EXPECT_EQ(seen().status, row.settled ? gbk("空闲中") : gbk("使用中"));

        // The operator goes on: a checkout now (again, or the first) makes
        // one record and one settlement, whatever the crash left.
        std::optional<Settlement> settled;
        // The operator still sees the item as running. Where the start-up already settled it, the
        // store refuses with ChangedElsewhere, so neither the record nor the bill is doubled.
        const CheckoutOutcome outcome =
            checkOutThroughTill(store(), &ledger(), SeenItem{kA01, gbk("使用中"), kStart}, exampleHistoryRecord(),
                                PaymentMethod::Cash, settled);
        EXPECT_EQ(outcome.step, row.settled ? CheckoutStep::ChangedElsewhere : CheckoutStep::Done);
        EXPECT_EQ(recordsOf(), 1);
        EXPECT_EQ(settlementsCount(), 1);
        EXPECT_EQ(colaAccountedFor(), 10);
        QList<Settlement> bills;
        ASSERT_TRUE(ledger().settlementsBetween(QDateTime::fromSecsSinceEpoch(0), QDateTime(QDate(2100, 1, 1), QTime()), bills).ok());
        ASSERT_EQ(bills.size(), 1);
        // Either way the single bill carries the 3 colas at 1500.
        EXPECT_EQ(bills[0].goods, 1500);
    }
}

// A store other than the files (the shared database's) is searched through
// the months it lists, here the same files seen through another class.
TEST_F(TillTest, AnotherKindOfStoreIsSearchedThroughItsMonths)
{
    // No hook is set; the wrapper only makes the store a class other than the files store.
    InterruptedStore other(store());
    const UseKey unrecorded{QStringLiteral("A01"), QStringLiteral("2025/07/04 09:00:00")};
    ASSERT_TRUE(ledger().prepareCheckout(use(), QDateTime::currentDateTime(), 10000, PaymentMethod::Cash).ok());
    ASSERT_EQ(store().checkOut(seen(), exampleHistoryRecord()).step, CheckoutStep::Done);
    // Two pending notes: use() has its record stored and must be settled. The 09:00 use has no
    // record and must be dropped.
    ASSERT_TRUE(ledger().prepareCheckout(unrecorded, QDateTime::currentDateTime(), 100, PaymentMethod::Cash).ok());
    const TillRecovery recovery = recoverTill(other, ledger());
    ASSERT_TRUE(recovery.result.ok()) << recovery.result.message().toStdString();
    EXPECT_EQ(recovery.checkoutsSettled, 1);
    EXPECT_EQ(recovery.checkoutsDropped, 1);
    EXPECT_EQ(settlementsCount(), 1);
    EXPECT_EQ(colaAccountedFor(), 10);
}

// Between the till's note and the store's checkout, another copy starts on its own ledger
// connection and drops the note, since no record exists yet. The checkout that follows must still
// produce exactly one bill.
TEST_F(TillTest, APendingCheckoutDroppedByAnotherCopysStartIsNotedAgainWhenTheStoreChecksOut)
{
    InterruptedStore interrupted(store());
    interrupted.beforeCommand = [&] {
        std::unique_ptr<Ledger> other;
        ASSERT_TRUE(Ledger::openFile(ledgerPath(), other).ok());
        const TillRecovery recovery = recoverTill(store(), *other);
        EXPECT_EQ(recovery.checkoutsDropped, 1);
    };
    std::optional<Settlement> settled;
    const CheckoutOutcome outcome =
        checkOutThroughTill(interrupted, &ledger(), seen(), exampleHistoryRecord(), PaymentMethod::Cash, settled);
    ASSERT_EQ(outcome.step, CheckoutStep::Done) << outcome.message.toStdString();
    ASSERT_TRUE(settled.has_value());
    // 10000 of time plus 1500 of goods.
    EXPECT_EQ(settled->total(), 11500);
    EXPECT_EQ(settlementsCount(), 1);
    EXPECT_EQ(colaAccountedFor(), 10);
}

TEST_F(TillTest, ASwitchCarriesTheGoodsAndARefusedOneLeavesThem)
{
    // A switch keeps the start time, so the moved use is the target's name with the same start.
    const UseKey moved{gbkToUnicode(kIdleTarget), use().startTime};
    // Onto a running item: the store refuses, the goods stay.
    ASSERT_TRUE(store().startTiming(seen(kIdleTarget), "2025/07/04 15:00:00").ok());
    // The target is running, so the store refuses. The goods must stay on the source, and the move
    // noted beforehand must not be left pending.
    EXPECT_FALSE(switchThroughTill(store(), &ledger(), seen(), kIdleTarget).ok());
    QList<GoodsLine> lines;
    ASSERT_TRUE(ledger().linesOfUse(use(), lines).ok());
    EXPECT_EQ(lines.size(), 1);
    QList<QPair<UseKey, UseKey>> pending;
    ASSERT_TRUE(ledger().pendingMoves(pending).ok());
    EXPECT_TRUE(pending.isEmpty());

    // Freed again so that the switch can go through.
    ASSERT_TRUE(store().returnItemToIdle(seen(kIdleTarget)).ok());
    const Result switched = switchThroughTill(store(), &ledger(), seen(), kIdleTarget);
    ASSERT_TRUE(switched.ok()) << switched.message().toStdString();
    ASSERT_TRUE(ledger().linesOfUse(moved, lines).ok());
    EXPECT_EQ(lines.size(), 1);
    ASSERT_TRUE(ledger().linesOfUse(use(), lines).ok());
    EXPECT_TRUE(lines.isEmpty());

    // The bill of the moved use takes them.
    HistoryRecord record = exampleHistoryRecord();
    record.fields[HistoryRecord::ItemName] = kIdleTarget;
    std::optional<Settlement> settled;
    ASSERT_EQ(checkOutThroughTill(store(), &ledger(), seen(kIdleTarget), record, PaymentMethod::Cash, settled).step,
              CheckoutStep::Done);
    // The 3 colas (1500) followed the move into the target's bill.
    EXPECT_EQ(settled->goods, 1500);
}

TEST_F(TillTest, EveryCrashPointOfASwitchIsResolvedAtTheStart)
{
    const UseKey moved{gbkToUnicode(kIdleTarget), use().startTime};
    // Noted, the store's switch not reached.
    ASSERT_TRUE(ledger().prepareMove(use(), moved).ok());
    // Only noted: nothing moved in the store, so the note is dropped and the goods stay on the
    // source use.
    TillRecovery recovery = restart();
    EXPECT_EQ(recovery.movesDropped, 1);
    QList<GoodsLine> lines;
    ASSERT_TRUE(ledger().linesOfUse(use(), lines).ok());
    EXPECT_EQ(lines.size(), 1);

    // Noted and switched, the goods not yet moved.
    ASSERT_TRUE(ledger().prepareMove(use(), moved).ok());
    ASSERT_TRUE(store().switchItem(seen(), kIdleTarget).ok());
    // The store switched but the ledger did not move the lines, so the start-up completes the
    // move.
    recovery = restart();
    EXPECT_EQ(recovery.movesCompleted, 1);
    ASSERT_TRUE(ledger().linesOfUse(moved, lines).ok());
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(colaAccountedFor(), 10);
}

// The noted move is still unresolved when the target is checked out. The checkout must take the
// source's goods into its bill (1500), leaving nothing for a later start-up or on any open use.
TEST_F(TillTest, AMoveLeftNotedGoesIntoTheBillOfTheUseItMovedTo)
{
    const UseKey moved{gbkToUnicode(kIdleTarget), use().startTime};
    ASSERT_TRUE(ledger().prepareMove(use(), moved).ok());
    ASSERT_TRUE(store().switchItem(seen(), kIdleTarget).ok());  // the last step failed
    HistoryRecord record = exampleHistoryRecord();
    record.fields[HistoryRecord::ItemName] = kIdleTarget;
    std::optional<Settlement> settled;
    ASSERT_EQ(checkOutThroughTill(store(), &ledger(), seen(kIdleTarget), record, PaymentMethod::Cash, settled).step,
              CheckoutStep::Done);
    EXPECT_EQ(settled->goods, 1500);
    const TillRecovery recovery = restart();
    EXPECT_EQ(recovery.movesCompleted + recovery.movesDropped, 0);
    EXPECT_EQ(colaAccountedFor(), 10);
    QList<QPair<UseKey, QList<GoodsLine>>> open;
    ASSERT_TRUE(ledger().openUses(open).ok());
    EXPECT_TRUE(open.isEmpty());
}

TEST_F(TillTest, AUseWithGoodsDoesNotEndWithoutABill)
{
    // A use that still carries goods cannot be returned to idle. The refusal names the amount
    // owed: 1500 fen, written as 15.00.
    const Result refused = returnToIdleThroughTill(store(), &ledger(), seen());
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("15.00"))) << refused.message().toStdString();
    EXPECT_EQ(seen().status, gbk("使用中"));
    QList<GoodsLine> lines;
    ASSERT_TRUE(ledger().linesOfUse(use(), lines).ok());
    // With the only goods line taken off, the use carries nothing and may end without a bill.
    ASSERT_TRUE(ledger().removeFromUse(use(), lines[0].id).ok());
    EXPECT_TRUE(returnToIdleThroughTill(store(), &ledger(), seen()).ok());
    EXPECT_EQ(seen().status, gbk("空闲中"));
    // Removing the line loses no cola from the total of 10.
    EXPECT_EQ(colaAccountedFor(), 10);
}

}  // namespace
