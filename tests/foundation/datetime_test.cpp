/*
 * Tests DateTime, a double whose whole part counts days from 1899-12-30 and whose fraction is the
 * time of day, and its conversion to and from CalendarFields over years 100..9999. Conversions
 * round to the nearest second and refuse fields or values out of range. textToDateTime reads many
 * written forms and gives MinDateTime for anything it cannot read. timeDifference counts whole
 * units, currentDateTime can be pinned while another thread reads it, and zone tests set a named
 * zone through LocalTimeZone to check offsets, elapsed seconds and later moments around daylight
 * saving changes. The FixedClock fixture releases the pinned time after each of its tests.
 */
#include "foundation/datetime.h"

#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // NaN for invalid fields, so that a wrong row can never pass.
    return dateTimeFromFields({year, month, day, hour, minute, second}).value_or(kNaN);
}

// Fraction of a day for a time of day: 13:05:09 is 47109 / 86400, about 0.5452.
double secondsOfDay(int hour, int minute, int second)
{
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

struct KnownDate {
    CalendarFields fields;
    double value;
};

// Negative values count whole days back and then add the fraction forward: -1.25 is 1899-12-29
// 06:00, not 18:00, and -2.75 is 1899-12-28 18:00. For the same reason noon of 100-01-01 sits at
// MinDateTime - 0.5. The 1600-02-29 row checks a leap day of a year divisible by 400 before the
// epoch.
TEST(CalendarConversion, MatchesKnownAutomationDates)
{
    const KnownDate cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 30, 12, 0, 0}, 0.5},
        {{1899, 12, 31, 0, 0, 0}, 1.0},
        {{1900, 1, 1, 0, 0, 0}, 2.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1899, 12, 29, 0, 0, 0}, -1.0},
        {{1899, 12, 28, 18, 0, 0}, -2.75},
        {{2025, 7, 4, 0, 0, 0}, 45842.0},
        {{2025, 7, 4, 15, 5, 9}, 45842.0 + secondsOfDay(15, 5, 9)},
        {{100, 1, 1, 0, 0, 0}, MinDateTime},
        {{100, 1, 1, 12, 0, 0}, MinDateTime - 0.5},
        {{9999, 12, 31, 23, 59, 59}, 2958465.0 + secondsOfDay(23, 59, 59)},
        {{1600, 2, 29, 0, 0, 0}, -109512.0},
    };
    for (const KnownDate &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dateTimeFromFields(c.fields), c.value);
        EXPECT_EQ(fieldsFromDateTime(c.value), c.fields);
    }
    // The last second of 9999-12-31 is compared to MaxDateTime within 1e-9 rather than exactly.
    EXPECT_NEAR(at(9999, 12, 31, 23, 59, 59), MaxDateTime, 1e-9);
}

// Walks every day from 100-01-01 to 9999-12-31 and cross-checks the day count against QDate's
// Julian days.
TEST(CalendarConversion, AgreesWithQDateOnEveryDayOfTheRange)
{
    // Julian day of the DateTime epoch, so a date's Julian day minus it is its DateTime whole
    // part.
    const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    for (QDate date(100, 1, 1); date <= QDate(9999, 12, 31); date = date.addDays(1)) {
        const qint64 day = date.toJulianDay() - epoch;
        // Varies the time of day with the day number. Adding 86400 before the second modulo keeps
        // the result non-negative: day -1 gives 86399, that is 23:59:59.
        const int second = int(day % 86400 + 86400) % 86400;
        const CalendarFields fields{date.year(), date.month(), date.day(), second / 3600, second / 60 % 60, second % 60};
        const std::optional<DateTime> value = dateTimeFromFields(fields);
        ASSERT_TRUE(value.has_value()) << date.toString(Qt::ISODate).toStdString();
        // The whole part holds the day for negative days too, however late the time.
        ASSERT_EQ(std::trunc(*value), double(day)) << date.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(fieldsFromDateTime(*value), fields) << date.toString(Qt::ISODate).toStdString();
    }
}

