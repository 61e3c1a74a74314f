/*
 * Adds the bill's time fee to the sum of the goods lines to give the checkout's total due, in fen.
 */
#include "billing/checkout_total.h"

#include "ledger/till.h"

std::optional<CheckoutTotal> checkoutTotalOf(const HistoryRecord &bill, const QList<GoodsLine> &goods)
{
    const std::optional<Fen> timeFee = timeFeeOf(bill);
    // Without a readable time fee there is no total at all.
    if (!timeFee)
        return std::nullopt;
    const Fen goodsSum = sumOfLines(goods);
    return CheckoutTotal{*timeFee, goodsSum, *timeFee + goodsSum};
}
