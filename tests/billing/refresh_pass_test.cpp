/*
 * Checks computeRefreshPass, which turns item rows (name, status text, start-time text) into
 * display texts per row and item counts for one moment, using tariffs read from an INI snapshot. A
 * row whose status is exactly the in-use text gets a duration, a total fee, a hint about the next
 * fee change and an alert phase. Any other row keeps default texts and only feeds the idle and
 * in-use counts. An unreadable start time yields marker texts instead of figures, and a
 * RefreshMemo carried from one pass to the next must never change what a pass returns.
 */
#include "billing/refresh_pass.h"

#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/stored_texts.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// 2025/07/04 15:04:05.
const DateTime kNow = *dateTimeFromFields({2025, 7, 4, 15, 4, 5});

// "S1" with the tariff the item editor proposes (240 min for 70, 30-minute
// units, 20 an hour), "Cheap" with 60 min for 10, 15-minute units, 8 an hour.
IniSnapshot settings()
{
    // Each section is an item whose four keys hold the tariff figures listed in the comment above,
    // one per line with CRLF endings, passed through gbk() before parsing.
    return IniSnapshot::fromContent(
        gbk("[S1]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
            "[Cheap]\r\n初始时段=60\r\n初始费用=10\r\n最小单位=15\r\n超时单价=8\r\n"));
}

QByteArray startedSecondsAgo(int seconds)
{
    // DateTime counts in days, so seconds are divided by 86400; a negative argument gives a start
    // after kNow.
    return startTimeText(kNow - seconds / 86400.0);
}

RefreshRow runningRow(const char *name, const QByteArray &startTime)
{
    // Uses the exact in-use status text, so computeRefreshPass treats the row as running.
    return {name, storedtext::kInUse, startTime};
}

// One running row per case: the item, how many seconds before kNow it started, and the duration
// text (converted with gbk() before comparing) and fee text expected at kNow.
struct RunningCase {
    const char *label;
    const char *item;
    int elapsedSeconds;
    const char *duration;  // UTF-8
    const char *fee;
};

// Lets GoogleTest print the case label when a case fails.
void PrintTo(const RunningCase &c, std::ostream *os) { *os << c.label; }

class RunningRowTest : public testing::TestWithParam<RunningCase> {};

TEST_P(RunningRowTest, ShowsDurationAndTotalFeeOfTheSameMoment)
{
    const RunningCase c = GetParam();
    // Duration and fee come from the same elapsed seconds at kNow, so each case checks that they
    // agree: for S1, 4 h 31 min is 31 overtime minutes, two 30-minute units of 10 each on top of
    // 70, giving 90.
    const RefreshPassResult result = computeRefreshPass(
        {runningRow(c.item, startedSecondsAgo(c.elapsedSeconds))}, settings(), kNow);
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_TRUE(result.rows[0].running);
    EXPECT_EQ(result.rows[0].duration, gbk(c.duration));
    EXPECT_EQ(result.rows[0].fee, QByteArray(c.fee));
}

// Under a minute only seconds are shown, under an hour minutes and seconds, and from an hour on
// hours and minutes without seconds. S1 at 25 h 3 min: 21 overtime hours cost 420 and the 3 extra
// minutes one unit of 10, so 70 + 420 + 10 = 500. Cheap at 2 h 16 min: one overtime hour costs 8
// and 16 minutes two 15-minute units of 2, so 10 + 8 + 4 = 22. An item without a section still
// shows its duration, at fee 0.
INSTANTIATE_TEST_SUITE_P(
    ElapsedTimes, RunningRowTest,
    testing::Values(
        RunningCase{"just started", "S1", 0, "0 秒 ", "70"},
        RunningCase{"59 s", "S1", 59, "59 秒 ", "70"},
        RunningCase{"60 s", "S1", 60, "1 分0 秒 ", "70"},
        RunningCase{"last second of the initial period", "S1", 4 * 3600 + 59, "4 时 0 分", "70"},
        RunningCase{"first overtime minute", "S1", 4 * 3600 + 60, "4 时 1 分", "80"},
        RunningCase{"a second unit begins", "S1", 4 * 3600 + 31 * 60, "4 时 31 分", "90"},
        RunningCase{"25 h 3 min", "S1", 25 * 3600 + 3 * 60, "25 时 3 分", "500"},
        RunningCase{"another tariff", "Cheap", 2 * 3600 + 16 * 60, "2 时 16 分", "22"},
        RunningCase{"missing item costs nothing", "Gone", 3600, "1 时 0 分", "0"}));

