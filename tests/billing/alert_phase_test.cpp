/*
 * Tests the alert rules of a running use. alertPhaseFor picks None, EndingSoon or Overtime from
 * the seconds elapsed, the period in minutes and the settings, and alertMinutesFor and
 * alertHintText turn a phase into the minute count and the GBK hint a tinted row shows.
 * AlertAnnouncer is given, each pass, the full list of current uses, keyed by item and start time.
 * It returns a notice only for a phase it has not yet warned of for that use. A use missing from a
 * pass is forgotten, so it is warned of again if it comes back.
 */
#include "billing/alert_phase.h"
#include "foundation/codepage.h"

#include "tests/foundation/case_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Alerts on, with a lead of 10 minutes: for a 240-minute period, EndingSoon opens at 230 * 60
// seconds.
constexpr AlertSettings kTenMinutes{true, 10};
// kMax32 minutes is about 1.3e11 seconds, far beyond 32 bits, so the rows using it check that the
// phase boundaries still come out right.
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct PhaseCase {
    const char *name;
    std::int64_t elapsedSeconds;
    std::int32_t periodMinutes;
    AlertSettings settings;
    AlertPhase expected;
};

// Gives gtest the case name to print on failure instead of a byte dump of the struct.
void PrintTo(const PhaseCase &c, std::ostream *os) { *os << c.name; }

class AlertPhaseTest : public testing::TestWithParam<PhaseCase> {};

TEST_P(AlertPhaseTest, FollowsTheEndOfTheInitialPeriod)
{
    const PhaseCase c = GetParam();
    EXPECT_EQ(alertPhaseFor(c.elapsedSeconds, c.periodMinutes, c.settings), c.expected);
}

// The period's last second, 240 * 60, still counts as EndingSoon, and overtime starts one second
// later. A start in the future gives None, as do disabled settings and, at the last second, a lead
// of 0. A lead longer than the period warns from the start, and a period of 0 or below is overtime
// at once.
INSTANTIATE_TEST_SUITE_P(
        Phases, AlertPhaseTest,
        testing::Values(
                PhaseCase{"started", 0, 240, kTenMinutes, AlertPhase::None},
                PhaseCase{"start_in_the_future", -600, 240, kTenMinutes, AlertPhase::None},
                PhaseCase{"a_second_before_the_lead", 230 * 60 - 1, 240, kTenMinutes, AlertPhase::None},
                PhaseCase{"lead_begins", 230 * 60, 240, kTenMinutes, AlertPhase::EndingSoon},
                PhaseCase{"last_second_of_the_period", 240 * 60, 240, kTenMinutes, AlertPhase::EndingSoon},
                PhaseCase{"overtime_begins", 240 * 60 + 1, 240, kTenMinutes, AlertPhase::Overtime},
                PhaseCase{"days_over", 5 * 86400, 240, kTenMinutes, AlertPhase::Overtime},
                PhaseCase{"disabled", 240 * 60 + 1, 240, AlertSettings{false, 10}, AlertPhase::None},
                PhaseCase{"disabled_before_the_end", 235 * 60, 240, AlertSettings{false, 10}, AlertPhase::None},
                PhaseCase{"lead_0", 240 * 60, 240, AlertSettings{true, 0}, AlertPhase::None},
                PhaseCase{"lead_longer_than_the_period", 0, 5, kTenMinutes, AlertPhase::EndingSoon},
                PhaseCase{"no_period", 1, 0, kTenMinutes, AlertPhase::Overtime},
                PhaseCase{"negative_period", 0, -10, kTenMinutes, AlertPhase::Overtime},
                PhaseCase{"largest_period_and_lead", 0, kMax32, AlertSettings{true, kMax32},
                          AlertPhase::EndingSoon},
                PhaseCase{"largest_period", 0, kMax32, kTenMinutes, AlertPhase::None}),
        caseName<PhaseCase>);

struct MinutesCase {
    const char *name;
    std::int64_t elapsedSeconds;
    std::int32_t periodMinutes;
    AlertPhase phase;
    std::int64_t minutes;
    const char *hint;
};

void PrintTo(const MinutesCase &c, std::ostream *os) { *os << c.name; }

class AlertMinutesTest : public testing::TestWithParam<MinutesCase> {};

// The minutes a tinted row's hint tells: a minute begun counts whole, so the
// hint never reads 0 while there is a warning.
TEST_P(AlertMinutesTest, CountsTheMinutesBegun)
{
    const MinutesCase c = GetParam();
    // For a 240-minute period, 230 * 60 + 1 seconds leaves 599 seconds and reads 10, the last
    // second leaves 0 and reads 1, and 241 * 60 + 1 is 61 seconds over and reads 2; the largest
    // period needs a 64-bit count.
    EXPECT_EQ(alertMinutesFor(c.elapsedSeconds, c.periodMinutes, c.phase), c.minutes);
    // The hint is compared as GBK bytes, so the UTF-8 literal is converted first; phase None gives
    // an empty hint.
    EXPECT_EQ(alertHintText(c.phase, c.minutes), gbkFromUtf8(c.hint));
}

