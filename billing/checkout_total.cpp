#include "billing/checkout_total.h"

#include "history/bill_text_reading.h"

std::optional<CheckoutTotal> checkoutTotalOf(const HistoryRecord &bill, const QList<GoodsLine> &goods)
{
    constexpr Fen kFenPerYuan = 100;
    const std::optional<std::int64_t> yuan = parseMoneyText(bill.fields[HistoryRecord::TotalFee]);
    if (!yuan)
        return std::nullopt;
    CheckoutTotal total;
    total.timeFee = *yuan * kFenPerYuan;
    total.goods = sumOfLines(goods);
    total.due = total.timeFee + total.goods;
    return total;
}
