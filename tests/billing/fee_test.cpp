/*
 * Tests the fee rule and how it is read from the settings. feeFor gives a Fee holding the overtime
 * and the total for a Tariff and a count of elapsed minutes, and feeText renders one of the two in
 * whole yuan by mode. computeFee looks up the item's tariff in an IniSnapshot, then does the same.
 * Within the initial period only the initial fee is due. Past it, each whole hour costs the
 * overtime price, and the leftover minutes are charged as started units at their share of an hour,
 * cut down to whole yuan.
 */
#include "billing/fee.h"

#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The fee with the settings file read afresh, as each call of the live list
// reads it.
QByteArray feeNow(std::int32_t elapsedMinutes, const QByteArray &itemName, int mode = kTotalFeeMode)
{
    // Reads whichever settings file storagePaths() names at the moment of the call, so the tests
    // set up a TestStorage before calling it.
    return computeFee(IniSnapshot::read(storagePaths().settingsFilePath), elapsedMinutes, itemName, mode);
}

struct FeeCase {
    const char *name;
    Tariff tariff;  // initial period, initial fee, minimum unit, overtime price
    std::int32_t elapsedMinutes;
    const char *overtimeFee;
    const char *totalFee;
};

// Rows share names, so the minute count is printed with the name to tell them apart.
void PrintTo(const FeeCase &c, std::ostream *os) { *os << c.name << ' ' << c.elapsedMinutes; }

class FeeRuleTest : public testing::TestWithParam<FeeCase> {};

TEST_P(FeeRuleTest, GivesTheOvertimeAndTheTotalInWholeYuan)
{
    const FeeCase c = GetParam();
    EXPECT_EQ(feeText(c.tariff, c.elapsedMinutes, kOvertimeFeeMode), QByteArray(c.overtimeFee));
    EXPECT_EQ(feeText(c.tariff, c.elapsedMinutes, kTotalFeeMode), QByteArray(c.totalFee));
    // Without a mode the total is given.
    EXPECT_EQ(feeText(c.tariff, c.elapsedMinutes), QByteArray(c.totalFee));
    // Every mode but 1 gives the overtime fee.
    EXPECT_EQ(feeText(c.tariff, c.elapsedMinutes, 2), QByteArray(c.overtimeFee));
    EXPECT_EQ(feeText(c.tariff, c.elapsedMinutes, -1), QByteArray(c.overtimeFee));
}

constexpr Tariff kThirds{60, 50, 20, 25};      // unit price 25 / 3
constexpr Tariff kThirdsHigh{60, 50, 20, 70};  // unit price 70 / 3
// A unit of 0 charges whole hours only: leftover minutes are free.
constexpr Tariff kUnitZero{240, 70, 0, 20};

// Default tariff: 241 to 270 minutes is one started unit of 10 and 271 to 300 is two, which the
// whole hour at 300 also costs. 301 adds a unit to the hour, and 1681 minutes is 24 hours over
// plus one minute. Elapsed minutes of 0 or below cost only the initial fee.
INSTANTIATE_TEST_SUITE_P(
        DefaultTariff, FeeRuleTest,
        testing::Values(FeeCase{"default", kDefaultTariff, 100, "0", "70"},
                        FeeCase{"default", kDefaultTariff, 240, "0", "70"},
                        FeeCase{"default", kDefaultTariff, 241, "10", "80"},
                        FeeCase{"default", kDefaultTariff, 270, "10", "80"},
                        FeeCase{"default", kDefaultTariff, 271, "20", "90"},
                        FeeCase{"default", kDefaultTariff, 299, "20", "90"},
                        FeeCase{"default", kDefaultTariff, 300, "20", "90"},
                        FeeCase{"default", kDefaultTariff, 301, "30", "100"},
                        FeeCase{"default", kDefaultTariff, 322, "30", "100"},
                        FeeCase{"default", kDefaultTariff, 361, "50", "120"},
                        FeeCase{"default", kDefaultTariff, 1679, "480", "550"},
                        FeeCase{"default", kDefaultTariff, 1680, "480", "550"},
                        FeeCase{"default", kDefaultTariff, 1681, "490", "560"},
                        FeeCase{"default", kDefaultTariff, 0, "0", "70"},
                        FeeCase{"default", kDefaultTariff, -5000, "0", "70"}));