// itemCount counts every row and idleCount only rows whose status is exactly the idle text.
// inUseCount counts all the rest, here the running row and the row with another status. Counts
// come back as text.
TEST(RefreshPassTest, CountsIdleAndEverythingElseAsInUse)
{
    const QList<RefreshRow> rows = {
        {"S2", storedtext::kIdle, storedtext::kNone},
        runningRow("S1", startedSecondsAgo(90)),
        {"S3", gbk("维修中"), startedSecondsAgo(90)},
    };
    const RefreshPassResult result = computeRefreshPass(rows, settings(), kNow);
    EXPECT_EQ(result.itemCount, "3");
    EXPECT_EQ(result.idleCount, "1");
    EXPECT_EQ(result.inUseCount, "2");
    ASSERT_EQ(result.rows.size(), 3);
    // Only the running row gets texts; the others keep what their cells show.
    EXPECT_EQ(result.rows[0], RefreshRowTexts{});
    EXPECT_TRUE(result.rows[1].running);
    EXPECT_EQ(result.rows[2], RefreshRowTexts{});
}

// Even with no rows the counts are the text 0, not empty.
TEST(RefreshPassTest, EmptyListCountsZeroEverywhere)
{
    const RefreshPassResult result = computeRefreshPass({}, settings(), kNow);
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_EQ(result.itemCount, "0");
    EXPECT_EQ(result.idleCount, "0");
    EXPECT_EQ(result.inUseCount, "0");
}

TEST(RefreshPassTest, StatusIsComparedByteForByte)
{
    // A trailing blank or another spelling is some other status.
    const QList<RefreshRow> rows = {
        {"S1", QByteArray(storedtext::kInUse) + ' ', startedSecondsAgo(60)},
        {"S2", QByteArray(storedtext::kIdle) + ' ', storedtext::kNone},
    };
    const RefreshPassResult result = computeRefreshPass(rows, settings(), kNow);
    // With a trailing blank the first row is not running, so it gets no figures, and the second no
    // longer counts as idle; both land in inUseCount.
    EXPECT_FALSE(result.rows[0].running);
    EXPECT_EQ(result.idleCount, "0");
    EXPECT_EQ(result.inUseCount, "2");
}

// A start 120 seconds after kNow is not treated as unreadable: the negative elapsed time is billed
// like a use just begun, at the initial fee.
TEST(RefreshPassTest, StartInTheFutureCostsTheInitialFee)
{
    const RefreshPassResult result =
        computeRefreshPass({runningRow("S1", startedSecondsAgo(-120))}, settings(), kNow);
    EXPECT_TRUE(result.rows[0].running);
    EXPECT_EQ(result.rows[0].fee, "70");
}

TEST(RefreshPassTest, UnreadableStartTimeIsShownAsSuch)
{
    // Counted from the year 100 such a use would show 188610 时 and a fee.
    for (const QByteArray &start : {QByteArray(storedtext::kNone), QByteArray(), gbk("昨天下午"),
                                    QByteArray("2025/13/40 25:00:00")}) {
        // The second row shows that one unreadable start leaves the other rows alone: Cheap at 60
        // seconds still costs its initial 10, and the unreadable row still counts as in use.
        const RefreshPassResult result = computeRefreshPass(
            {runningRow("S1", start), runningRow("Cheap", startedSecondsAgo(60))}, settings(), kNow);
        EXPECT_EQ(result.rows[0], (RefreshRowTexts{true, gbk("无法识别"), gbk("无法识别")}))
            << start.toStdString();
        EXPECT_EQ(result.rows[1].fee, "10");
        EXPECT_EQ(result.inUseCount, "2");
    }
}

