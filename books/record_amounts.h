#pragma once

#include "foundation/datetime.h"
#include "history/bill_text_reading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <optional>

// Reads the amounts of a checkout back from the texts of its history record,
// GBK bytes as stored. Only the forms that the bill writes are read; any other
// text (a foreign or damaged line) gives nullopt, never a guess.

// The calendar day of a date-time text as the start and end times are
// written ('2025/07/04 19:25:40'), read by textToDateTime's rules. With a
// business day that starts at dayStartHour:00 (1..23), a moment before that
// hour counts to the day before (businessDayOf); at 0, the calendar day.
struct CalendarDay {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    auto operator<=>(const CalendarDay &) const = default;
};
std::optional<CalendarDay> dayOfDateTimeText(const QByteArray &text, int dayStartHour = 0);

// The day a moment counts to, by the same rule.
CalendarDay dayOfMoment(const CalendarFields &moment, int dayStartHour);

// What the books take from one checkout.
struct CheckoutAmounts {
    QByteArray itemName;
    CalendarDay endDay;          // a record belongs to the (business) day it ended
    std::int64_t usedSeconds = 0;
    std::int64_t initialFee = 0;
    std::int64_t overtimeFee = 0;
    std::int64_t totalFee = 0;
};

// The amounts of a record read by readHistoryFile, or nullopt when its end
// time, used duration, overtime fee or total fee does not read. A record of
// more than eleven fields is taken as an item name holding "@": the fields
// beyond the last ten make up the name. The initial fee is the total less the
// overtime fee, which is what the fee rule charged for it; the initial-fee
// text shows the tariff as typed ('70元 元', ' 70 元') and may not read.
// The end day counts by dayStartHour as dayOfDateTimeText counts it.
std::optional<CheckoutAmounts> readCheckoutAmounts(const QList<QByteArray> &fields, int dayStartHour = 0);

// Which field of a record of fieldCount fields holds its end time, counted as
// endDayOfRecord counts them; nullopt when it has none.
std::optional<qsizetype> endTimeFieldIndex(qsizetype fieldCount);

// The day on which the record's checkout ended, when its end time reads:
// fields counted as readCheckoutAmounts counts them, or in file order in a
// record of fewer than eleven fields.
std::optional<CalendarDay> endDayOfRecord(const QList<QByteArray> &fields, int dayStartHour = 0);
