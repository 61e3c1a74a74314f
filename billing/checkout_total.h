#pragma once

#include "history/history_file.h"
#include "ledger/ledger.h"

#include <QList>

#include <optional>

// What a checkout through the till asks for: the bill's time fee, the goods
// on the use and the total due ("合计应收"), in fen.
struct CheckoutTotal {
    Fen timeFee = 0;
    Fen goods = 0;
    Fen due = 0;
    bool operator==(const CheckoutTotal &) const = default;
};

// The bill's total fee (whole yuan, as the bill writes it) in fen, plus the
// goods' sum; nullopt when the total fee is not in the form the bill writes.
std::optional<CheckoutTotal> checkoutTotalOf(const HistoryRecord &bill, const QList<GoodsLine> &goods);
