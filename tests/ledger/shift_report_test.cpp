// The arithmetic of the shift report, the business day and the yuan texts.

#include "ledger/shift_report.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a bill with only the time fee, the goods and the payment set; every other field keeps the
// default of a fresh Settlement.
Settlement bill(Fen timeFee, Fen goods, PaymentMethod payment)
{
    Settlement settlement;
    settlement.timeFee = timeFee;
    settlement.goods = goods;
    settlement.payment = payment;
    return settlement;
}

// Worked numbers: time 7000+5000+0+3000 = 15000 and goods 1500+0+800+200 = 2500. Cash is
// 7000+1500+800 = 9300 and Alipay is 3000+200 = 3200. Only cash goes into the drawer, so the
// expected cash is 20000 + 9300 = 29300. WeChat and Alipay leave it untouched.
TEST(ShiftReport, SplitsTakingsByKindAndMethodAndExpectsOpeningPlusCashTakings)
{
    Shift shift;
    shift.openingCash = 20000;
    const ShiftReport report = shiftReportOf(shift, {
        bill(7000, 1500, PaymentMethod::Cash),
        bill(5000, 0, PaymentMethod::WeChat),
        bill(0, 800, PaymentMethod::Cash),  // a counter sale
        bill(3000, 200, PaymentMethod::Alipay),
    });
    EXPECT_EQ(report.timeTakings, 15000);
    EXPECT_EQ(report.goodsTakings, 2500);
    EXPECT_EQ(report.total(), 17500);
    EXPECT_EQ(report.bills, 4);
    EXPECT_EQ(report.byPayment.value(PaymentMethod::Cash), 9300);
    EXPECT_EQ(report.byPayment.value(PaymentMethod::WeChat), 5000);
    EXPECT_EQ(report.byPayment.value(PaymentMethod::Alipay), 3200);
    // Checked apart from the value, so that an entry present with zero is told apart from one left
    // out.
    ASSERT_TRUE(report.byPayment.contains(PaymentMethod::Other));  // every method, 0 when none
    EXPECT_EQ(report.byPayment.value(PaymentMethod::Other), 0);
    EXPECT_EQ(report.expectedCash, 29300);
}

TEST(ShiftReport, AShiftWithoutBillsExpectsItsOpeningCash)
{
    Shift shift;
    shift.openingCash = 5000;
    const ShiftReport report = shiftReportOf(shift, {});
    EXPECT_EQ(report.expectedCash, 5000);
    // Even with no bills, the map holds one entry for each method.
    EXPECT_EQ(report.byPayment.size(), allPaymentMethods().size());
}

// 3000 bills of 999999 + 9999999 = 10999998 fen each sum to 32999994000 fen. That is past both
// 2^31 and 2^32, so any 32-bit step in the sums would show.
TEST(ShiftReport, SumsBeyondThirtyTwoBitsStayExact)
{
    QList<Settlement> bills(3000, bill(999'999, 9'999'999, PaymentMethod::Cash));
    const ShiftReport report = shiftReportOf(Shift{}, bills);
    // Fen(3000) makes the product be taken in Fen, so the expected value does not overflow int
    // before the comparison.
    EXPECT_EQ(report.total(), Fen(3000) * (999'999 + 9'999'999));
}

// The difference is counted minus expected. For example, 29250 − 29300 = −50 is short, and 30000 −
// 29300 = 700 is over. A drawer counted as 0 is short by the whole 29300.
TEST(ShiftReport, TheDifferenceIsCountedMinusExpected)
{
    ShiftReport report;
    report.expectedCash = 29300;
    const struct {
        Fen counted;
        Fen difference;
    } rows[] = {{29300, 0}, {29250, -50}, {30000, 700}, {0, -29300}};
    for (const auto &row : rows)
        EXPECT_EQ(cashDifference(report, row.counted), row.difference) << row.counted;
}

// A time before startHour belongs to the previous date. For example, with start 7, 06:59:59 on the
// 5th goes to the 4th. A start hour of 0 never moves the date, and with start 23, 22:59 is still
// the day before.
TEST(BusinessDay, HoursBeforeTheStartBelongToTheDayBefore)
{
    const QDate fifth(2025, 7, 5);
    const struct {
        QTime time;
        int startHour;
        QDate day;
    } rows[] = {
        {QTime(6, 59, 59), 7, fifth.addDays(-1)},
        {QTime(7, 0), 7, fifth},
        {QTime(0, 0), 7, fifth.addDays(-1)},
        {QTime(23, 59, 59), 7, fifth},
        {QTime(0, 0), 0, fifth},  // the calendar day
        {QTime(23, 59, 59), 0, fifth},
        {QTime(22, 59), 23, fifth.addDays(-1)},
        {QTime(23, 0), 23, fifth},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(businessDayOf(QDateTime(fifth, row.time), row.startHour), row.day)
            << row.time.toString().toStdString() << " start " << row.startHour;
    }
    // Across a month's and a year's end.
    EXPECT_EQ(businessDayOf(QDateTime(QDate(2026, 1, 1), QTime(2, 0)), 7), QDate(2025, 12, 31));
}

// Amounts are written with two decimals. The sign stands before the whole amount, even below one
// yuan (−5 fen is "-0.05"). The lowest Fen value must print in full, a value whose negation does
// not fit in the same 64-bit type.
TEST(YuanTexts, AmountsReadBackAsWritten)
{
    const struct {
        Fen fen;
        const char *text;
    } written[] = {
        {0, "0.00"}, {5, "0.05"}, {1250, "12.50"}, {-300, "-3.00"}, {-5, "-0.05"}, {kMaxPriceFen, "99999.99"},
        {std::numeric_limits<Fen>::min(), "-92233720368547758.08"},
    };
    for (const auto &row : written)
        EXPECT_EQ(yuanText(row.fen), QString::fromLatin1(row.text)) << row.fen;

    // Reading takes only plain ASCII digits with no sign, at most two decimals, and digits on both
    // sides of any point. It also takes nothing above kMaxPriceFen: 100000 is refused with or
    // without ".00".
    const struct {
        const char *text;
        std::optional<Fen> fen;
    } read[] = {
        {"12", 1200}, {"12.5", 1250}, {"12.50", 1250}, {"0", 0}, {"0.01", 1}, {"99999.99", kMaxPriceFen},
        {"100000", std::nullopt}, {"100000.00", std::nullopt}, {"12.505", std::nullopt}, {"-1", std::nullopt},
        {"+1", std::nullopt}, {"1.", std::nullopt}, {".5", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt},
        {"1,5", std::nullopt}, {"1e3", std::nullopt}, {"１２", std::nullopt},
    };
    for (const auto &row : read) {
        // -7 is a sentinel: a refused text must leave the output exactly as it was.
        Fen fen = -7;
        const bool ok = readYuan(QString::fromUtf8(row.text), fen);
        EXPECT_EQ(ok, row.fen.has_value()) << row.text;
        EXPECT_EQ(fen, row.fen.value_or(-7)) << row.text;  // untouched when refused
    }
}

}  // namespace