// Each row breaks one rule: year below 100 or above 9999, month 0 or 13, day 0, April 31, February
// 29 in 2023 and in 1900 (a century not divisible by 400), hour 24, minute 60, second 60, or a
// negative hour.
TEST(CalendarConversion, RejectsFieldsOutOfRange)
{
    const CalendarFields cases[] = {
        {99, 12, 31, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0},
        {2025, 0, 1, 0, 0, 0},
        {2025, 13, 1, 0, 0, 0},
        {2025, 7, 0, 0, 0, 0},
        {2025, 4, 31, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0},
        {2025, 7, 4, 24, 0, 0},
        {2025, 7, 4, 0, 60, 0},
        {2025, 7, 4, 0, 0, 60},
        {2025, 7, 4, -1, 0, 0},
    };
    for (const CalendarFields &f : cases) {
        SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":"
                                        << f.minute << ":" << f.second);
        EXPECT_FALSE(dateTimeFromFields(f).has_value());
    }
    // The leap days of 2024 and of 2000 (divisible by 400) are accepted.
    EXPECT_TRUE(dateTimeFromFields({2024, 2, 29, 0, 0, 0}).has_value());
    EXPECT_TRUE(dateTimeFromFields({2000, 2, 29, 0, 0, 0}).has_value());
}

TEST(CalendarConversion, RoundsToNearestSecondAndRejectsOutOfRange)
{
    // 9.6 seconds rounds up to 10; 9.4 seconds rounds down to 9.
    EXPECT_EQ(fieldsFromDateTime(45842.0 + 9.6 / 86400), (CalendarFields{2025, 7, 4, 0, 0, 10}));
    EXPECT_EQ(fieldsFromDateTime(45842.0 + 9.4 / 86400), (CalendarFields{2025, 7, 4, 0, 0, 9}));
    // 0.9999999 of a day is about 0.009 s before midnight, so it rounds into the next day.
    EXPECT_EQ(fieldsFromDateTime(45842.9999999), (CalendarFields{2025, 7, 5, 0, 0, 0}));
    // Day -1 with fraction 0.9999999 rounds up to a whole day and lands on the epoch day at
    // midnight.
    EXPECT_EQ(fieldsFromDateTime(-1.9999999), (CalendarFields{1899, 12, 30, 0, 0, 0}));
    // Between -1 and 0 the day is the epoch day itself, the time counted forward.
    EXPECT_EQ(fieldsFromDateTime(-0.25), (CalendarFields{1899, 12, 30, 6, 0, 0}));

    // NaN, both infinities, the day before MinDateTime, the day after 9999-12-31, a value that
    // rounds past the last second, and huge magnitudes all give no fields.
    for (double value : {kNaN, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         MinDateTime - 1, 2958466.0, 2958465.9999999, 1e300, -1e300}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(fieldsFromDateTime(value).has_value());
    }
}

struct ParseCase {
    const char *name;
    QByteArray text;
    DateTime expected;
};

class TextToDateTimeTest : public testing::TestWithParam<ParseCase> {};

// Failure is not signalled apart: unreadable text yields MinDateTime, the same value the valid
// text "0100/01/01" gives.
TEST_P(TextToDateTimeTest, ReadsOrFailsToMinDateTime)
{
    EXPECT_EQ(textToDateTime(GetParam().text), GetParam().expected);
}

const DateTime kJuly4 = 45842.0;
const DateTime kJuly4At130509 = kJuly4 + secondsOfDay(13, 5, 9);

