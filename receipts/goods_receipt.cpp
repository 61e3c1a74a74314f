/*
 * Builds receipts, in GBK, for checkouts that carry goods and for settlements, on top of
 * composeReceipt. A checkout starts from the plain bill receipt and fills the goods section, their
 * sum and the total due only when goods exist. A settlement instead puts the item, time fee and
 * goods all into rows and its sum into the total. Each receiptSourceOf copies its inputs into a
 * lambda, so the receipt is composed at print time with the venue name, footer and time given
 * then, and pairs it with a proposed PDF name.
 */
#include "receipts/goods_receipt.h"

#include "billing/checkout_total.h"
#include "foundation/codepage.h"
#include "ledger/shift_report.h"

namespace {

QByteArray yuanBytes(Fen amount)
{
    return unicodeToGbk(yuanText(amount));
}

// The goods' part of a checkout's receipt; the total due is left empty when
// the bill's total fee cannot be read, rather than showing a wrong sum.
void addGoods(Receipt &receipt, const HistoryRecord &bill, const QList<GoodsLine> &goods)
{
    for (const GoodsLine &line : goods)
        receipt.goods.append(goodsLineRow(line));
    const std::optional<CheckoutTotal> total = checkoutTotalOf(bill, goods);
    receipt.goodsSum = ReceiptRow{gbkFromUtf8("商品合计"), yuanBytes(sumOfLines(goods))};
    receipt.totalDue = ReceiptRow{gbkFromUtf8("合计应收"), total ? yuanBytes(total->due) : QByteArray()};
}

QByteArray settledAtText(const Settlement &settlement)
{
    return unicodeToGbk(settlement.settledAt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

} // namespace

ReceiptRow goodsLineRow(const GoodsLine &line)
{
    // For example, a good 可乐 at unit price 3.00 with quantity 2 gives the caption "可乐 3.00×2"
    // beside yuanText of line.amount().
    return ReceiptRow{unicodeToGbk(QStringLiteral("%1 %2×%3").arg(line.goodName, yuanText(line.unitPrice))
                                           .arg(line.quantity)),
                      yuanBytes(line.amount())};
}

Receipt composeCheckoutReceipt(const HistoryRecord &bill, const QList<GoodsLine> &goods,
                               const QByteArray &venueName, const QByteArray &footer, DateTime printedAt)
{
    Receipt receipt = composeReceipt(bill, venueName, footer, printedAt);
    // With no goods, the goods fields stay empty and the layout ends the receipt after the bill's
    // total.
    if (!goods.isEmpty())
        addGoods(receipt, bill, goods);
    return receipt;
}

ReceiptSource receiptSourceOf(const HistoryRecord &bill, const QList<GoodsLine> &goods)
{
    return {[bill, goods](const QByteArray &venueName, const QByteArray &footer, DateTime printedAt) {
                return composeCheckoutReceipt(bill, goods, venueName, footer, printedAt);
            },
            receiptPdfFileName(bill)};
}

Receipt composeSettlementReceipt(const Settlement &settlement, const QByteArray &venueName,
                                 const QByteArray &footer, DateTime printedAt)
{
    Receipt receipt;
    receipt.venueName = venueName;
    receipt.title = gbkFromUtf8(settlement.use ? "结账单" : "零售");
    // Only a checkout has a use; a counter sale goes straight to its goods lines.
    if (settlement.use) {
        receipt.rows.append({gbkFromUtf8("项目名称"), unicodeToGbk(settlement.use->itemName)});
        receipt.rows.append({gbkFromUtf8("开始时间"), unicodeToGbk(settlement.use->startTime)});
        receipt.rows.append({gbkFromUtf8("台费"), yuanBytes(settlement.timeFee)});
    }
    // Goods go into rows, not the goods section, so the layout prints them above the single large
    // total.
    for (const GoodsLine &line : settlement.lines)
        receipt.rows.append(goodsLineRow(line));
    receipt.rows.append({gbkFromUtf8("付款方式"), unicodeToGbk(paymentMethodText(settlement.payment))});
    receipt.rows.append({gbkFromUtf8(settlement.use ? "结账时间" : "售出时间"), settledAtText(settlement)});
    receipt.total = ReceiptRow{gbkFromUtf8("合计应收"), yuanBytes(settlement.total())};
    receipt.footer = footer;
    receipt.printedAt = printedAtText(printedAt);
    return receipt;
}

ReceiptSource receiptSourceOf(const Settlement &settlement)
{
    // The name of a counter sale's PDF follows the bill's: what, then when.
    HistoryRecord named;
    named.fields[HistoryRecord::ItemName] = settlement.use ? unicodeToGbk(settlement.use->itemName)
                                                           : gbkFromUtf8("零售");
    // Only the item name and this end time are filled, and receiptPdfFileName reads nothing else.
    named.fields[HistoryRecord::EndTime] = settledAtText(settlement);
    return {[settlement](const QByteArray &venueName, const QByteArray &footer, DateTime printedAt) {
                return composeSettlementReceipt(settlement, venueName, footer, printedAt);
            },
            receiptPdfFileName(named)};
}
