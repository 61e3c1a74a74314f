/*
 * Links the start-up to the till: pending ledger work is recovered only where a ledger already
 * exists, and the counts become the operator's message.
 */
#include "app/till_start_up.h"

#include "ledger/ledger.h"

TillRecovery recoverLedger(Store &store, LedgerAccess &ledger)
{
    if (Ledger *existing = ledger.existing())
        return recoverTill(store, *existing);
    return {};
}

QString tillRecoveryMessage(const TillRecovery &recovery)
{
    if (!recovery.result)
        return QStringLiteral("商品账本的恢复没有完成：") + recovery.result.message();
    // All four counts zero means nothing was pending, so the operator is not told.
    if (recovery.checkoutsSettled + recovery.checkoutsDropped + recovery.movesCompleted + recovery.movesDropped == 0)
        return {};
    return QStringLiteral("程序上次退出时有未完成的商品结算，已处理：完成结账 %1 笔，撤销未结账 %2 笔；"
                          "完成商品转台 %3 笔，撤销未转台 %4 笔。")
            .arg(recovery.checkoutsSettled)
            .arg(recovery.checkoutsDropped)
            .arg(recovery.movesCompleted)
            .arg(recovery.movesDropped);
}
