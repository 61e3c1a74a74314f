// Bills and the live list on the nights a zone with daylight saving time
// changes its clock: Europe/Berlin goes from 02:00 CET to 03:00 CEST on
// 2026-03-29 and from 03:00 CEST back to 02:00 CET on 2026-10-25. The time
// billed is the real time between the two moments.

#include "billing/bill.h"
#include "billing/refresh_pass.h"

#include "foundation/datetime.h"
#include "foundation/stored_texts.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// UTC offsets in seconds for Berlin: one hour in CET, two in CEST.
constexpr std::int32_t kWinterTime = 3600;
constexpr std::int32_t kSummerTime = 7200;

// 60 minutes for 10 yuan, then 30-minute units at 20 yuan an hour.
StoredBillTexts hourTariff(const char *startTime)
{
    return StoredBillTexts{startTime, "60", "10", "30", "20"};
}

struct ClockChangeCase {
    const char *name;
    const char *zone;
    const char *start;
    const char *end;
    std::optional<std::int32_t> endOffset;  // as the clock reads it; none: by the zone's rules
    const char *usedDuration;
    const char *totalFee;
    bool endsBeforeStart;
};

void PrintTo(const ClockChangeCase &c, std::ostream *os) { *os << c.name; }

// With an offset, the end's wall-clock text is pinned to it, which the autumn rows need to tell
// the two passes of the repeated hour apart.
ZonedDateTime endOf(const ClockChangeCase &c)
{
    const DateTime end = textToDateTime(c.end);
    return c.endOffset ? ZonedDateTime(end, *c.endOffset) : ZonedDateTime(end);
}

class ClockChangeBillTest : public testing::TestWithParam<ClockChangeCase> {};

TEST_P(ClockChangeBillTest, BillsTheRealTimeBetweenStartAndEnd)
{
    const ClockChangeCase c = GetParam();
    // Held for the whole test: the start text and an end with no offset are read in the zone it
    // names.
    const LocalTimeZone zone(c.zone);
    const StoredBillTexts stored = hourTariff(c.start);
    const HistoryRecord bill = computeBill("A01", stored, endOf(c));
    // The end field shows the wall-clock text only, without its offset.
    EXPECT_EQ(bill.fields[HistoryRecord::EndTime], c.end);
    // Used time and fee come from the real seconds between the two moments, not from the
    // difference of the wall-clock readings.
    EXPECT_EQ(bill.fields[HistoryRecord::UsedDuration], gbk(c.usedDuration));
    EXPECT_EQ(bill.fields[HistoryRecord::TotalFee], gbk(c.totalFee));
    // Only the rows whose end is truly before the start report it; a wall clock that merely reads
    // earlier across the autumn change does not.
    EXPECT_EQ(endsBeforeStart(stored, endOf(c)), c.endsBeforeStart);
}