INSTANTIATE_TEST_SUITE_P(
        Minutes, AlertMinutesTest,
        testing::Values(
                MinutesCase{"lead_begins", 230 * 60, 240, AlertPhase::EndingSoon, 10, "还剩 10 分钟"},
                MinutesCase{"a_second_into_the_lead", 230 * 60 + 1, 240, AlertPhase::EndingSoon, 10, "还剩 10 分钟"},
                MinutesCase{"a_minute_left", 239 * 60, 240, AlertPhase::EndingSoon, 1, "还剩 1 分钟"},
                MinutesCase{"last_second_of_the_period", 240 * 60, 240, AlertPhase::EndingSoon, 1, "还剩 1 分钟"},
                MinutesCase{"overtime_begins", 240 * 60 + 1, 240, AlertPhase::Overtime, 1, "已超时 1 分钟"},
                MinutesCase{"a_minute_over", 241 * 60, 240, AlertPhase::Overtime, 1, "已超时 1 分钟"},
                MinutesCase{"into_the_second_minute", 241 * 60 + 1, 240, AlertPhase::Overtime, 2, "已超时 2 分钟"},
                MinutesCase{"days_over", 5 * 86400, 240, AlertPhase::Overtime, 5 * 1440 - 240, "已超时 6960 分钟"},
                MinutesCase{"largest_period", 0, kMax32, AlertPhase::EndingSoon, kMax32, "还剩 2147483647 分钟"},
                MinutesCase{"no_warning", 240 * 60 + 1, 240, AlertPhase::None, 0, ""}),
        caseName<MinutesCase>);

// One observed use: the item, its start time text and the phase it is in now.
AlertObservation use(const char *item, const char *start, AlertPhase phase)
{
    return {item, start, phase};
}

TEST(AlertAnnouncerTest, WarnsOncePerPhaseOfEachUse)
{
    AlertAnnouncer announcer;
    const auto soon = AlertPhase::EndingSoon;
    const auto over = AlertPhase::Overtime;
    EXPECT_TRUE(announcer.observe({use("A", "t1", AlertPhase::None)}).isEmpty());
    // The first pass in EndingSoon gives a notice; the same phase in the next pass gives none.
    EXPECT_EQ(announcer.observe({use("A", "t1", soon)}), QList<AlertNotice>({{"A", soon}}));
    EXPECT_TRUE(announcer.observe({use("A", "t1", soon)}).isEmpty());
    // Another item in the same pass warns for itself; A's overtime is new.
    EXPECT_EQ(announcer.observe({use("A", "t1", over), use("B", "t9", soon)}),
              QList<AlertNotice>({{"A", over}, {"B", soon}}));
    EXPECT_TRUE(announcer.observe({use("A", "t1", over), use("B", "t9", soon)}).isEmpty());
    // A tariff made longer brings A back before its end: already warned.
    EXPECT_TRUE(announcer.observe({use("A", "t1", soon), use("B", "t9", soon)}).isEmpty());
    // The phase of each use as last observed; a use not observed has none.
    EXPECT_EQ(announcer.phaseOf("A", "t1"), soon);
    EXPECT_EQ(announcer.phaseOf("A", "t2"), AlertPhase::None);
    // B's overtime is new; A is absent from this pass, so it is forgotten and reads None.
    EXPECT_TRUE(announcer.observe({use("B", "t9", over)}).size() == 1);
    EXPECT_EQ(announcer.phaseOf("A", "t1"), AlertPhase::None);
    EXPECT_EQ(announcer.phaseOf("B", "t9"), over);
}

TEST(AlertAnnouncerTest, AUseThatEndedIsForgotten)
{
    AlertAnnouncer announcer;
    const auto over = AlertPhase::Overtime;
    EXPECT_EQ(announcer.observe({use("A", "t1", over)}).size(), 1);
    // Checked out: no pass reports it.
    EXPECT_TRUE(announcer.observe({}).isEmpty());
    // After a pass without it, A is a new use again, and its overtime is warned of once more.
    EXPECT_EQ(announcer.observe({use("A", "t1", over)}).size(), 1);
    // Started again: another start time is another use.
    EXPECT_EQ(announcer.observe({use("A", "t2", over)}).size(), 1);
}

TEST(AlertAnnouncerTest, ASkippedPhaseIsNotWarnedOfLate)
{
    // The program started with the item already in overtime.
    AlertAnnouncer announcer;
    // Only the phase the use is in is announced; EndingSoon, passed before the first pass, gives
    // no notice of its own.
    EXPECT_EQ(announcer.observe({use("A", "t1", AlertPhase::Overtime)}),
              QList<AlertNotice>({{"A", AlertPhase::Overtime}}));
}

} // namespace