// S1 at 235 minutes changes next at minute 241 of the use, six minutes after kNow, to 80, and with
// 5 minutes left the 10-minute threshold puts it in EndingSoon. Cheap at 61 minutes is one minute
// into overtime and already pays its first 15-minute unit, 12. Its next unit starts at minute 76,
// fifteen minutes after kNow, taking the fee to 14.
TEST(RefreshPassTest, RunningRowsTellTheNextFeeChangeAndTheAlertPhase)
{
    // S1's period of 240 minutes ends five minutes after kNow.
    const QList<RefreshRow> rows = {runningRow("S1", startedSecondsAgo(235 * 60)),
                                    runningRow("Cheap", startedSecondsAgo(61 * 60))};
    const RefreshPassResult result = computeRefreshPass(rows, settings(), kNow, AlertSettings{true, 10});
    EXPECT_EQ(result.rows[0].feeHint, gbk("下次加费：15:10:05 起 ￥80"));
    EXPECT_EQ(result.rows[0].alertPhase, AlertPhase::EndingSoon);
    EXPECT_EQ(result.rows[1].feeHint, gbk("下次加费：15:19:05 起 ￥14"));
    EXPECT_EQ(result.rows[1].alertPhase, AlertPhase::Overtime);
    EXPECT_EQ(result.rows[0].alertHint, gbk("还剩 5 分钟"));
    EXPECT_EQ(result.rows[1].alertHint, gbk("已超时 1 分钟"));

    // Switching alerts off clears the phase and the alert text but leaves the fee hint as it was.
    const RefreshPassResult quiet = computeRefreshPass(rows, settings(), kNow, AlertSettings{false, 10});
    EXPECT_EQ(quiet.rows[0].alertPhase, AlertPhase::None);
    EXPECT_TRUE(quiet.rows[0].alertHint.isEmpty());
    EXPECT_EQ(quiet.rows[0].feeHint, result.rows[0].feeHint);
}

// Without a readable start there is no moment to count from, so the fee hint stays empty and no
// alert phase is set.
TEST(RefreshPassTest, UnreadableStartTimeGivesNoHintAndNoAlert)
{
    const RefreshPassResult result =
        computeRefreshPass({runningRow("S1", storedtext::kNone)}, settings(), kNow);
    EXPECT_TRUE(result.rows[0].feeHint.isEmpty());
    EXPECT_EQ(result.rows[0].alertPhase, AlertPhase::None);
}

// Passes that reuse what the last one read give what a fresh pass gives,
// whatever changed in between: the clock (across minutes and the initial
// period), a start time, an item in a row, a status, the number of rows.
TEST(RefreshPassTest, MemoNeverChangesTheResults)
{
    // One pass: the rows handed to computeRefreshPass and the clock's offset from kNow in seconds.
    struct Step {
        const char *label;
        QList<RefreshRow> rows;
        int elapsedSeconds;  // added to kNow
    };
    // S1 is 30 seconds short of its 240-minute period, so the step at +90 seconds carries it past
    // the period end. Cheap is one second short of a minute, so +1 and +2 fall on either side of a
    // minute boundary. idle reuses Cheap's name with the idle status to stand for a checkout.
    const RefreshRow s1 = runningRow("S1", startedSecondsAgo(4 * 3600 - 30));
    const RefreshRow cheap = runningRow("Cheap", startedSecondsAgo(59));
    const RefreshRow idle{"Cheap", storedtext::kIdle, storedtext::kNone};
    const Step steps[] = {
        {"first pass", {s1, cheap}, 0},
        {"a second later", {s1, cheap}, 1},
        {"into the next minute", {s1, cheap}, 2},
        {"beyond the initial period", {s1, cheap}, 90},
        {"restarted", {runningRow("S1", startedSecondsAgo(10)), cheap}, 90},
        {"rows swapped", {cheap, s1}, 91},
        {"checked out", {s1, idle}, 92},
        {"started again", {s1, cheap}, 93},
        {"unreadable start", {runningRow("S1", storedtext::kNone), cheap}, 94},
        {"fewer rows", {cheap}, 95},
        {"unknown item", {runningRow("Gone", startedSecondsAgo(5)), cheap}, 96},
    };
    // One memo lives through all steps, so each pass may reuse what earlier, different passes
    // stored. The fresh pass next to it uses no memo and serves as the reference.
    RefreshMemo memo;
    for (const Step &step : steps) {
        const DateTime now = kNow + step.elapsedSeconds / 86400.0;
        const RefreshPassResult fresh = computeRefreshPass(step.rows, settings(), now);
        const RefreshPassResult reused = computeRefreshPass(step.rows, settings(), now, memo);
        EXPECT_EQ(reused.rows, fresh.rows) << step.label;
        EXPECT_EQ(reused.inUseCount, fresh.inUseCount) << step.label;
        // After each pass the memo must report that it covers the rows it was just given, even
        // after rows were removed or swapped.
        EXPECT_TRUE(memo.covers(step.rows)) << step.label;
    }
}

} // namespace
