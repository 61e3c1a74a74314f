#include "foundation/datetime.h"

#include "foundation/numbers.h"
#include "foundation/texts.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The day that holds a second counted from 1970-01-01, rounded down.
constexpr std::int64_t dayOfSecond(std::int64_t seconds)
{
    return (seconds >= 0 ? seconds : seconds - (kSecondsPerDay - 1)) / kSecondsPerDay;
}

// Days from 1970-01-01 to a proleptic Gregorian date, and back (the
// well-known era-based algorithm; exact for every year of the range).
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, CalendarFields &fields)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    fields.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    fields.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    fields.year = int(yearOfEra + era * 400 + (fields.month <= 2));
}

constexpr std::int64_t kEpochDay = daysFromCivil(1899, 12, 30);

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool fieldsInRange(const CalendarFields &f)
{
    return f.year >= 100 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1
           && f.day <= daysInMonth(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0
           && f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

// The fixed clock, if any; without an offset, the zone's rules give it one
// when the clock is read. Behind a lock, so readers on the refresh thread
// never see half of an update.
struct FixedClock {
    std::mutex lock;
    std::optional<DateTime> local;
    std::optional<std::int32_t> utcOffset;
};

FixedClock &fixedClock()
{
    static FixedClock clock;
    return clock;
}

ZonedDateTime systemNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const DateTime local =
        dateTimeFromFields({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()})
            .value_or(MinDateTime);
    return ZonedDateTime(local, now.offsetFromUtc());
}

// Seconds from 1970-01-01 00:00:00 to the date-time on a clock that never
// changes its offset; nullopt where fieldsFromDateTime has no fields.
std::optional<std::int64_t> wallClockSeconds(DateTime value)
{
    const std::optional<CalendarFields> f = fieldsFromDateTime(value);
    if (!f)
        return std::nullopt;
    return daysFromCivil(f->year, f->month, f->day) * kSecondsPerDay + f->hour * 3600 + f->minute * 60
           + f->second;
}

// The inverse of wallClockSeconds: exact, where a sum of day fractions could
// be one unit in the last place away from the value the fields give.
DateTime dateTimeOfWallClockSeconds(std::int64_t seconds)
{
    const std::int64_t days = dayOfSecond(seconds);
    const std::int64_t ofDay = seconds - days * kSecondsPerDay;
    CalendarFields fields;
    civilFromDays(days, fields);
    fields.hour = int(ofDay / 3600);
    fields.minute = int(ofDay / 60 % 60);
    fields.second = int(ofDay % 60);
    return dateTimeFromFields(fields).value_or(MinDateTime);
}

// The offset from UTC in force at a moment, as the system's zone rules give
// it.
std::int32_t systemUtcOffsetAt(std::int64_t instant)
{
    return QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc();
}

// The offsets of whole UTC days that lie a day away from any change of
// offset, so the live list does not ask the system for each of thousands of
// start times (each question costs microseconds). Per thread, so the refresh
// thread and the windows never wait for each other; emptied when TZ changes.
class UtcOffsetCache {
public:
    std::int32_t offsetAt(std::int64_t instant)
    {
        forgetOtherZone();
        const std::int64_t day = dayOfSecond(instant);
        Entry &entry = m_entries[std::size_t(day) % m_entries.size()];
        if (entry.filled && entry.day == day)
            return entry.offset;
        // Equal offsets a day before and a day after the day: no change in
        // between (no zone changes its offset twice within three days).
        const std::int32_t before = systemUtcOffsetAt((day - 1) * kSecondsPerDay);
        const std::int32_t after = systemUtcOffsetAt((day + 2) * kSecondsPerDay);
        if (before != after)
            return systemUtcOffsetAt(instant);
        entry = Entry{true, day, before};
        return before;
    }

private:
    struct Entry {
        bool filled = false;
        std::int64_t day = 0;
        std::int32_t offset = 0;
    };

    void forgetOtherZone()
    {
        const char *zone = std::getenv("TZ");
        const bool hasZone = zone != nullptr;
        if (hasZone == m_hasZone && (!hasZone || m_zone == zone))
            return;
        m_hasZone = hasZone;
        m_zone = hasZone ? zone : "";
        m_entries.fill(Entry{});
    }

    bool m_hasZone = false;
    std::string m_zone;
    std::array<Entry, 64> m_entries{};
};

std::int32_t utcOffsetAt(std::int64_t instant)
{
    thread_local UtcOffsetCache cache;
    return cache.offsetAt(instant);
}

// A span in days as whole units: the small addend absorbs the rounding error
// of the subtraction, so a span of whole units never truncates to one unit
// less.
double wholeUnits(double units)
{
    return realToInt(units + 5.787037037037037e-6);
}

// The reader of date-time texts: one pass from left to right over the folded
// text, each field an optional run of digits followed by at most one
// separator.
class DateTimeReader {
public:
    explicit DateTimeReader(QByteArray text) : m_text(std::move(text)) {}

    int number(int maxDigits)
    {
        int value = 0;
        for (int n = 0; n < maxDigits && m_pos < m_text.size() && isDigit(m_text[m_pos]); ++n, ++m_pos)
            value = value * 10 + (m_text[m_pos] - '0');
        return value;
    }

    // Steps over one of the single-byte separators or the GBK word.
    void separator(const char *bytes, const char *word)
    {
        if (m_pos >= m_text.size())
            return;
        if (std::string_view(bytes).find(m_text[m_pos]) != std::string_view::npos)
            ++m_pos;
        else if (at(word))
            m_pos += qstrlen(word);
    }

    bool atEnd() const { return m_pos == m_text.size(); }
    bool at(const char *word) const { return QByteArrayView(m_text).sliced(m_pos).startsWith(word); }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    QByteArray m_text;
    qsizetype m_pos = 0;
};

// The GBK words of written-out dates: 年 月 日 时 分 秒.
constexpr char kYearWord[] = "\xc4\xea";
constexpr char kMonthWord[] = "\xd4\xc2";
constexpr char kDayWord[] = "\xc8\xd5";
constexpr char kHourWord[] = "\xca\xb1";
constexpr char kMinuteWord[] = "\xb7\xd6";
constexpr char kSecondWord[] = "\xc3\xeb";
constexpr char kSeparators[] = "/-.:";
constexpr char kDaySeparators[] = " /-.:";

} // namespace

