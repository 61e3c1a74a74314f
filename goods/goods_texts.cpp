/*
 * Turns goods values into display text and reads the goods form's texts into a Good or a quantity.
 * readCount is the shared count parser: readGoodForm uses it for stock and warning level, and
 * readQuantity for stock-in quantities, each with its own upper bound. The readers return a
 * failure Result that names the field and its allowed range. The Good is written only after every
 * check has passed, so a failed read leaves it untouched.
 */
#include "goods/goods_texts.h"

#include "ledger/shift_report.h"
#include "store/item_commands.h"

#include <QStringList>

namespace {

// Digits only (no sign, no spaces inside), within 0..max.
bool readCount(const QString &text, std::int64_t max, std::int64_t &count)
{
    const QString trimmed = text.trimmed();
    // Empty input is refused rather than read as 0, and the 12-digit cap keeps toLongLong far from
    // the 64-bit limit.
    if (trimmed.isEmpty() || trimmed.size() > 12)
        return false;
    for (const QChar c : trimmed) {
        // Only ASCII 0 to 9 pass, so signs, decimal points, inner spaces and digits of other
        // scripts are refused; outer spaces were trimmed.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    count = trimmed.toLongLong(&ok);
    // For example, " 0042 " trims to "0042" and reads as 42, accepted when max is at least 42.
    return ok && count <= max;
}

} // namespace

QString stockText(const Good &good)
{
    // A nullopt stock means the good keeps no stock.
    if (!good.stock)
        return QStringLiteral("不计库存");
    const QString count = QString::number(*good.stock);
    return isLowOnStock(good) ? count + QStringLiteral("（库存不足）") : count;
}

QString yuanWithUnit(Fen amount)
{
    return yuanText(amount) + QStringLiteral(" 元");
}

QString goodsLinesText(const QList<GoodsLine> &lines)
{
    if (lines.isEmpty())
        return {};
    QStringList text;
    for (const GoodsLine &line : lines) {
        text << QStringLiteral("%1 × %2  %3")
                        .arg(line.goodName, QString::number(line.quantity), yuanText(line.amount()));
    }
    text << QStringLiteral("商品合计：") + yuanWithUnit(sumOfLines(lines));
    return text.join(QLatin1Char('\n'));
}

Result readGoodForm(const GoodFormTexts &texts, Good &good)
{
    // The ledger checks the name too; refused here, no ledger is made for it.
    if (const Result name = checkItemName(texts.name); !name)
        return name;
    Fen price = 0;
    // The price is trimmed before reading, but the message echoes what was typed.
    if (!readYuan(texts.price.trimmed(), price)) {
        return Result::failure(QStringLiteral("单价“%1”无效：请输入 0 到 %2 元之间的金额，最多两位小数。")
                                       .arg(texts.price, yuanText(kMaxPriceFen)));
    }
    std::optional<std::int64_t> stock;
    std::optional<std::int64_t> lowStock;
    // Without keepsStock, stock and warning level stay nullopt whatever those fields hold.
    if (texts.keepsStock) {
        std::int64_t count = 0;
        if (!readCount(texts.stock, kMaxStockCount, count))
            return Result::failure(QStringLiteral("库存“%1”无效：请输入 0 到 %2 之间的整数。")
                                           .arg(texts.stock, QString::number(kMaxStockCount)));
        stock = count;
        // count is reused for the warning level only after the stock has been copied out of it.
        if (!texts.lowStock.trimmed().isEmpty()) {
            if (!readCount(texts.lowStock, kMaxStockCount, count))
                return Result::failure(QStringLiteral("预警数量“%1”无效：请输入 0 到 %2 之间的整数，或留空。")
                                               .arg(texts.lowStock, QString::number(kMaxStockCount)));
            lowStock = count;
        }
    }
    good.name = texts.name;
    good.price = price;
    good.stock = stock;
    good.lowStock = lowStock;
    return Result::success();
}

Result readQuantity(const QString &text, std::int64_t &quantity)
{
    // readCount accepts 0, so a zero quantity is refused here separately.
    if (!readCount(text, kMaxQuantity, quantity) || quantity < 1)
        return Result::failure(QStringLiteral("数量“%1”无效：请输入 1 到 %2 之间的整数。")
                                       .arg(text, QString::number(kMaxQuantity)));
    return Result::success();
}
