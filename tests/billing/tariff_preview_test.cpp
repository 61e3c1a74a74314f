/*
 * Exercises the tariff calculations, which take no window or storage: the preview table of fees at
 * fixed durations, the duration wording and reading a tariff from four typed texts. It also covers
 * the search for a shorter use that costs more than a longer one, and the next minute at which a
 * running use's fee changes, together with the sentence that announces it. A Tariff holds the
 * initial period in minutes, the initial fee, the minimum unit in minutes and the hourly overtime
 * price. Each parameterised case carries a name that PrintTo prints and caseName turns into the
 * test name.
 */
#include "billing/tariff_preview.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Initial period, initial fee, minimum unit, overtime price.
constexpr Tariff kHalfHours{240, 70, 30, 20};
// As the next-change cases show, a unit of 0 minutes keeps the fee at 70 from minute 241 to 299
// and raises it to 90 at 300, so only whole overtime hours are charged.
constexpr Tariff kNoUnit{240, 70, 0, 20};
// 50-minute units at 60 an hour cost 50 each, so a few leftover minutes can cost more than the
// whole hour; the cases below use this tariff as their example of a fee that falls.
constexpr Tariff kFiftyMinutes{240, 70, 50, 60};

// The preview holds the eight durations listed here. For kHalfHours, 300 minutes is one overtime
// hour, 70 + 20 = 90, and 480 minutes is four, 70 + 80 = 150.
TEST(TariffPreviewTest, ListsTheTotalOfEachDurationByTheFeeRule)
{
    const QList<PreviewRow> rows = tariffPreview(kHalfHours);
    const QList<PreviewRow> expected = {{30, 70},  {60, 70},  {120, 70}, {180, 70},
                                        {240, 70}, {300, 90}, {360, 110}, {480, 150}};
    EXPECT_EQ(rows, expected);
    // 25/3 a unit: a whole hour is charged as an hour, never as three units.
    const QList<PreviewRow> thirds = tariffPreview(Tariff{60, 50, 20, 25});
    EXPECT_EQ(thirds[1], (PreviewRow{60, 50}));
    EXPECT_EQ(thirds[2], (PreviewRow{120, 75}));
    EXPECT_EQ(thirds[7], (PreviewRow{480, 225}));
}

// Under an hour only minutes are named and whole hours only hours; otherwise both appear, and zero
// reads as 0 minutes.
TEST(TariffPreviewTest, NamesDurations)
{
    EXPECT_EQ(previewDurationText(30), gbk("30 分钟"));
    EXPECT_EQ(previewDurationText(60), gbk("1 小时"));
    EXPECT_EQ(previewDurationText(291), gbk("4 小时 51 分钟"));
    EXPECT_EQ(previewDurationText(0), gbk("0 分钟"));
}

TEST(TariffPreviewTest, ReadsTypedTextsAsTheStoreIsRead)
{
    EXPECT_EQ(tariffFromTexts({"240", "70", "30", "20"}), kHalfHours);
    // An empty text reads as 0, a minus sign is kept, full-width digits count as digits, and
    // reading stops at the first non-digit, so 9x gives 9.
    EXPECT_EQ(tariffFromTexts({"", "-5", gbk("１２"), "9x"}), (Tariff{0, -5, 12, 9}));
}

// expected is empty when no shorter use costs more than a longer one.
struct InversionCase {
    const char *name;
    Tariff tariff;
    std::optional<FeeInversion> expected;
};

void PrintTo(const InversionCase &c, std::ostream *os) { *os << c.name; }

class FeeInversionTest : public testing::TestWithParam<InversionCase> {};

TEST_P(FeeInversionTest, FindsTheFirstShorterUseThatCostsMore)
{
    EXPECT_EQ(findFeeInversion(GetParam().tariff), GetParam().expected);
}

// FeeInversion holds the shorter duration and its fee, then the longer duration and its lower fee.
// unit_7: 297 minutes is 57 overtime minutes, nine 7-minute units of 7, so 70 + 63 = 133, which is
// above the 130 for the full hour at 300. unit_90: one minute past the period already costs a
// 90-minute unit of 30, so 100 at minute 241 against 90 at 300. Moving the period one minute later
// pushes the longer use past 1440 minutes, and then no inversion is reported.
INSTANTIATE_TEST_SUITE_P(
        Tariffs, FeeInversionTest,
        testing::Values(
                InversionCase{"unit_0", kNoUnit, std::nullopt},
                InversionCase{"unit_1", {240, 70, 1, 20}, std::nullopt},
                InversionCase{"unit_15", {240, 70, 15, 20}, std::nullopt},
                InversionCase{"unit_20_thirds", {60, 50, 20, 70}, std::nullopt},
                InversionCase{"unit_30", kHalfHours, std::nullopt},
                InversionCase{"unit_60", {240, 70, 60, 20}, std::nullopt},
                // 51 leftover minutes are two units of 50 (100), a whole hour 60.
                InversionCase{"unit_50", kFiftyMinutes, FeeInversion{291, 170, 300, 130}},
                InversionCase{"unit_7", {240, 70, 7, 60}, FeeInversion{297, 133, 300, 130}},
                InversionCase{"unit_90", {240, 70, 90, 20}, FeeInversion{241, 100, 300, 90}},
                // One unit of 59 minutes never costs more than the hour.
                InversionCase{"unit_59", {240, 70, 59, 60}, std::nullopt},
                InversionCase{"unit_50_price_0", {240, 70, 50, 0}, std::nullopt},
                // The hour after 1380 + 51 minutes ends at exactly 24 hours.
                InversionCase{"falls_at_24_hours", {1380, 70, 50, 60}, FeeInversion{1431, 170, 1440, 130}},
                InversionCase{"falls_after_24_hours", {1381, 70, 50, 60}, std::nullopt}),
        caseName<InversionCase>);

