/*
 * Computes the number by which the history list orders each column. recordSortKey picks a reader
 * by field, and the readers share leadingNumber, which takes the number at the front of a GBK text
 * and reports how many bytes it read. Times become their DateTime value, durations their seconds
 * and money its amount; a reader that finds no number gives nullopt, and such texts are then
 * ordered as text.
 */
#include "books/record_sort_keys.h"

#include "history/bill_texts.h"
#include "books/record_amounts.h"
#include "foundation/datetime.h"

namespace {

// An optional "-", digits and an optional fraction at the front of the text;
// the length read goes to used.
std::optional<double> leadingNumber(const QByteArray &text, qsizetype &used)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        ++i;
    if (i == digitsFrom)
        return std::nullopt;
    bool ok = false;
    const double value = text.left(i).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    used = i;
    return value;
}

std::optional<double> leadingNumber(const QByteArray &text)
{
    qsizetype used = 0;
    return leadingNumber(text, used);
}

// "<hours><word><minutes> 分", hours possibly fractional, in seconds.
std::optional<double> hoursAndMinutes(const QByteArray &text, QByteArrayView hoursWord)
{
    qsizetype used = 0;
    const std::optional<double> hours = leadingNumber(text, used);
    // Example: the text '1.5', the hours word, then '30 分' gives 1.5 × 3600 + 30 × 60 = 7200;
    // whatever follows the minutes' number is ignored.
    if (!hours || !QByteArrayView(text).sliced(used).startsWith(hoursWord))
        return std::nullopt;
    const std::optional<double> minutes = leadingNumber(text.mid(used + hoursWord.size()));
    if (!minutes)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60;
}

std::optional<double> dateTimeKey(const QByteArray &text)
{
    const DateTime value = textToDateTime(text);
    // The MinDateTime result of textToDateTime is taken as a text that does not read.
    return value == MinDateTime ? std::nullopt : std::optional<double>(value);
}

std::optional<double> usedDurationKey(const QByteArray &text)
{
    // The bill's own duration form is tried first; a text with only hours and minutes falls back
    // to the lenient reading.
    if (const std::optional<std::int64_t> seconds = parseDurationText(text))
        return double(*seconds);
    return hoursAndMinutes(text, billtext::kHoursWord);
}

std::optional<double> moneyKey(const QByteArray &text)
{
    const QByteArrayView sign(billtext::kYuanSign);
    // The yuan sign is dropped only at the front, so '￥100 元' and '30 元' both read by their
    // leading number.
    return leadingNumber(text.startsWith(sign) ? text.mid(sign.size()) : text);
}

} // namespace

std::optional<double> recordSortKey(HistoryRecord::Field field, const QByteArray &text)
{
    switch (field) {
    case HistoryRecord::StartTime:
    case HistoryRecord::EndTime:
        return dateTimeKey(text);
    case HistoryRecord::UsedDuration:
        return usedDurationKey(text);
    case HistoryRecord::InitialPeriod:
        return hoursAndMinutes(text, billtext::kPeriodHoursWord);
    case HistoryRecord::OvertimeDuration:
        return text == billtext::kNoOvertime ? std::optional<double>(0)
                                             : hoursAndMinutes(text, billtext::kHoursWord);
    // The minimum unit is read as minutes and compared in seconds, like the other durations.
    case HistoryRecord::MinimumUnit:
        if (const std::optional<double> minutes = leadingNumber(text))
            return *minutes * 60;
        return std::nullopt;
    case HistoryRecord::OvertimePrice:
    case HistoryRecord::InitialFee:
    case HistoryRecord::OvertimeFee:
    case HistoryRecord::TotalFee:
        return moneyKey(text);
    case HistoryRecord::ItemName:
    // Item names, and the FieldCount past-the-end value, have no number and sort as text.
    case HistoryRecord::FieldCount:
        break;
    }
    return std::nullopt;
}