// Units of 20 minutes at 25 an hour cost 25 / 3 each, so 20 over is 8 and 40 over is 16, each cut
// down to whole yuan, while 60 over is the hour's 25. A unit of 90 charges a whole unit for one
// minute.
INSTANTIATE_TEST_SUITE_P(
        FractionalUnitPrices, FeeRuleTest,
        testing::Values(FeeCase{"25/3", kThirds, 80, "8", "58"},
                        FeeCase{"25/3", kThirds, 100, "16", "66"},
                        FeeCase{"25/3", kThirds, 119, "25", "75"},
                        FeeCase{"25/3", kThirds, 120, "25", "75"},
                        FeeCase{"70/3", kThirdsHigh, 100, "46", "96"},
                        FeeCase{"70/3", kThirdsHigh, 101, "70", "120"},
                        // 51 leftover minutes in units of 50 are two units:
                        // more than the hour itself costs.
                        FeeCase{"unit 50", Tariff{0, 0, 50, 60}, 51, "100", "100"},
                        FeeCase{"unit 50", Tariff{0, 0, 50, 60}, 60, "60", "60"},
                        FeeCase{"unit above an hour", Tariff{0, 0, 90, 60}, 1, "90", "90"}));

// A negative period counts its minutes below zero as time over, and negative prices and fees stay
// signed amounts. The large rows need more than 32 bits: 2 h 30 min over at the largest price is
// two and a half hours, 5368709117.5, cut to 5368709117.
INSTANTIATE_TEST_SUITE_P(
        UnusualTariffs, FeeRuleTest,
        testing::Values(FeeCase{"unit 0", kUnitZero, 250, "0", "70"},
                        FeeCase{"unit 0", kUnitZero, 300, "20", "90"},
                        FeeCase{"unit 0", kUnitZero, 1690, "480", "550"},
                        FeeCase{"all zero", Tariff{}, 1, "0", "0"},
                        FeeCase{"all zero", Tariff{}, 0, "0", "0"},
                        FeeCase{"all zero", Tariff{}, -1, "0", "0"},
                        FeeCase{"negative period", Tariff{-60, 10, 30, 20}, 0, "20", "30"},
                        FeeCase{"negative price", Tariff{0, 100, 30, -20}, 61, "-30", "70"},
                        FeeCase{"negative fee", Tariff{0, -5, 30, 20}, 0, "0", "-5"},
                        // Amounts beyond the 32-bit range never wrap around.
                        FeeCase{"large", Tariff{0, 2147483647, 60, 2147483647}, 60, "2147483647",
                                "4294967294"},
                        FeeCase{"large", Tariff{0, 0, 60, 2147483647}, 120, "4294967294",
                                "4294967294"},
                        // 2 h 30 min over at 2^30 per hour: once a total of -1610612726.
                        FeeCase{"2^30 per hour", Tariff{240, 70, 30, 1073741824}, 390, "2684354560",
                                "2684354630"},
                        FeeCase{"largest price", Tariff{240, 70, 30, 2147483647}, 390, "5368709117",
                                "5368709187"},
                        // 1491307 days, 22 hours and 7 minutes over.
                        FeeCase{"largest minutes", kDefaultTariff,
                                std::numeric_limits<std::int32_t>::max(), "715827810", "715827880"}));

