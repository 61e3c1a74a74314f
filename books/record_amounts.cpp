#include "books/record_amounts.h"

#include "history/history_file.h"
#include "ledger/shift_report.h"

namespace {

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

CalendarDay dayOfMoment(const CalendarFields &moment, int dayStartHour)
{
    if (dayStartHour == 0)
        return CalendarDay{moment.year, moment.month, moment.day};
    // The wall-clock time as written, without a zone: a moment in a
    // daylight-saving gap still has its day.
    const QDateTime wallClock(QDate(moment.year, moment.month, moment.day),
                              QTime(moment.hour, moment.minute, moment.second), Qt::UTC);
    const QDate day = businessDayOf(wallClock, dayStartHour);
    return CalendarDay{day.year(), day.month(), day.day()};
}

std::optional<CalendarDay> dayOfDateTimeText(const QByteArray &text, int dayStartHour)
{
    const DateTime value = textToDateTime(text);
    if (value == MinDateTime)
        return std::nullopt;
    const std::optional<CalendarFields> fields = fieldsFromDateTime(value);
    if (!fields)
        return std::nullopt;
    return dayOfMoment(*fields, dayStartHour);
}

std::optional<CheckoutAmounts> readCheckoutAmounts(const QList<QByteArray> &fields, int dayStartHour)
{
    if (fields.size() < HistoryRecord::FieldCount)
        return std::nullopt;
    const std::optional<std::int64_t> used = parseDurationText(fieldOf(fields, HistoryRecord::UsedDuration));
    const std::optional<std::int64_t> overtime = parseMoneyText(fieldOf(fields, HistoryRecord::OvertimeFee));
    const std::optional<std::int64_t> total = parseMoneyText(fieldOf(fields, HistoryRecord::TotalFee));
    const std::optional<CalendarDay> endDay = endDayOfRecord(fields, dayStartHour);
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

std::optional<CalendarDay> endDayOfRecord(const QList<QByteArray> &fields, int dayStartHour)
{
    const std::optional<qsizetype> endTime = endTimeFieldIndex(fields.size());
    return endTime ? dayOfDateTimeText(fields.at(*endTime), dayStartHour) : std::nullopt;
}
