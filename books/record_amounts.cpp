#include "books/record_amounts.h"

#include "billing/bill_texts.h"
#include "history/history_file.h"

namespace {

// realToText writes whole numbers below 1e13 in full; 15 digits still leave
// a sum of many such amounts far inside 64 bits.
constexpr qsizetype kMostMoneyDigits = 15;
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
        const bool negative = take("-");
        qsizetype digits = 0;
        std::int64_t value = 0;
        while (digits < m_rest.size() && m_rest[digits] >= '0' && m_rest[digits] <= '9') {
            if (digits == mostDigits)
                return std::nullopt;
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
    return part > -60 && part < 60;
}

// The bill splits a negative duration into parts that are all negative or 0.
bool haveOneSign(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Counted from the end: an "@" in the item name only shifts the front.
qsizetype nameFieldCount(const QList<QByteArray> &fields)
{
    return fields.size() - (HistoryRecord::FieldCount - 1);
}

// A field of a record of at least eleven fields.
const QByteArray &fieldOf(const QList<QByteArray> &fields, HistoryRecord::Field which)
{
    return fields.at(nameFieldCount(fields) - 1 + which);
}

} // namespace

std::optional<std::int64_t> parseMoneyText(QByteArrayView text)
{
    Cursor cursor(text);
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
    if (!minutes || !cursor.take(billtext::kMinutesWord) || !cursor.take(" "))
        return std::nullopt;
    const std::optional<std::int64_t> seconds = cursor.signedNumber(2);
    if (!seconds || !cursor.take(billtext::kSecondsWord) || !cursor.atEnd())
        return std::nullopt;
    if (!isBelowSixty(*minutes) || !isBelowSixty(*seconds) || !haveOneSign(*hours, *minutes, *seconds))
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

std::optional<CalendarDay> dayOfDateTimeText(const QByteArray &text)
{
    const DateTime value = textToDateTime(text);
    if (value == MinDateTime)
        return std::nullopt;
    const std::optional<CalendarFields> fields = fieldsFromDateTime(value);
    if (!fields)
        return std::nullopt;
    return CalendarDay{fields->year, fields->month, fields->day};
}

std::optional<CheckoutAmounts> readCheckoutAmounts(const QList<QByteArray> &fields)
{
    if (fields.size() < HistoryRecord::FieldCount)
        return std::nullopt;
    const std::optional<std::int64_t> used = parseDurationText(fieldOf(fields, HistoryRecord::UsedDuration));
    const std::optional<std::int64_t> overtime = parseMoneyText(fieldOf(fields, HistoryRecord::OvertimeFee));
    const std::optional<std::int64_t> total = parseMoneyText(fieldOf(fields, HistoryRecord::TotalFee));
    const std::optional<CalendarDay> endDay = endDayOfRecord(fields);
    if (!endDay || !used || !overtime || !total)
        return std::nullopt;

    CheckoutAmounts amounts;
    amounts.itemName = fields.first();
    for (qsizetype i = 1; i < nameFieldCount(fields); ++i)
        amounts.itemName += '@' + fields.at(i);
    amounts.endDay = *endDay;
    amounts.usedSeconds = *used;
    // Both below 10^15 in magnitude: the difference cannot overflow.
    amounts.initialFee = *total - *overtime;
    amounts.overtimeFee = *overtime;
    amounts.totalFee = *total;
    return amounts;
}

std::optional<qsizetype> endTimeFieldIndex(qsizetype fieldCount)
{
    // A line cut short keeps its front fields where they were; in a longer
    // one the name takes the fields beyond the last ten.
    if (fieldCount < HistoryRecord::FieldCount)
        return fieldCount > HistoryRecord::EndTime ? std::optional<qsizetype>(HistoryRecord::EndTime)
                                                   : std::nullopt;
    return fieldCount - HistoryRecord::FieldCount + HistoryRecord::EndTime;
}

std::optional<CalendarDay> endDayOfRecord(const QList<QByteArray> &fields)
{
    const std::optional<qsizetype> endTime = endTimeFieldIndex(fields.size());
    return endTime ? dayOfDateTimeText(fields.at(*endTime)) : std::nullopt;
}