// Separators may be slash, dash, dot, colon or none, and the date may use unit words or full-width
// characters. The year takes exactly four digits, so "12345/01/01" reads as 1234-05-01 01:00. The
// read fails on blanks at either end, doubled separators, a third seconds digit, or any byte after
// the seconds except text after the seconds word.
INSTANTIATE_TEST_SUITE_P(Table, TextToDateTimeTest, testing::Values(
    ParseCase{"stored form", "2025/07/04 13:05:09", kJuly4At130509},
    ParseCase{"dashes, short fields", "2025-7-4", kJuly4},
    ParseCase{"words", gbk("2025年7月4日13时5分9秒"), kJuly4At130509},
    ParseCase{"anything after seconds word", gbk("2025年7月4日13时5分9秒以后x"), kJuly4At130509},
    ParseCase{"seconds word after date", gbk("2025年7月4日秒"), kJuly4},
    ParseCase{"full-width", gbk("２０２５／０７／０４　１３：０５：０９"), kJuly4At130509},
    ParseCase{"dots", "2025.07.04", kJuly4},
    ParseCase{"colons", "2025:07:04:13:05:09", kJuly4At130509},
    ParseCase{"no separators", "20250704130509", kJuly4At130509},
    ParseCase{"slash after day", "2025/07/04/13", kJuly4 + secondsOfDay(13, 0, 0)},
    ParseCase{"hours and minutes only", "2025/07/04 13:05", kJuly4 + secondsOfDay(13, 5, 0)},
    ParseCase{"year takes four digits", "12345/01/01", at(1234, 5, 1, 1, 0, 0)},
    ParseCase{"leap day", "2024/02/29 23:59:59", at(2024, 2, 29, 23, 59, 59)},
    ParseCase{"first valid", "0100/01/01", MinDateTime},
    ParseCase{"last valid", "9999/12/31 23:59:59", at(9999, 12, 31, 23, 59, 59)},
    ParseCase{"not a leap year", "2025/02/29 10:00:00", MinDateTime},
    ParseCase{"century not leap", "2023/02/29 00:00:00", MinDateTime},
    ParseCase{"month 13", "2025/13/01", MinDateTime},
    ParseCase{"hour 24", "2025/07/04 24:00:00", MinDateTime},
    ParseCase{"minute 60", "2025/07/04 23:60:00", MinDateTime},
    ParseCase{"second 60", "2025/07/04 23:59:60", MinDateTime},
    ParseCase{"two-digit year", "99/07/04", MinDateTime},
    ParseCase{"no day", "2025/07", MinDateTime},
    ParseCase{"empty", "", MinDateTime},
    ParseCase{"none text", gbk("无"), MinDateTime},
    ParseCase{"trailing blank", "2025/07/04 13:05:09 ", MinDateTime},
    ParseCase{"leading blank", " 2025/07/04 13:05:09", MinDateTime},
    ParseCase{"two separators", "2025//07/04", MinDateTime},
    ParseCase{"two blanks", "2025/07/04  13:05", MinDateTime},
    ParseCase{"blank before hour only", "2025/07 04", MinDateTime},
    ParseCase{"third second digit", "2025/07/04 13:05:099", MinDateTime},
    ParseCase{"other byte at end", "2025/07/04 13:05:09Z", MinDateTime},
    ParseCase{"lone lead byte at end", "2025/07/04 13:05:09\xc3", MinDateTime},
    ParseCase{"zero byte", QByteArray("2025/07/04\0", 11), MinDateTime}),
    caseName<ParseCase>);

// Gives t1 minus t2 in whole units, truncated: 59 s is 0 minutes, and 3909 s is 65 minutes. When
// t1 is before t2 the count comes one unit nearer zero than the exact span, so -60 s reads as -59
// s and 0 minutes. The year row spans 2025, which has 365 days.
TEST(TimeDifference, CountsWholeElapsedUnits)
{
    const DateTime noon = at(2025, 7, 4, 12, 0, 0);
    struct Case {
        const char *name;
        DateTime t1;
        DateTime t2;
        double seconds;
        double minutes;
    };
    const Case cases[] = {
        {"equal", noon, noon, 0, 0},
        {"59 seconds", at(2025, 7, 4, 12, 0, 59), noon, 59, 0},
        {"60 seconds", at(2025, 7, 4, 12, 1, 0), noon, 60, 1},
        {"example", kJuly4At130509, noon, 3909, 65},
        {"earlier t1 comes one unit nearer zero", noon, at(2025, 7, 4, 12, 1, 0), -59, 0},
        {"across midnight", at(2025, 7, 5, 0, 0, 1), at(2025, 7, 4, 23, 59, 59), 2, 0},
        {"across a year", at(2026, 1, 1, 0, 0, 0), at(2025, 1, 1, 0, 0, 0), 365 * 86400.0, 365 * 1440.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timeDifference(c.t1, c.t2, TimeUnit::Seconds), c.seconds);
        EXPECT_EQ(timeDifference(c.t1, c.t2, TimeUnit::Minutes), c.minutes);
    }
}

// Checks that the double representation loses no second across many starts and spans.
TEST(TimeDifference, IsExactForWholeSecondsOverManyStarts)
{
    // Starts spread over the years the program runs in, spans up to a month.
    for (int start = 0; start < 2000; ++start) {
        // Years run 2000..2049, and days stay at 28 or below, so each combination is a valid date.
        const int year = 2000 + start % 50;
        const DateTime t2 = at(year, 1 + start % 12, 1 + start % 28, start % 24, start * 7 % 60, start * 13 % 60);
        // Spans run from zero to 31 days less one second, covering each side of a minute, an hour
        // and a day.
        for (int span : {0, 1, 59, 60, 61, 3599, 3600, 86399, 86400, 2678400 - 1}) {
            // Adding span / 86400 is inexact, so the result is rounded through fields to a
            // whole-second value before comparing.
            const DateTime t1 = t2 + span / 86400.0;
            const std::optional<CalendarFields> fields = fieldsFromDateTime(t1);
            ASSERT_TRUE(fields.has_value());
            const DateTime wholeSecond = *dateTimeFromFields(*fields);
            ASSERT_EQ(timeDifference(wholeSecond, t2, TimeUnit::Seconds), span) << start;
            // Integer division, so 3599 s expects 59 minutes.
            ASSERT_EQ(timeDifference(wholeSecond, t2, TimeUnit::Minutes), span / 60) << start;
        }
    }
}

