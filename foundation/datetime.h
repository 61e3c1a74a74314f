#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <optional>

// A date-time is a real: days since 1899-12-30 00:00:00 local time, the
// fraction being the time of day (0.5 = 12:00:00). The program only ever holds
// whole seconds.
using DateTime = double;

// 0100-01-01 00:00:00: the smallest date-time and the result of every failed
// conversion of a text.
inline constexpr DateTime MinDateTime = -657434.0;
// 9999-12-31 23:59:59.
inline constexpr DateTime MaxDateTime = 2958465.999988426;

struct CalendarFields {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    bool operator==(const CalendarFields &) const = default;
};

// The date-time of valid calendar fields; nullopt when a field is out of range
// (year 100..9999, a day that the month has, hour 0..23, minute and second 0..59).
std::optional<DateTime> dateTimeFromFields(const CalendarFields &fields);
// The calendar fields of a date-time, rounded to the nearest second; nullopt
// for a NaN or a value whose date lies outside 0100-01-01..9999-12-31. Before
// 1899-12-30 the fraction still counts forward from midnight, away from
// zero: -1.25 is 1899-12-29 06:00:00.
std::optional<CalendarFields> fieldsFromDateTime(DateTime value);

// A local date-time with its offset from UTC in seconds (east positive):
// together they name one moment, even in the hour that the clock shows twice
// when daylight saving time ends.
struct ZonedDateTime {
    ZonedDateTime() = default;
    // The local date-time at the offset that utcOffsetOfLocal gives it.
    // Implicit on purpose: a local date-time alone denotes just that moment.
    ZonedDateTime(DateTime localDateTime);  // NOLINT(google-explicit-constructor)
    ZonedDateTime(DateTime localDateTime, std::int32_t offsetSeconds)
        : local(localDateTime), utcOffset(offsetSeconds) {}
    DateTime local = 0;
    std::int32_t utcOffset = 0;
    bool operator==(const ZonedDateTime &) const = default;
};

// The offset from UTC at which the local time zone's rules (TZ, or the
// system's zone) place a local date-time. A time the clock shows twice is its
// first occurrence (the offset before the change); a time the clock skips
// takes the offset before the gap, so it denotes the moment the gap's length
// later (02:30 on a night the clock jumps from 02:00 to 03:00 is 03:30).
// 0 for a value that fieldsFromDateTime cannot read.
std::int32_t utcOffsetOfLocal(DateTime local);

// The elapsed seconds from one moment to another, as a whole number in a
// real: timeDifference(to.local, from.local, Seconds) plus the change of the
// offset in between. Where both offsets are equal (always, in a zone without
// daylight saving time) it is exactly that wall-clock difference.
double elapsedSeconds(const ZonedDateTime &from, const ZonedDateTime &to);

// The moment `seconds` after `from`, with the local date-time and offset
// the zone's rules give that moment. At an unchanged offset the local part
// is from.local + seconds / 86400.0.
ZonedDateTime zonedDateTimeAfter(const ZonedDateTime &from, std::int64_t seconds);

// True when `a` is an earlier moment than `b` (whole-second date-times).
bool isEarlier(const ZonedDateTime &a, const ZonedDateTime &b);

// The local date and time now, without the part below one second, with the
// offset in force now. Tests may fix the clock with setFixedCurrentDateTime
// or setFixedCurrentZonedDateTime; safe to call from any thread.
ZonedDateTime currentZonedDateTime();
// currentZonedDateTime().local.
DateTime currentDateTime();
// The moment a zoned date-time names, in local time: for what keeps its
// times as moments (the ledger).
QDateTime momentOf(const ZonedDateTime &value);
// momentOf(currentZonedDateTime()), following the clock tests set.
QDateTime currentMoment();
// Makes currentDateTime() return the given value, at the offset the zone's
// rules give it, until called again; nullopt returns to the real clock. Safe
// while other threads read the clock.
void setFixedCurrentDateTime(std::optional<DateTime> value);
// The same with an explicit offset: the second occurrence of a repeated hour.
void setFixedCurrentZonedDateTime(std::optional<ZonedDateTime> value);

// Reads 'yyyy/MM/dd hh:mm:ss' and its relatives (separators / - . : or
// 年 月 日 时 分 秒, full-width digits folded, hour, minute and second
// optional). Anything that does not parse, or lies out of range, gives
// MinDateTime.
DateTime textToDateTime(const QByteArray &s);

enum class TimeUnit { Seconds, Minutes };
// (t1 - t2) in whole units as a real: realToInt(span * units per day + 5.787037037037037e-6).
// Exact for whole-second date-times with t1 >= t2; a negative exact whole
// number of units comes out one unit nearer to zero.
double timeDifference(DateTime t1, DateTime t2, TimeUnit unit);
