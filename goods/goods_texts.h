#pragma once

#include "foundation/result.h"
#include "ledger/ledger.h"

#include <QString>

// The texts and form readings the goods windows share, apart from the
// windows so that each rule has one place.

// The stock cell of a good: "不计库存" when none is kept, the count otherwise,
// with "（库存不足）" when it has fallen to its warning level.
QString stockText(const Good &good);

// The lines on a use and their sum, one line each ("可乐 × 2  6.00"), then
// "商品合计：11.00 元"; for the list's tooltip. Empty for no lines.
QString goodsLinesText(const QList<GoodsLine> &lines);

// "11.00 元".
QString yuanWithUnit(Fen amount);

// What the operator typed into the goods window's form.
struct GoodFormTexts {
    QString name;
    QString price;     // yuan, up to two decimals
    bool keepsStock = false;
    QString stock;     // the opening stock; read only when keepsStock
    QString lowStock;  // the warning level; empty: no warning
};

// Reads the form into `good` (its id and retired flag are left as they
// are): the name checked as item names are (checkItemName), the price as
// fen, stock and warning level as counts 0..kMaxStockCount, or nullopt when
// no stock is kept. The failure says which field is wrong and what it takes.
Result readGoodForm(const GoodFormTexts &texts, Good &good);

// A quantity the operator typed (stock-in): 1..kMaxQuantity.
Result readQuantity(const QString &text, std::int64_t &quantity);

inline constexpr std::int64_t kMaxStockCount = 99'999'999;