// The sentence must name both sides of kFiftyMinutes' first inversion: 291 minutes for 170, and
// 300 minutes for only 130.
TEST(FeeInversionTextTest, NamesBothDurationsAndFees)
{
    const QString text = gbkToUnicode(feeInversionText(FeeInversion{291, 170, 300, 130}));
    EXPECT_TRUE(text.contains(QStringLiteral("4 小时 51 分钟 收 ￥170"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5 小时 只收 ￥130"))) << text.toStdString();
}

// expected is empty when the fee never changes again from elapsedMinutes on.
struct ChangeCase {
    const char *name;
    Tariff tariff;
    std::int32_t elapsedMinutes;
    std::optional<FeeChange> expected;
};

void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.name; }

class NextFeeChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(NextFeeChangeTest, StepsToTheFirstMinuteWithAnotherFee)
{
    const ChangeCase c = GetParam();
    const std::optional<FeeChange> change = nextFeeChange(c.tariff, c.elapsedMinutes);
    EXPECT_EQ(change, c.expected);
    // Whatever was found, the fee holds still until then.
    if (change) {
        // Every minute from the period end (or later) up to the change must bill the same total as
        // elapsedMinutes itself. This proves the reported minute is the first one with another
        // fee, not just some later one.
        for (std::int32_t m = std::max(c.elapsedMinutes, c.tariff.initialPeriod); m < change->atMinute; ++m)
            EXPECT_EQ(feeFor(c.tariff, m).total, feeFor(c.tariff, c.elapsedMinutes).total) << m;
    }
}

constexpr std::int32_t kMaxMinutes = std::numeric_limits<std::int32_t>::max();

// For kHalfHours at 271, two units cost 90 and the whole hour at 300 costs the same 20, so the
// next change is at 301, to 100. At both 1679 and 1680 the fee is 550 (23 hours plus two units, or
// 24 hours, each 480 on top of 70), so the first change is at 1681, to 560. A negative elapsed
// time behaves like 0. A zero price, elapsed minutes at the 32-bit limit and a period that never
// ends all give no change.
INSTANTIATE_TEST_SUITE_P(
        Tariffs, NextFeeChangeTest,
        testing::Values(
                ChangeCase{"started", kHalfHours, 0, FeeChange{241, 80}},
                ChangeCase{"start_in_the_future", kHalfHours, -5, FeeChange{241, 80}},
                ChangeCase{"period_end", kHalfHours, 240, FeeChange{241, 80}},
                ChangeCase{"first_unit", kHalfHours, 241, FeeChange{271, 90}},
                ChangeCase{"last_minute_of_first_unit", kHalfHours, 270, FeeChange{271, 90}},
                // 31 leftover minutes and the whole hour cost the same.
                ChangeCase{"second_unit_runs_into_the_hour", kHalfHours, 271, FeeChange{301, 100}},
                ChangeCase{"day_boundary_costs_the_same", kHalfHours, 1679, FeeChange{1681, 560}},
                ChangeCase{"after_a_day", kHalfHours, 1680, FeeChange{1681, 560}},
                ChangeCase{"unit_0_changes_by_the_hour", kNoUnit, 241, FeeChange{300, 90}},
                ChangeCase{"falls", kFiftyMinutes, 291, FeeChange{300, 130}},
                ChangeCase{"price_0_never_changes", {240, 70, 30, 0}, 0, std::nullopt},
                ChangeCase{"last_32_bit_minute", {0, 70, 30, 20}, kMaxMinutes, std::nullopt},
                ChangeCase{"endless_period", {kMaxMinutes, 70, 30, 20}, 0, std::nullopt}),
        caseName<ChangeCase>);

// 2025/07/04 at the given time.
DateTime july4(int hour, int minute, int second)
{
    // Builds a moment on the same day as the other cases; the dereference assumes the fields form
    // a valid time.
    return *dateTimeFromFields({2025, 7, 4, hour, minute, second});
}

// The arguments are the tariff, the start of the use, the current moment and the elapsed minutes,
// and the change time is counted from the start. From a start at 20:00 the change at minute 241
// falls after midnight, so the text adds the date.
TEST(NextFeeChangeTextTest, SaysWhenAndToHowMuch)
{
    // 276 minutes in at 90; 301 minutes after 14:33:09 is 19:34:09.
    EXPECT_EQ(nextFeeChangeText(kHalfHours, july4(14, 33, 9), july4(19, 9, 30), 276),
              gbk("下次加费：19:34:09 起 ￥100"));
    // A change after midnight gives its date.
    EXPECT_EQ(nextFeeChangeText(kHalfHours, july4(20, 0, 0), july4(23, 59, 30), 239),
              gbk("下次加费：2025/07/05 00:01:00 起 ￥80"));
    // At 291 minutes kFiftyMinutes falls to 130 at minute 300, and a falling fee is announced with
    // a different verb from a rising one.
    EXPECT_EQ(nextFeeChangeText(kFiftyMinutes, july4(10, 0, 0), july4(14, 51, 0), 291),
              gbk("下次降费：15:00:00 起 ￥130"));
    // With a zero overtime price nextFeeChange finds nothing, and the text says the fee will not
    // change again.
    EXPECT_EQ(nextFeeChangeText({240, 70, 30, 0}, july4(10, 0, 0), july4(15, 0, 0), 300),
              gbk("费用不再变化"));
}

} // namespace