std::optional<DateTime> dateTimeFromFields(const CalendarFields &fields)
{
    if (!fieldsInRange(fields))
        return std::nullopt;
    const std::int64_t day = daysFromCivil(fields.year, fields.month, fields.day) - kEpochDay;
    const double timeOfDay = double(fields.hour * 3600 + fields.minute * 60 + fields.second) / kSecondsPerDay;
    // Before the epoch the fraction still runs forward through the day, so it
    // moves the value away from zero: -1.25 is 1899-12-29 06:00.
    return day >= 0 ? double(day) + timeOfDay : double(day) - timeOfDay;
}

std::optional<CalendarFields> fieldsFromDateTime(DateTime value)
{
    // Rejects NaN and values whose day number could not be a valid year
    // before any arithmetic on them.
    if (!(value > MinDateTime - 1 && value < MaxDateTime + 1))
        return std::nullopt;
    const double dayPart = std::trunc(value);
    std::int64_t day = std::int64_t(dayPart);
    std::int64_t seconds = std::llround(std::fabs(value - dayPart) * kSecondsPerDay);
    if (seconds == kSecondsPerDay) {
        ++day;
        seconds = 0;
    }
    CalendarFields fields;
    civilFromDays(day + kEpochDay, fields);
    fields.hour = int(seconds / 3600);
    fields.minute = int(seconds / 60 % 60);
    fields.second = int(seconds % 60);
    if (fields.year < 100 || fields.year > 9999)
        return std::nullopt;
    return fields;
}

ZonedDateTime::ZonedDateTime(DateTime localDateTime)
    : local(localDateTime), utcOffset(utcOffsetOfLocal(localDateTime))
{
}

std::int32_t utcOffsetOfLocal(DateTime local)
{
    const std::optional<std::int64_t> wall = wallClockSeconds(local);
    if (!wall)
        return 0;
    // A day either side of the wall-clock time read as UTC lies beyond any
    // change of offset that could make this time ambiguous or skipped.
    const std::int32_t before = utcOffsetAt(*wall - kSecondsPerDay);
    const std::int32_t after = utcOffsetAt(*wall + kSecondsPerDay);
    if (before == after)
        return before;
    const auto denotes = [&](std::int32_t offset) { return utcOffsetAt(*wall - offset) == offset; };
    // Read at the larger offset, a time shown twice is the earlier moment.
    const std::int32_t larger = std::max(before, after);
    const std::int32_t smaller = std::min(before, after);
    if (denotes(larger))
        return larger;
    if (denotes(smaller))
        return smaller;
    // Skipped by the clock: counted on at the offset before the gap.
    return before;
}