// Walks every minute of two days and more for tariffs an operator might type
// and checks what the lists and the bill rely on.
TEST(FeeRuleProperties, FeesAreWholeAndAddUpAndNeverFallWhenTheUnitDividesAnHour)
{
    const Tariff tariffs[] = {kDefaultTariff, kThirds,           kThirdsHigh,
                              kUnitZero,      Tariff{1, 3, 1, 7}, Tariff{120, 50, 15, 40},
                              Tariff{0, 0, 60, 33}, Tariff{30, 10, 7, 13}};
    for (const Tariff &tariff : tariffs) {
        // A unit that does not divide the hour can make the last started units of an hour dearer
        // than the hour itself, as the unit 50 rows show. For such tariffs the rise check and the
        // hourly cap are skipped, and in this list that is only the 7-minute one.
        const bool unitDividesHour = tariff.minimumUnit == 0 || 60 % tariff.minimumUnit == 0;
        // Starts from the initial fee, which every tariff in this list charges at minute 0.
        double previousTotal = tariff.initialFee;
        for (std::int32_t minutes = 0; minutes <= 3000; ++minutes) {
            SCOPED_TRACE(testing::Message() << "tariff " << tariff.initialPeriod << '/'
                                            << tariff.initialFee << '/' << tariff.minimumUnit << '/'
                                            << tariff.overtimePrice << " minute " << minutes);
            const Fee fee = feeFor(tariff, minutes);
            // The total is a whole number held in a double, and exactly the initial fee plus the
            // overtime.
            ASSERT_EQ(fee.total, double(std::int64_t(fee.total)));
            ASSERT_EQ(fee.total, double(tariff.initialFee) + fee.overtime);
            // The texts must parse back to the same numbers, so the lists and the bill agree with
            // the rule.
            ASSERT_EQ(feeText(tariff, minutes, kOvertimeFeeMode).toLongLong(), fee.overtime);
            ASSERT_EQ(feeText(tariff, minutes).toLongLong(), std::int64_t(fee.total));
            if (minutes <= tariff.initialPeriod)
                ASSERT_EQ(fee.overtime, 0);
            else
                ASSERT_GE(fee.overtime, 0);
            // Overtime costs at most the hourly price per started hour.
            const std::int32_t overtimeMinutes = std::max(0, minutes - tariff.initialPeriod);
            if (unitDividesHour) {
                ASSERT_GE(fee.total, previousTotal);
                // (overtimeMinutes + 59) / 60 counts started hours: 61 minutes over is 2, so the
                // overtime is at most twice the hourly price.
                ASSERT_LE(fee.overtime, (overtimeMinutes + 59) / 60 * tariff.overtimePrice);
            }
            previousTotal = fee.total;
        }
    }
}

// Hand-edited files may hold any 32-bit tariff and a use may run for years:
// with no negative tariff value the fee is never negative, and when the unit
// divides an hour it never falls as the use grows longer.
TEST(FeeRuleProperties, StoredTariffsOutsideTheEditorsRangeNeverWrapAround)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const Tariff tariffs[] = {{0, 0, 60, kMax},       {240, kMax, 30, kMax}, {kMax, kMax, 1, kMax},
                              {0, 0, 1, 1073741824},  {60, 10, 0, kMax},     {0, 0, 20, 99999},
                              {0, 5, kMax, kMax},     {99999, 99999, 30, 99999}};
    // 35791394 minutes is 2147483640 seconds, just inside 32 bits, and 35791395 minutes is just
    // beyond, so the steps straddle that limit as well as the end of the range.
    const std::int32_t minuteSteps[] = {0, 1, 59, 60, 61, 1439, 1440, 1441, 100000, 35791394, 35791395,
                                  1000000000, kMax - 1, kMax};
    for (const Tariff &tariff : tariffs) {
        // The sign test keeps a negative unit out of the modulo, and a unit above 60 never divides
        // the hour.
        const bool unitDividesHour = tariff.minimumUnit == 0
                || (tariff.minimumUnit > 0 && tariff.minimumUnit <= 60 && 60 % tariff.minimumUnit == 0);
        // No tariff here is negative, so 0 is a floor that every total must reach.
        double previousTotal = 0;
        for (const std::int32_t minutes : minuteSteps) {
            SCOPED_TRACE(testing::Message() << "tariff " << tariff.initialPeriod << '/'
                                            << tariff.initialFee << '/' << tariff.minimumUnit << '/'
                                            << tariff.overtimePrice << " minute " << minutes);
            const Fee fee = feeFor(tariff, minutes);
            ASSERT_GE(fee.overtime, 0);
            ASSERT_GE(fee.total, double(tariff.initialFee));
            if (unitDividesHour) {
                ASSERT_GE(fee.total, previousTotal);
            }
            previousTotal = fee.total;
        }
    }
}

