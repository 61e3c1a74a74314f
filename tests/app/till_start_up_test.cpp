#include "app/till_start_up.h"
#include "foundation/codepage.h"
#include "ledger/ledger.h"
#include "store/store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

// The start-up's step for the till: a checkout a crash cut short between the
// ledger and the store is completed and told; a venue that never used goods
// gets no ledger from it.

namespace {

QString ledgerOf(const TestStorage &storage)
{
    return ledgerFilePath(storage.settingsPath());
}

} // namespace

TEST(TillStartUp, WithoutALedgerNothingIsDoneOrMade)
{
    TestStorage storage;
    storage.copySettingsFixture();
    LedgerAccess ledger(ledgerOf(storage));
    const TillRecovery recovery = recoverLedger(storage.store(), ledger);
    EXPECT_TRUE(recovery.result.ok());
    EXPECT_EQ(tillRecoveryMessage(recovery), QString());
    EXPECT_FALSE(QFile::exists(ledgerOf(storage)));
}

TEST(TillStartUp, ACheckoutCutShortIsSettledAndTold)
{
    TestStorage storage;
    storage.copySettingsFixture();
    LedgerAccess ledger(ledgerOf(storage));
    Result made = Result::success();
    Ledger *opened = ledger.opened(made);
    ASSERT_TRUE(opened) << made.message().toStdString();
    const HistoryRecord record = exampleHistoryRecord();
    const UseKey use = useKeyOf(record);
    std::int64_t cola = 0;
    Good good;
    good.name = QStringLiteral("可乐");
    good.price = 350;
    ASSERT_TRUE(opened->addGood(good, cola).ok());
    ASSERT_TRUE(opened->addToUse(use, {{cola, 2}}).ok());
    // The crash: the ledger noted the checkout, the store made it, the
    // ledger never heard.
    ASSERT_TRUE(opened->prepareCheckout(use, QDateTime::currentDateTime(), 10000, PaymentMethod::Cash).ok());
    ASSERT_EQ(storage.store().checkOut(seenNow(storage.settingsPath(), "A01"), record).step, CheckoutStep::Done);

    LedgerAccess atStart(ledgerOf(storage));
    ASSERT_TRUE(storage.store().recover().result.ok());
    const TillRecovery recovery = recoverLedger(storage.store(), atStart);
    ASSERT_TRUE(recovery.result.ok()) << recovery.result.message().toStdString();
    EXPECT_EQ(recovery.checkoutsSettled, 1);
    const QString message = tillRecoveryMessage(recovery);
    EXPECT_TRUE(message.contains(QStringLiteral("完成结账 1 笔"))) << message.toStdString();
    QList<QPair<UseKey, QList<GoodsLine>>> open;
    ASSERT_TRUE(atStart.existing()->openUses(open).ok());
    EXPECT_TRUE(open.isEmpty()) << "the goods went with the bill";

    // A second start finds nothing left to do.
    EXPECT_EQ(tillRecoveryMessage(recoverLedger(storage.store(), atStart)), QString());
}

TEST(TillStartUp, AFailedRecoveryIsToldAsSuch)
{
    TillRecovery failed;
    failed.result = Result::failure(QStringLiteral("磁盘已满"));
    EXPECT_TRUE(tillRecoveryMessage(failed).contains(QStringLiteral("磁盘已满")));
}