double elapsedSeconds(const ZonedDateTime &from, const ZonedDateTime &to)
{
    // Equal offsets add an exact zero: the result is the wall-clock
    // difference bit for bit, as timeDifference gives it.
    return wholeUnits((to.local - from.local) * 86400.0 + double(from.utcOffset - to.utcOffset));
}

ZonedDateTime zonedDateTimeAfter(const ZonedDateTime &from, std::int64_t seconds)
{
    const std::optional<std::int64_t> wall = wallClockSeconds(from.local);
    const std::int32_t offset = wall ? utcOffsetAt(*wall - from.utcOffset + seconds) : from.utcOffset;
    // At an unchanged offset, the sum the wall clock alone would give, as
    // before there were zone rules; across a change, the exact fields.
    if (offset == from.utcOffset)
        return ZonedDateTime(from.local + double(seconds) / 86400.0, offset);
    return ZonedDateTime(dateTimeOfWallClockSeconds(*wall + seconds + (offset - from.utcOffset)), offset);
}

bool isEarlier(const ZonedDateTime &a, const ZonedDateTime &b)
{
    // Rounded to whole seconds first: the difference of two day fractions
    // carries a rounding error that an offset's change must not tip over.
    return std::llround((b.local - a.local) * 86400.0) + (a.utcOffset - b.utcOffset) > 0;
}

ZonedDateTime currentZonedDateTime()
{
    FixedClock &fixed = fixedClock();
    std::optional<DateTime> local;
    std::optional<std::int32_t> offset;
    {
        const std::lock_guard guard(fixed.lock);
        local = fixed.local;
        offset = fixed.utcOffset;
    }
    if (!local)
        return systemNow();
    return offset ? ZonedDateTime(*local, *offset) : ZonedDateTime(*local);
}

DateTime currentDateTime()
{
    FixedClock &fixed = fixedClock();
    {
        const std::lock_guard guard(fixed.lock);
        if (fixed.local)
            return *fixed.local;
    }
    return systemNow().local;
}

QDateTime momentOf(const ZonedDateTime &value)
{
    // The offset says which moment the local date-time is, also in the hour
    // the clock shows twice.
    const std::int64_t seconds = wallClockSeconds(value.local).value_or(0) - value.utcOffset;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

QDateTime currentMoment()
{
    return momentOf(currentZonedDateTime());
}

void setFixedCurrentDateTime(std::optional<DateTime> value)
{
    FixedClock &fixed = fixedClock();
    const std::lock_guard guard(fixed.lock);
    fixed.local = value;
    fixed.utcOffset.reset();
}

void setFixedCurrentZonedDateTime(std::optional<ZonedDateTime> value)
{
    FixedClock &fixed = fixedClock();
    const std::lock_guard guard(fixed.lock);
    fixed.local = value ? std::optional<DateTime>(value->local) : std::nullopt;
    fixed.utcOffset = value ? std::optional<std::int32_t>(value->utcOffset) : std::nullopt;
}

DateTime textToDateTime(const QByteArray &s)
{
    DateTimeReader reader(foldFullWidth(s));
    if (reader.atEnd())
        return MinDateTime;
    CalendarFields fields;
    fields.year = reader.number(4);
    reader.separator(kSeparators, kYearWord);
    fields.month = reader.number(2);
    reader.separator(kSeparators, kMonthWord);
    fields.day = reader.number(2);
    reader.separator(kDaySeparators, kDayWord);
    fields.hour = reader.number(2);
    reader.separator(kSeparators, kHourWord);
    fields.minute = reader.number(2);
    reader.separator(kSeparators, kMinuteWord);
    fields.second = reader.number(2);
    if (!reader.atEnd() && !reader.at(kSecondWord))
        return MinDateTime;
    return dateTimeFromFields(fields).value_or(MinDateTime);
}

double timeDifference(DateTime t1, DateTime t2, TimeUnit unit)
{
    const double unitsPerDay = unit == TimeUnit::Seconds ? 86400.0 : 1440.0;
    return wholeUnits((t1 - t2) * unitsPerDay);
}