TEST(ComputeFee, ReadsTheTariffOfTheItemFromTheSettings)
{
    TestStorage storage;
    storage.copySettingsFixture();
    const QByteArray a01("A01");
    const QByteArray deluxe = gbk("包间-豪华");  // 120 / 50 / 15 / 40
    const IniSnapshot settings = IniSnapshot::read(storage.settingsPath());

    // As with the default tariff at 361 minutes, A01 costs 50 over and 120 in all.
    EXPECT_EQ(computeFee(settings, 361, a01), "120");
    EXPECT_EQ(computeFee(settings, 361, a01, kOvertimeFeeMode), "50");
    // 121 minutes: one minute over, one started unit of 15 at 40 / 4.
    EXPECT_EQ(computeFee(settings, 121, deluxe), "60");
    EXPECT_EQ(computeFee(settings, 121, deluxe, kOvertimeFeeMode), "10");
    // Section names match without regard to ASCII case, as everywhere.
    EXPECT_EQ(computeFee(settings, 361, "a01"), "120");

    // The same results through the settings file path show that the copied file is the one
    // storagePaths() names.
    EXPECT_EQ(feeNow(361, a01), "120");
    EXPECT_EQ(feeNow(121, deluxe, kOvertimeFeeMode), "10");
}

TEST(ComputeFee, AMissingItemOrSettingsFileCostsNothing)
{
    TestStorage storage;
    // No settings file has been written yet, so every count costs 0 in both modes.
    for (const int minutes : {-10, 0, 1, 5000}) {
        EXPECT_EQ(feeNow(minutes, "A01"), "0");
        EXPECT_EQ(feeNow(minutes, "A01", kOvertimeFeeMode), "0");
    }
    storage.copySettingsFixture();
    EXPECT_EQ(feeNow(5000, "nobody"), "0");
    // An empty snapshot behaves as a missing file.
    EXPECT_EQ(computeFee(IniSnapshot(), 5000, "A01"), "0");
}

TEST(ComputeFee, TakesTheLeadingNumberOfTariffTexts)
{
    TestStorage storage;
    storage.writeSettings(gbk("[R]\r\n初始时段=60分钟\r\n初始费用= 50 \r\n最小单位=abc\r\n"
                              "超时单价=２０元\r\n"));
    // Period 60, fee 50, unit 0, price 20: 2 hours 30 minutes over.
    EXPECT_EQ(feeNow(210, "R"), "90");
    EXPECT_EQ(feeNow(210, "R", kOvertimeFeeMode), "40");
    // At the end of the period only the fee of 50 is due.
    EXPECT_EQ(feeNow(60, "R"), "50");
}

TEST(ComputeFee, SeesAChangedTariffAtTheNextCall)
{
    TestStorage storage;
    storage.writeSettings(gbk("[R]\r\n初始时段=0\r\n初始费用=0\r\n最小单位=60\r\n超时单价=20\r\n"));
    // With period 0 and 60-minute units an hour costs the price: 20, then 30 once the file is
    // rewritten.
    EXPECT_EQ(feeNow(60, "R"), "20");
    storage.writeSettings(gbk("[R]\r\n初始时段=0\r\n初始费用=0\r\n最小单位=60\r\n超时单价=30\r\n"));
    EXPECT_EQ(feeNow(60, "R"), "30");
}

} // namespace
