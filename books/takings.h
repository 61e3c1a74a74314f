#pragma once

#include "books/record_amounts.h"
#include "history/history_file.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>

// The venue's takings added up from the history records: totals of a period
// and the same totals by day, by month and by item. Amounts are whole yuan
// and durations seconds, added in 64-bit integers; a record whose amounts
// would carry any total out of the 64-bit range is not added (and counts as
// left out), so a total is always exact.

struct Takings {
    std::int64_t checkouts = 0;
    std::int64_t revenue = 0;       // the sum of the total fees
    std::int64_t initialFees = 0;
    std::int64_t overtimeFees = 0;
    std::int64_t usedSeconds = 0;
    bool operator==(const Takings &) const = default;
};

struct DayTakings {
    CalendarDay day;
    Takings takings;
    bool operator==(const DayTakings &) const = default;
};

// One month of a year, day 0.
struct MonthTakings {
    CalendarDay month;
    Takings takings;
    bool operator==(const MonthTakings &) const = default;
};

struct ItemTakings {
    QByteArray itemName;  // GBK, as recorded
    Takings takings;
    bool operator==(const ItemTakings &) const = default;
};

struct Books {
    Takings total;
    QList<DayTakings> byDay;      // oldest day first
    QList<MonthTakings> byMonth;  // oldest month first
    QList<ItemTakings> byItem;    // in the order the items first appear
    std::int64_t linesLeftOut = 0;  // records that could not be read or added
    bool operator==(const Books &) const = default;
};

// Adds up records one by one.
class BooksTally {
public:
    // Only the records that ended within first..last (whole days) count; the
    // others are skipped without being left out.
    void restrictToDays(CalendarDay first, CalendarDay last) { m_period = {first, last}; }
    void restrictToDay(CalendarDay day) { restrictToDays(day, day); }
    // Days (those counted and those of the rows by day and month) are
    // business days that start at the hour (0..23; 0, as by default: the
    // calendar day): a record counts to the day its end time belongs to by
    // dayOfDateTimeText.
    void startDaysAt(int hour) { m_dayStartHour = hour; }
    int dayStartHour() const { return m_dayStartHour; }
    // The lines added next are those of the history file of this month (day
    // 0). Its records ended in that month or later, so a line whose end day
    // does not read counts as left out only when the days counted include
    // some of that month or when no days are set.
    void readingFileOfMonth(CalendarDay month) { m_fileMonth = month; }

    // Adds one record as readHistoryFile gives it. An empty record (a blank
    // line) is no checkout and is skipped; any other record that does not
    // read counts as left out.
    void addRecord(const QList<QByteArray> &fields);
    void addRecords(const QList<QList<QByteArray>> &records);
    // Adds one line as readHistoryLine reads it. A damaged line (one the
    // history window reports as unreadable) always counts as left out, its
    // readable part added when that reads as a checkout.
    void addLine(const HistoryLine &line);
    // Adds the summed checkouts of one item that ended on one day, and counts
    // `unreadable` records of that day as left out. False, adding nothing,
    // when a sum would leave the 64-bit range.
    bool addSummed(CalendarDay endDay, const QByteArray &itemName, const Takings &sums,
                   std::int64_t unreadable);

    // Whether a checkout that ended on the day counts here.
    bool countsDay(CalendarDay endDay) const;

    Books result() const;

private:
    struct Days {
        CalendarDay first;
        CalendarDay last;
    };
    bool countsUnknownDay() const;
    void leaveOut(const QList<QByteArray> &fields);
    void add(const CheckoutAmounts &amounts);
    bool addTakings(CalendarDay endDay, const QByteArray &itemName, const Takings &sums);

    std::optional<Days> m_period;
    std::optional<CalendarDay> m_fileMonth;
    int m_dayStartHour = 0;
    Books m_books;
    QHash<int, qsizetype> m_dayRows;          // yyyymmdd -> byDay index
    QHash<int, qsizetype> m_monthRows;        // yyyymm -> byMonth index
    QHash<QByteArray, qsizetype> m_itemRows;  // name -> byItem index
};

// Adds the checkout to the takings; false, leaving them unchanged, when a
// sum would leave the 64-bit range.
bool addCheckout(Takings &takings, const CheckoutAmounts &amounts);
// Adds the sums to the takings, likewise.
bool addTakings(Takings &takings, const Takings &sums);

// The average total fee of a checkout in hundredths of a yuan, rounded half
// away from zero; 0 without checkouts. Fits whenever the average is below
// 9e16 yuan, as it always is for fees read from records (below 10^15 each).
std::int64_t averageRevenueCents(const Takings &takings);

// The part's share of the whole in tenths of a percent, rounded half away
// from zero; 0 when the whole is 0.
std::int64_t sharePermille(std::int64_t part, std::int64_t whole);
