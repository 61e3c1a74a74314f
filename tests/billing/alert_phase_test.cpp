#include "billing/alert_phase.h"

#include "tests/foundation/case_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr AlertSettings kTenMinutes{true, 10};
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct PhaseCase {
    const char *name;
    std::int64_t elapsedSeconds;
    std::int32_t periodMinutes;
    AlertSettings settings;
    AlertPhase expected;
};

void PrintTo(const PhaseCase &c, std::ostream *os) { *os << c.name; }

class AlertPhaseTest : public testing::TestWithParam<PhaseCase> {};

TEST_P(AlertPhaseTest, FollowsTheEndOfTheInitialPeriod)
{
    const PhaseCase c = GetParam();
    EXPECT_EQ(alertPhaseFor(c.elapsedSeconds, c.periodMinutes, c.settings), c.expected);
}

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
    EXPECT_EQ(announcer.observe({use("A", "t1", over)}).size(), 1);
    // Started again: another start time is another use.
    EXPECT_EQ(announcer.observe({use("A", "t2", over)}).size(), 1);
}

TEST(AlertAnnouncerTest, ASkippedPhaseIsNotWarnedOfLate)
{
    // The program started with the item already in overtime.
    AlertAnnouncer announcer;
    EXPECT_EQ(announcer.observe({use("A", "t1", AlertPhase::Overtime)}),
              QList<AlertNotice>({{"A", AlertPhase::Overtime}}));
}

} // namespace
