/*
 * Checks the goods form reader, the quantity reader and the texts for stock and goods lines
 * against tables of cases. readGoodForm fills a Good only when every field passes, readQuantity
 * accepts whole numbers in a fixed range, and stockText and goodsLinesText give values as the
 * windows show them. Prices are whole Fen, so "3.5" reads as 350 and " 12.05 " as 1205 once
 * trimmed.
 */
#include "goods/goods_texts.h"

#include <gtest/gtest.h>

namespace {

// One form as typed and what reading it must give. An empty price_fen marks a refused form, and
// refusal is then a fragment the message must contain; an empty refusal matches any message, so
// those rows only check that the form is refused.
struct FormCase {
    const char *name;
    const char *price;
    bool keepsStock;
    const char *stock;
    const char *lowStock;
    // Expected: nullptr when refused (with the fragment in `refusal`).
    std::optional<Fen> price_fen;
    std::optional<std::int64_t> stock_count;
    std::optional<std::int64_t> low_count;
    const char *refusal;
};

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A Good with only its stock fields set, as stockText reads them; an empty stock prints as a good
// whose stock is not kept.
Good stocked(std::optional<std::int64_t> stock, std::optional<std::int64_t> lowStock)
{
    Good good;
    good.stock = stock;
    good.lowStock = lowStock;
    return good;
}

GoodsLine lineOf(const char *name, Fen unitPrice, std::int64_t quantity)
{
    GoodsLine line;
    line.goodName = u(name);
    line.unitPrice = unitPrice;
    line.quantity = quantity;
    return line;
}

} // namespace

TEST(GoodForm, ReadsPricesStockAndWarningWithinTheirBounds)
{
    const FormCase cases[] = {
        {"可乐", "3.5", false, "", "", 350, {}, {}, nullptr},
        {"可乐", "0", false, "", "", 0, {}, {}, nullptr},
        {"可乐", " 12.05 ", false, "", "", 1205, {}, {}, nullptr},
        {"可乐", "99999.99", false, "", "", kMaxPriceFen, {}, {}, nullptr},
        {"可乐", "100000", false, "", "", {}, {}, {}, "单价"},
        {"可乐", "1.234", false, "", "", {}, {}, {}, "单价"},
        {"可乐", "-1", false, "", "", {}, {}, {}, "单价"},
        {"可乐", "", false, "", "", {}, {}, {}, "单价"},
        {"可乐", "1,5", false, "", "", {}, {}, {}, "单价"},
        // Stock: read only when kept; a warning level is optional.
        {"可乐", "3", false, "abc", "x", 300, {}, {}, nullptr},
        {"可乐", "3", true, "0", "", 300, 0, {}, nullptr},
        {"可乐", "3", true, "99999999", "0", 300, 99'999'999, 0, nullptr},
        {"可乐", "3", true, "100000000", "", {}, {}, {}, "库存"},
        {"可乐", "3", true, "", "", {}, {}, {}, "库存"},
        {"可乐", "3", true, "-1", "", {}, {}, {}, "库存"},
        {"可乐", "3", true, "5", "-1", {}, {}, {}, "预警"},
        {"可乐", "3", true, "5", "2.5", {}, {}, {}, "预警"},
        // Names as item names are checked.
        {"", "3", false, "", "", {}, {}, {}, ""},
        {" 可乐", "3", false, "", "", {}, {}, {}, ""},
        {"可[乐", "3", false, "", "", {}, {}, {}, "["},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.price + " / " + c.stock + " / " + c.lowStock);
        // The id is set before reading so the checks show the reader keeps it, and a refused read
        // is compared with an equally preset Good to prove nothing else was written.
        Good good;
        good.id = 7;
        const Result read = readGoodForm({u(c.name), u(c.price), c.keepsStock, u(c.stock), u(c.lowStock)}, good);
        if (!c.price_fen) {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.message().contains(u(c.refusal))) << read.message().toStdString();
            Good untouched;
            untouched.id = 7;
            EXPECT_EQ(good, untouched) << "a refusal changes nothing";
            continue;
        }
        ASSERT_TRUE(read) << read.message().toStdString();
        EXPECT_EQ(good.id, 7);
        EXPECT_EQ(good.name, u(c.name));
        EXPECT_EQ(good.price, *c.price_fen);
        EXPECT_EQ(good.stock, c.stock_count);
        EXPECT_EQ(good.lowStock, c.low_count);
    }
}

TEST(GoodForm, QuantitiesRunFromOneToTheMaximum)
{
    const struct {
        const char *text;
        std::optional<std::int64_t> quantity;
    } cases[] = {{"1", 1}, {"9999", kMaxQuantity}, {"0", {}}, {"10000", {}}, {"-2", {}}, {"", {}}, {"1.0", {}}};
    for (const auto &c : cases) {
        // Starts at -1 so an accepted read is seen to have written the value; after a refusal the
        // value is not checked.
        std::int64_t quantity = -1;
        const Result read = readQuantity(u(c.text), quantity);
        EXPECT_EQ(bool(read), c.quantity.has_value()) << c.text;
        if (c.quantity) {
            EXPECT_EQ(quantity, *c.quantity) << c.text;
        }
    }
}

TEST(GoodsTexts, StockAndLinesSayWhatIsLowAndWhatIsOwed)
{
    EXPECT_EQ(stockText(stocked({}, {})), u("不计库存"));
    EXPECT_EQ(stockText(stocked(6, 5)), u("6"));
    // Stock equal to the warning level already counts as low, while 6 over a level of 5, or 0 with
    // no level, prints bare.
    EXPECT_EQ(stockText(stocked(5, 5)), u("5（库存不足）"));
    EXPECT_EQ(stockText(stocked(0, {})), u("0"));

    EXPECT_EQ(goodsLinesText({}), QString());
    // Each line is price times quantity: 350 × 2 prints 7.00 and 500 × 1 prints 5.00, and the
    // total is 1200 fen, 12.00.
    const QList<GoodsLine> lines{lineOf("可乐", 350, 2), lineOf("薯片", 500, 1)};
    EXPECT_EQ(goodsLinesText(lines), u("可乐 × 2  7.00\n薯片 × 1  5.00\n商品合计：12.00 元"));
    // Sums past 32 bits stay exact.
    const QList<GoodsLine> large{lineOf("酒", kMaxPriceFen, kMaxQuantity), lineOf("酒", kMaxPriceFen, kMaxQuantity)};
    // "99999.99" reads as kMaxPriceFen, so each line is 9999999 × 9999 = 99989990001 fen and the
    // two make 199979980002 fen, past 2^32, printed as 1999799800.02.
    EXPECT_TRUE(goodsLinesText(large).endsWith(u("商品合计：1999799800.02 元")));
}
