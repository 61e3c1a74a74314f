/*
 * Checks that only the amount and duration texts a bill writes read back as numbers. Two
 * table-driven suites feed GBK text to parseMoneyText and parseDurationText and expect either a
 * number or nothing. A round-trip suite builds a bill with computeBill at a range of elapsed times
 * and reads its fields back with readCheckoutAmounts. Plain tests feed whole '@'-separated lines
 * to readCheckoutAmounts, including lines it must reject.
 */
#include "books/record_amounts.h"

#include "billing/bill.h"
#include "billing/fee.h"
#include "foundation/numbers.h"
#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One row of either parser table; an empty expected value means the text must be rejected.
struct TextCase {
    const char *name;
    const char *text;  // UTF-8, turned into GBK
    std::optional<std::int64_t> expected;
};

// Lets gtest show a failing parameter by its name alone.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class MoneyTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MoneyTextTest, ReadsOnlyTheFormsTheBillWrites)
{
    EXPECT_EQ(parseMoneyText(gbk(GetParam().text)), GetParam().expected);
}

// Only one shape passes: an optional ￥, an optional minus, at most fifteen ASCII digits (leading
// zeros allowed), one space, then 元 and nothing after. So 999999999999999 reads but
// 1000000000000000 does not, and "70元 元" fails.
INSTANTIATE_TEST_SUITE_P(
        Table, MoneyTextTest,
        testing::Values(TextCase{"total fee", "￥100 元", 100},
                        TextCase{"fee without sign", "70 元", 70},
                        TextCase{"zero", "0 元", 0},
                        TextCase{"negative total", "￥-4294967296 元", -4294967296LL},
                        TextCase{"leading zeros", "070 元", 70},
                        TextCase{"fifteen digits", "999999999999999 元", 999999999999999LL},
                        TextCase{"sixteen digits", "1000000000000000 元", std::nullopt},
                        TextCase{"no space before the unit", "￥100元", std::nullopt},
                        TextCase{"no unit", "100", std::nullopt},
                        TextCase{"unit only", " 元", std::nullopt},
                        TextCase{"sign only", "- 元", std::nullopt},
                        TextCase{"plus sign", "+5 元", std::nullopt},
                        TextCase{"decimal", "70.5 元", std::nullopt},
                        TextCase{"exponent", "1e+013 元", std::nullopt},
                        TextCase{"text after the unit", "70 元 元", std::nullopt},
                        TextCase{"typed tariff", "70元 元", std::nullopt},
                        TextCase{"leading blank", " 70 元", std::nullopt},
                        TextCase{"hourly price", "20 元 / 小时", std::nullopt},
                        TextCase{"full-width digits", "７０ 元", std::nullopt},
                        TextCase{"empty", "", std::nullopt}),
        caseName<TextCase>);

class DurationTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(DurationTextTest, ReadsOnlyTheFormsTheBillWrites)
{
    EXPECT_EQ(parseDurationText(gbk(GetParam().text)), GetParam().expected);
}

