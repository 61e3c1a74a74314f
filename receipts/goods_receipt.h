#pragma once

#include "ledger/ledger.h"
#include "receipts/receipt.h"

#include <QList>

// Receipts of bills through the till: a checkout with the goods of its use,
// and any settlement (a counter sale, "零售", above all). Amounts in yuan with
// two decimals (yuanText).

// A good on a receipt: "<name> <unit price>×<quantity>" and its amount.
ReceiptRow goodsLineRow(const GoodsLine &line);

// composeReceipt's receipt of the bill, then, when the use had goods, each
// line, their sum ("商品合计") and the total due ("合计应收" = the bill's
// total fee + the goods). Without goods it is composeReceipt's exactly.
Receipt composeCheckoutReceipt(const HistoryRecord &bill, const QList<GoodsLine> &goods,
                               const QByteArray &venueName, const QByteArray &footer, DateTime printedAt);
ReceiptSource receiptSourceOf(const HistoryRecord &bill, const QList<GoodsLine> &goods);

// The receipt of a settlement as the ledger keeps it: titled "零售" for a
// counter sale, "结账单" for a checkout (then the item, its start time and the
// time fee "台费" first); every line, the payment method and the time of
// settling; the total due in large type.
Receipt composeSettlementReceipt(const Settlement &settlement, const QByteArray &venueName,
                                 const QByteArray &footer, DateTime printedAt);
// Proposes "<item or 零售>-yyyyMMdd-hhmmss.pdf" of the time of settling.
ReceiptSource receiptSourceOf(const Settlement &settlement);
