/*
 * Reads the bill's GBK texts back into whole numbers. A Cursor consumes a view from the front,
 * matching fixed words from billtext and reading signed digit runs of bounded length. Each parse
 * function chains these reads and must consume the whole text, so any mismatch or leftover byte
 * gives nullopt. Durations are also checked for minute and second ranges and for one common sign
 * before being folded into seconds.
 */
#include "history/bill_text_reading.h"

#include "history/bill_texts.h"

namespace {

// realToText writes whole numbers below 1e13 in full; 15 digits still leave
// a sum of many such amounts far inside 64 bits.
constexpr qsizetype kMostMoneyDigits = 15;
// Thirteen digits keep hours times 3600 below about 3.6e16, far inside 64 bits.
constexpr qsizetype kMostHourDigits = 13;

// Reads text from the front of a view, consuming what it reads.
class Cursor {
public:
    explicit Cursor(QByteArrayView text) : m_rest(text) {}

    bool atEnd() const { return m_rest.isEmpty(); }

    bool take(QByteArrayView word)
    {
        if (!m_rest.startsWith(word))
            return false;
        m_rest = m_rest.sliced(word.size());
        return true;
    }

    // An optional "-" and 1 to mostDigits ASCII digits.
    std::optional<std::int64_t> signedNumber(qsizetype mostDigits)
    {
        // The "-" is consumed even when no digit follows; a lone "-" still gives nullopt, and
        // every caller then drops the cursor.
        const bool negative = take("-");
        qsizetype digits = 0;
        std::int64_t value = 0;
        while (digits < m_rest.size() && m_rest[digits] >= '0' && m_rest[digits] <= '9') {
            // A longer run is refused rather than cut short. With mostDigits 2, "123" fails at the
            // third digit instead of reading 12 and leaving "3" for the next word.
            if (digits == mostDigits)
                return std::nullopt;
            // The digit bound keeps value from overflowing: 15 nines stay below 2^63.
            value = value * 10 + (m_rest[digits] - '0');
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        m_rest = m_rest.sliced(digits);
        return negative ? -value : value;
    }

private:
    QByteArrayView m_rest;
};

bool isBelowSixty(std::int64_t part)
{
    // Accepts -59 through 59, because parts of a negative duration carry their own sign.
    return part > -60 && part < 60;
}

// The bill splits a negative duration into parts that are all negative or 0.
bool haveOneSign(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

} // namespace

std::optional<std::int64_t> parseMoneyText(QByteArrayView text)
{
    Cursor cursor(text);
    // The "￥" is optional, so its result is ignored; only the total fee carries it.
    cursor.take(billtext::kYuanSign);
    const std::optional<std::int64_t> yuan = cursor.signedNumber(kMostMoneyDigits);
    if (!yuan || !cursor.take(billtext::kYuanSuffix) || !cursor.atEnd())
        return std::nullopt;
    return yuan;
}

std::optional<std::int64_t> parseDurationText(QByteArrayView text)
{
    Cursor cursor(text);
    const std::optional<std::int64_t> hours = cursor.signedNumber(kMostHourDigits);
    if (!hours || !cursor.take(billtext::kHoursWord))
        return std::nullopt;
    const std::optional<std::int64_t> minutes = cursor.signedNumber(2);
    // kMinutesWord carries no trailing space, so the space before the seconds is taken separately.
    if (!minutes || !cursor.take(billtext::kMinutesWord) || !cursor.take(" "))
        return std::nullopt;
    const std::optional<std::int64_t> seconds = cursor.signedNumber(2);
    if (!seconds || !cursor.take(billtext::kSecondsWord) || !cursor.atEnd())
        return std::nullopt;
    if (!isBelowSixty(*minutes) || !isBelowSixty(*seconds) || !haveOneSign(*hours, *minutes, *seconds))
        return std::nullopt;
    // '0 时 -1 分 -30 秒' gives 0 - 60 - 30 = -90.
    return *hours * 3600 + *minutes * 60 + *seconds;
}

namespace {

// A whole number of 1 to 13 digits, then the unit and nothing else.
std::optional<std::int64_t> numberBefore(QByteArrayView text, QByteArrayView unit)
{
    Cursor cursor(text);
    const std::optional<std::int64_t> number = cursor.signedNumber(kMostHourDigits);
    // Negative numbers are refused here, unlike in durations.
    if (!number || *number < 0 || !cursor.take(unit) || !cursor.atEnd())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<std::int64_t> parsePeriodText(QByteArrayView text)
{
    const std::optional<std::int64_t> hours = numberBefore(text, billtext::kPeriodSuffix);
    return hours ? std::optional<std::int64_t>(*hours * 3600) : std::nullopt;
}

std::optional<std::int64_t> parseOvertimeText(QByteArrayView text)
{
    // The no-overtime word is matched whole before any number is read.
    if (text == QByteArrayView(billtext::kNoOvertime))
        return 0;
    Cursor cursor(text);
    const std::optional<std::int64_t> hours = cursor.signedNumber(kMostHourDigits);
    if (!hours || *hours < 0 || !cursor.take(billtext::kHoursWord))
        return std::nullopt;
    const std::optional<std::int64_t> minutes = cursor.signedNumber(2);
    if (!minutes || *minutes < 0 || *minutes >= 60 || !cursor.take(billtext::kMinutesWord) || !cursor.atEnd())
        return std::nullopt;
    return *hours * 3600 + *minutes * 60;
}

std::optional<std::int64_t> parseMinimumUnitText(QByteArrayView text)
{
    const std::optional<std::int64_t> minutes = numberBefore(text, billtext::kMinuteUnitSuffix);
    return minutes ? std::optional<std::int64_t>(*minutes * 60) : std::nullopt;
}

std::optional<std::int64_t> parseHourlyPriceText(QByteArrayView text)
{
    // The price is returned in yuan as read, without any scaling.
    return numberBefore(text, billtext::kHourlyPriceSuffix);
}