// The form is hours 时, minutes 分, seconds 秒 with single spaces, and minutes and seconds must stay
// below 60. Negatives pass when every nonzero part is negative, but 1 时 -5 分 fails. Worked: 5*3600
// + 22*60 + 31 = 19351, and 596523 时 14 分 7 秒 comes to 2147483647, the int32 maximum; overtime and
// period texts must not read.
INSTANTIATE_TEST_SUITE_P(
        Table, DurationTextTest,
        testing::Values(TextCase{"example", "5 时 22 分 31 秒", 19351},
                        TextCase{"zero", "0 时 0 分 0 秒", 0},
                        TextCase{"days folded in", "720 时 0 分 0 秒", 2592000},
                        TextCase{"longest bill", "596523 时 14 分 7 秒", 2147483647LL},
                        TextCase{"negative seconds", "0 时 0 分 -59 秒", -59},
                        TextCase{"negative parts", "-26 时 -3 分 -5 秒", -(26 * 3600 + 3 * 60 + 5)},
                        TextCase{"thirteen hour digits", "9999999999999 时 0 分 0 秒",
                                 9999999999999LL * 3600},
                        TextCase{"fourteen hour digits", "10000000000000 时 0 分 0 秒", std::nullopt},
                        TextCase{"sixty minutes", "1 时 60 分 0 秒", std::nullopt},
                        TextCase{"sixty seconds", "1 时 0 分 60 秒", std::nullopt},
                        TextCase{"mixed signs", "1 时 -5 分 0 秒", std::nullopt},
                        TextCase{"overtime form", "1 时 22 分", std::nullopt},
                        TextCase{"no overtime", "未超时", std::nullopt},
                        TextCase{"initial period", "4 小时 0 分", std::nullopt},
                        TextCase{"fractional hours", "0.5 时 30 分 0 秒", std::nullopt},
                        TextCase{"missing blanks", "5时22分31秒", std::nullopt},
                        TextCase{"trailing text", "5 时 22 分 31 秒 ", std::nullopt},
                        TextCase{"empty", "", std::nullopt}),
        caseName<TextCase>);

// The texts that the bill itself makes read back as the amounts it charged.
struct BillCase {
    const char *name;
    // Seconds between the bill's start and the moment it is computed; may be negative or reach the
    // int32 limits.
    std::int64_t elapsedSeconds;
};

void PrintTo(const BillCase &c, std::ostream *os) { *os << c.name; }

class BillTextsTest : public testing::TestWithParam<BillCase> {};

TEST_P(BillTextsTest, ReadBackAsTheBilledAmounts)
{
    const QByteArray start("2000/01/01 00:00:00");
    // The same four tariff numbers go to the bill as stored texts and to feeFor as a Tariff, so
    // the expected fee follows one rule.
    const StoredBillTexts stored{start, "240", "70", "30", "20"};
    // The offset is added as a fraction of 86400, so the date-time is counted in days.
    const DateTime now = textToDateTime(start) + double(GetParam().elapsedSeconds) / 86400.0;
    const HistoryRecord bill = computeBill("A01", stored, now);
    // Elapsed time is measured back from the two date-times and rounded to int32, so expectations
    // use the value after the floating-point round trip rather than the raw parameter.
    const std::int32_t elapsed = realToInt(timeDifference(now, textToDateTime(start), TimeUnit::Seconds));
    // Whole minutes by truncating division: -3599 / 60 is -59, and 4*3600 + 61 gives 241.
    const Fee fee = feeFor(Tariff{240, 70, 30, 20}, elapsed / 60);

    const QList<QByteArray> fields(bill.fields.begin(), bill.fields.end());
    const std::optional<CheckoutAmounts> amounts = readCheckoutAmounts(fields);
    ASSERT_TRUE(amounts.has_value());
    EXPECT_EQ(amounts->usedSeconds, elapsed);
    EXPECT_EQ(amounts->overtimeFee, fee.overtime);
    EXPECT_EQ(amounts->totalFee, std::int64_t(fee.total));
    // The initial fee reads as 70 in every case, negative elapsed times included.
    EXPECT_EQ(amounts->initialFee, 70);
    // The initial-fee field must also parse on its own as money.
    EXPECT_EQ(parseMoneyText(bill.fields[HistoryRecord::InitialFee]), 70);
}

// The extremes are 2147483647 seconds, the int32 maximum, and -2^31, the int32 minimum.
INSTANTIATE_TEST_SUITE_P(Table, BillTextsTest,
                         testing::Values(BillCase{"nothing", 0}, BillCase{"one second", 1},
                                         BillCase{"past the period", 4 * 3600 + 61},
                                         BillCase{"a month", 31 * 86400 + 7},
                                         BillCase{"before the start", -3599},
                                         BillCase{"longest", std::numeric_limits<std::int32_t>::max()},
                                         BillCase{"most negative", -std::int64_t(1) << 31}),
                         caseName<BillCase>);