// TearDown releases the pinned time so it cannot reach later tests.
class FixedClock : public testing::Test {
protected:
    void TearDown() override { setFixedCurrentDateTime(std::nullopt); }
};

TEST_F(FixedClock, ReturnsFixedValueUntilReleased)
{
    // A pinned value is returned exactly, MinDateTime included, so that value does not mean "not
    // pinned".
    setFixedCurrentDateTime(kJuly4At130509);
    EXPECT_EQ(currentDateTime(), kJuly4At130509);
    setFixedCurrentDateTime(MinDateTime);
    EXPECT_EQ(currentDateTime(), MinDateTime);

    // Once released, the real clock is read; the round trip below shows it holds whole seconds.
    setFixedCurrentDateTime(std::nullopt);
    const QDateTime before = QDateTime::currentDateTime();
    const DateTime now = currentDateTime();
    const QDateTime after = QDateTime::currentDateTime();
    const std::optional<CalendarFields> fields = fieldsFromDateTime(now);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(dateTimeFromFields(*fields), now) << "holds whole seconds";
    const QDateTime read(QDate(fields->year, fields->month, fields->day),
                         QTime(fields->hour, fields->minute, fields->second));
    // before drops its milliseconds, since the value read keeps only whole seconds.
    EXPECT_GE(read, before.addMSecs(-before.time().msec()));
    EXPECT_LE(read, after);
}

// The writer pins, re-pins and releases while a reader polls. Every value read must be one of the
// two pinned values or a real time, and real times lie past kJuly4 + 1.
TEST_F(FixedClock, IsSafeWhileAnotherThreadReads)
{
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const DateTime now = currentDateTime();
            if (now != kJuly4 && now != kJuly4At130509 && now < kJuly4 + 1)
                ++unexpected;
        }
    });
    for (int i = 0; i < 20000; ++i)
        setFixedCurrentDateTime(i % 3 == 2 ? std::nullopt : std::optional<DateTime>(i % 2 ? kJuly4 : kJuly4At130509));
    stop = true;
    // Joins before reading the counter so the reader's last increments are counted.
    reader.join();
    EXPECT_EQ(unexpected.load(), 0);
}

// The rules of a zone with daylight saving time: Europe/Berlin changes from
// 02:00 CET (+1 h) to 03:00 CEST (+2 h) on 2026-03-29 and from 03:00 CEST
// back to 02:00 CET on 2026-10-25.
struct OffsetCase {
    const char *name;
    const char *zone;
    DateTime local;
    // Seconds east of UTC: 3600 for CET, 7200 for CEST, 28800 for Shanghai.
    std::int32_t offset;
};

// Local times skipped in the spring gap take the offset in force before it (3600). Times in the
// repeated autumn hour take the first occurrence (7200).
TEST(ZoneRules, PlaceEachLocalTimeAtOneOffset)
{
    const OffsetCase cases[] = {
        {"winter", "Europe/Berlin", at(2026, 1, 15, 12), 3600},
        {"summer", "Europe/Berlin", at(2026, 7, 1, 12), 7200},
        {"last second before the spring gap", "Europe/Berlin", at(2026, 3, 29, 1, 59, 59), 3600},
        {"skipped: first second of the gap", "Europe/Berlin", at(2026, 3, 29, 2), 3600},
        {"skipped: last second of the gap", "Europe/Berlin", at(2026, 3, 29, 2, 59, 59), 3600},
        {"first second after the gap", "Europe/Berlin", at(2026, 3, 29, 3), 7200},
        {"last second before the repeated hour", "Europe/Berlin", at(2026, 10, 25, 1, 59, 59), 7200},
        {"repeated hour's first second: first occurrence", "Europe/Berlin", at(2026, 10, 25, 2), 7200},
        {"repeated hour's last second: first occurrence", "Europe/Berlin", at(2026, 10, 25, 2, 59, 59), 7200},
        {"first second after the repeated hour", "Europe/Berlin", at(2026, 10, 25, 3), 3600},
        {"no daylight saving time", "Asia/Shanghai", at(2026, 7, 1, 12), 28800},
        {"no daylight saving time in March either", "Asia/Shanghai", at(2026, 3, 29, 2, 30), 28800},
    };
    for (const OffsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh zone object per row, so each row's zone name governs that row's calls.
        const LocalTimeZone zone(c.zone);
        EXPECT_EQ(utcOffsetOfLocal(c.local), c.offset);
        // A ZonedDateTime built from the local time alone must choose the same offset.
        EXPECT_EQ(ZonedDateTime(c.local), ZonedDateTime(c.local, c.offset));
    }
}