// A start in the spring gap moves forward by the hour, so 02:30 is read as 03:30 CEST. A start in
// the repeated autumn hour is read as its first pass, in summer time, so 02:40 to 02:50 winter
// time is 70 minutes. The tariff charges 10 for the first hour and 10 per started half hour after
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockChangeBillTest,
    testing::Values(
        ClockChangeCase{"spring night 01:30 to 03:30 is one hour", "Europe/Berlin", "2026/03/29 01:30:00",
                        "2026/03/29 03:30:00", kSummerTime, "1 时 0 分 0 秒", "￥10 元", false},
        ClockChangeCase{"spring night, end by the zone's rules", "Europe/Berlin", "2026/03/29 01:30:00",
                        "2026/03/29 03:30:00", std::nullopt, "1 时 0 分 0 秒", "￥10 元", false},
        ClockChangeCase{"last second before the gap to its end", "Europe/Berlin", "2026/03/29 01:59:59",
                        "2026/03/29 03:00:00", kSummerTime, "0 时 0 分 1 秒", "￥10 元", false},
        ClockChangeCase{"skipped start moves forward by the gap", "Europe/Berlin", "2026/03/29 02:30:00",
                        "2026/03/29 04:00:00", kSummerTime, "0 时 30 分 0 秒", "￥10 元", false},
        ClockChangeCase{"skipped first second is the gap's end", "Europe/Berlin", "2026/03/29 02:00:00",
                        "2026/03/29 03:00:00", kSummerTime, "0 时 0 分 0 秒", "￥10 元", false},
        ClockChangeCase{"autumn night 02:40 summer to 02:50 winter time", "Europe/Berlin",
                        "2026/10/25 02:40:00", "2026/10/25 02:50:00", kWinterTime, "1 时 10 分 0 秒",
                        "￥20 元", false},
        ClockChangeCase{"autumn night within the first pass of the hour", "Europe/Berlin",
                        "2026/10/25 02:40:00", "2026/10/25 02:50:00", kSummerTime, "0 时 10 分 0 秒",
                        "￥10 元", false},
        ClockChangeCase{"repeated hour's first second to its second pass", "Europe/Berlin",
                        "2026/10/25 02:00:00", "2026/10/25 02:00:00", kWinterTime, "1 时 0 分 0 秒",
                        "￥10 元", false},
        ClockChangeCase{"repeated hour's last second to the hour after", "Europe/Berlin",
                        "2026/10/25 02:59:59", "2026/10/25 03:00:00", kWinterTime, "1 时 0 分 1 秒",
                        "￥10 元", false},
        ClockChangeCase{"first second after the repeated hour", "Europe/Berlin", "2026/10/25 03:00:00",
                        "2026/10/25 03:00:01", kWinterTime, "0 时 0 分 1 秒", "￥10 元", false},
        // The wall clock reads earlier at the end, yet the end is 20 real
        // minutes later: no clock set back.
        ClockChangeCase{"end earlier on the wall clock only", "Europe/Berlin", "2026/10/25 02:50:00",
                        "2026/10/25 02:10:00", kWinterTime, "0 时 20 分 0 秒", "￥10 元", false},
        ClockChangeCase{"a clock set back stays one", "Europe/Berlin", "2026/10/25 04:00:00",
                        "2026/10/25 03:00:00", kWinterTime, "0 时 -59 分 -59 秒", "￥10 元", true},
        ClockChangeCase{"no daylight saving time: spring night as the wall clock", "Asia/Shanghai",
                        "2026/03/29 01:30:00", "2026/03/29 03:30:00", std::nullopt, "2 时 0 分 0 秒",
                        "￥30 元", false},
        ClockChangeCase{"no daylight saving time: autumn night as the wall clock", "Asia/Shanghai",
                        "2026/10/25 02:40:00", "2026/10/25 02:50:00", std::nullopt, "0 时 10 分 0 秒",
                        "￥10 元", false},
        ClockChangeCase{"no daylight saving time: a clock set back", "Asia/Shanghai", "2026/10/25 02:50:00",
                        "2026/10/25 02:10:00", std::nullopt, "0 时 -39 分 -59 秒", "￥10 元", true}));

// The live list takes durations and the time of the next fee from the same real-time difference,
// and shows that time on the local wall clock.
TEST(ClockChangeRefreshPass, ShowsTheRealTimeAndTheLocalTimeOfTheNextFee)
{
    const LocalTimeZone zone("Europe/Berlin");
    // The section holds only the tariff; the start comes from each row passed in.
    const IniSnapshot settings = IniSnapshot::fromContent(
        gbk("[A01]\r\n初始时段=60\r\n初始费用=10\r\n最小单位=30\r\n超时单价=20\r\n"));
    // One row of the live list: the item, marked in use, and its start text.
    const QList<RefreshRow> spring = {{"A01", storedtext::kInUse, "2026/03/29 01:30:00"}};
    // 50 real minutes; the fee rises after 61 minutes, at 02:31 CET, which
    // the clock shows as 03:31.
    RefreshPassResult result =
        computeRefreshPass(spring, settings, ZonedDateTime(*dateTimeFromFields({2026, 3, 29, 3, 20, 0}), kSummerTime));
    // 03:20 CEST and 01:30 CET are 50 minutes apart, still within the 60-minute period, so the fee
    // is the initial 10.
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].duration, gbk("50 分0 秒 "));
    EXPECT_EQ(result.rows[0].fee, "10");
    EXPECT_EQ(result.rows[0].feeHint, gbk("下次加费：03:31:00 起 ￥20"));

    const QList<RefreshRow> autumn = {{"A01", storedtext::kInUse, "2026/10/25 02:40:00"}};
    // 70 real minutes; the next unit begins after 91, at 03:11 CET.
    result = computeRefreshPass(autumn, settings,
                                ZonedDateTime(*dateTimeFromFields({2026, 10, 25, 2, 50, 0}), kWinterTime));
    // 02:40 CEST to 02:50 CET is 70 minutes: 10 over is one started unit, so the fee is 20.
    ASSERT_EQ(result.rows.size(), 1);
    // From an hour on the duration shows hours and minutes and drops the seconds it showed under
    // an hour.
    EXPECT_EQ(result.rows[0].duration, gbk("1 时 10 分"));
    EXPECT_EQ(result.rows[0].fee, "20");
    EXPECT_EQ(result.rows[0].feeHint, gbk("下次加费：03:11:00 起 ￥30"));
}

} // namespace