// Splits a whole line on '@' after GBK conversion; an '@' inside the item name splits it too.
QList<QByteArray> fieldsOf(const char *line)
{
    return gbk(line).split('@');
}

// The end falls on the day after the start, and endDay comes from the end time; 5 时 22 分 31 秒
// reads as 19351 seconds.
TEST(ReadCheckoutAmounts, TakesTheRecordsAmountsAndItsEndDay)
{
    const auto amounts = readCheckoutAmounts(fieldsOf(
            "A01@2025/07/04 23:03:09@2025/07/05 04:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@"
            "30 分钟@20 元 / 小时@70 元@30 元@￥100 元"));
    ASSERT_TRUE(amounts.has_value());
    EXPECT_EQ(amounts->itemName, "A01");
    EXPECT_EQ(amounts->endDay, (CalendarDay{2025, 7, 5}));
    EXPECT_EQ(amounts->usedSeconds, 19351);
    EXPECT_EQ(amounts->initialFee, 70);
    EXPECT_EQ(amounts->overtimeFee, 30);
    EXPECT_EQ(amounts->totalFee, 100);
}

// The name 包@间@3 splits into three fields, giving thirteen instead of eleven; the extra leading
// fields must be joined back with '@' into the name.
TEST(ReadCheckoutAmounts, AnItemNameHoldingAtSignsIsPutBackTogether)
{
    const auto amounts = readCheckoutAmounts(fieldsOf(
            "包@间@3@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@"
            "30 分钟@20 元 / 小时@70 元@30 元@￥100 元"));
    ASSERT_TRUE(amounts.has_value());
    EXPECT_EQ(amounts->itemName, gbk("包@间@3"));
    EXPECT_EQ(amounts->totalFee, 100);
}

// The initial-fee field 70元 元 fails parseMoneyText, yet 70 is expected, which is the total 90 less
// the overtime fee 20.
TEST(ReadCheckoutAmounts, ATypedTariffCountsAsWhatTheFeeRuleCharged)
{
    const auto amounts = readCheckoutAmounts(fieldsOf(
            "A02@2025/07/31 22:00:00@2025/08/01 03:00:00@5 时 0 分 0 秒@4 小时 0 分@1 时 0 分@30 分钟@"
            "20 元 / 小时@70元 元@20 元@￥90 元"));
    ASSERT_TRUE(amounts.has_value());
    EXPECT_EQ(amounts->initialFee, 70);
}

// Each line lacks a field or holds one text in a form the parsers reject, so none may yield
// amounts.
TEST(ReadCheckoutAmounts, ForeignAndDamagedLinesDoNotRead)
{
    const char *const lines[] = {
        "",                                                          // blank line
        "A03@2025/07/06 09:00:00@2025/07/06 10:00:00@1 时 0 分 0 秒",  // cut short
        // ten fields: the item name is missing
        "2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@30 分钟@"
        "20 元 / 小时@70 元@30 元@￥100 元",
        // end time unreadable
        "A01@2025/07/04 14:03:09@昨天@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@30 分钟@20 元 / 小时@"
        "70 元@30 元@￥100 元",
        // an impossible date
        "A01@2025/07/04 14:03:09@2025/02/30 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@30 分钟@"
        "20 元 / 小时@70 元@30 元@￥100 元",
        // total in a foreign form
        "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@30 分钟@"
        "20 元 / 小时@70 元@30 元@100",
        // overtime fee missing its unit
        "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@30 分钟@"
        "20 元 / 小时@70 元@30@￥100 元",
        // duration damaged
        "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分@4 小时 0 分@1 时 22 分@30 分钟@"
        "20 元 / 小时@70 元@30 元@￥100 元",
    };
    // The line is streamed into the failure message to show which one read.
    for (const char *line : lines)
        EXPECT_FALSE(readCheckoutAmounts(fieldsOf(line)).has_value()) << line;
}

} // namespace