// elapsedSeconds counts real seconds from its first argument to its second, using each moment's
// offset.
TEST(ZoneRules, GiveTheElapsedSecondsBetweenTheMoments)
{
    const LocalTimeZone zone("Europe/Berlin");
    // 01:30 CET to 03:30 CEST: one real hour over two on the wall clock.
    EXPECT_EQ(elapsedSeconds(at(2026, 3, 29, 1, 30), at(2026, 3, 29, 3, 30)), 3600);
    // 02:40 CEST to the second 02:50, in CET.
    EXPECT_EQ(elapsedSeconds(at(2026, 10, 25, 2, 40), ZonedDateTime(at(2026, 10, 25, 2, 50), 3600)), 4200);
    // The 4200 above runs from 00:40 UTC to 01:50 UTC, 70 minutes. Here 02:50 of the first pass
    // (00:50 UTC) comes before 02:10 of the second pass (01:10 UTC).
    EXPECT_TRUE(isEarlier(at(2026, 10, 25, 2, 50), ZonedDateTime(at(2026, 10, 25, 2, 10), 3600)));
    EXPECT_FALSE(isEarlier(at(2026, 10, 25, 2, 10), at(2026, 10, 25, 2, 10)));
    // Equal offsets: the wall-clock difference, as timeDifference gives it.
    EXPECT_EQ(elapsedSeconds(at(2026, 7, 1, 12), at(2026, 7, 1, 11, 59)),
              timeDifference(at(2026, 7, 1, 11, 59), at(2026, 7, 1, 12), TimeUnit::Seconds));
}

// zonedDateTimeAfter adds real seconds and reports the local time and offset in force at that
// moment.
TEST(ZoneRules, GiveTheLocalTimeOfALaterMoment)
{
    const LocalTimeZone zone("Europe/Berlin");
    // 01:30 CET is 00:30 UTC; an hour later is 01:30 UTC, which is 03:30 CEST.
    EXPECT_EQ(zonedDateTimeAfter(ZonedDateTime(at(2026, 3, 29, 1, 30), 3600), 3600),
              ZonedDateTime(at(2026, 3, 29, 3, 30), 7200));
    // 02:30 CEST is 00:30 UTC; an hour later is 01:30 UTC, which is 02:30 again but in CET.
    EXPECT_EQ(zonedDateTimeAfter(ZonedDateTime(at(2026, 10, 25, 2, 30), 7200), 3600),
              ZonedDateTime(at(2026, 10, 25, 2, 30), 3600));
    const DateTime summer = at(2026, 7, 1, 12);
    // With no change in between, 61 minutes is 61/1440 of a day on the local clock.
    EXPECT_EQ(zonedDateTimeAfter(summer, 61 * 60).local, summer + 61 / 1440.0);
}

TEST_F(FixedClock, KeepsAGivenOffsetAndReadsTheRealOne)
{
    const LocalTimeZone zone("Europe/Berlin");
    // The second pass through 02:10 on 2026-10-25, with offset 3600; the zone rules alone would
    // give 7200, and the pinned offset must be kept.
    const ZonedDateTime secondPass(at(2026, 10, 25, 2, 10), 3600);
    setFixedCurrentZonedDateTime(secondPass);
    EXPECT_EQ(currentZonedDateTime(), secondPass);
    EXPECT_EQ(currentDateTime(), secondPass.local);
    // Pinning only the local part lets the zone rules pick the offset, the first occurrence.
    setFixedCurrentDateTime(secondPass.local);
    EXPECT_EQ(currentZonedDateTime(), ZonedDateTime(secondPass.local, 7200));

    setFixedCurrentZonedDateTime(std::nullopt);
    const ZonedDateTime now = currentZonedDateTime();
    // Once released, the offset comes from the real clock as Qt reports it.
    EXPECT_EQ(now.utcOffset, QDateTime::currentDateTime().offsetFromUtc());
}

} // namespace
