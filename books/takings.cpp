/*
 * Adds history records into Books through BooksTally. Each record's end day is checked against the
 * days counted, its amounts are read, and its single checkout is added to the total and to its
 * day, month and item rows together, the rows found through hash indexes keyed yyyymmdd, yyyymm
 * and item name. Every sum is checked for 64-bit overflow, and a record that overflows or does not
 * read counts in linesLeftOut unless its end day plainly lies outside the days counted. result()
 * sorts the day and month rows, while items keep their first-appearance order; the rounding
 * helpers serve averages and shares.
 */
#include "books/takings.h"

#include <algorithm>

namespace {

bool addChecked(std::int64_t &sum, std::int64_t amount)
{
    // The builtin stores the wrapped sum even on overflow, so callers add into copies and drop
    // them when this returns false.
    return !__builtin_add_overflow(sum, amount, &sum);
}

int dayKey(CalendarDay day)
{
    // 2024-03-07 gives (202400 + 3) * 100 + 7 = 20240307, unique per day and ordered like the
    // days.
    return (day.year * 100 + day.month) * 100 + day.day;
}

int monthKey(CalendarDay day)
{
    // 2024-03 gives 202403.
    return day.year * 100 + day.month;
}

// The row of the key, appended with the given start when new.
template<typename Row, typename Key>
Row &rowFor(QList<Row> &rows, QHash<Key, qsizetype> &index, const Key &key, Row start)
{
    // The reference returned lasts only until its list grows again; addTakings takes one from each
    // of three different lists, so none is invalidated.
    const auto found = index.constFind(key);
    if (found != index.constEnd())
        return rows[*found];
    index.insert(key, rows.size());
    rows.append(std::move(start));
    return rows.last();
}

// Takes back a row that rowFor has just appended.
template<typename Row, typename Key>
void dropIfNew(QList<Row> &rows, QHash<Key, qsizetype> &index, const Key &key)
{
    // A kept row always has at least one checkout, so a last row with none is the one rowFor just
    // appended for a failed add; when the key's row already existed, the last row has checkouts
    // and nothing is removed.
    if (rows.last().takings.checkouts != 0)
        return;
    rows.removeLast();
    index.remove(key);
}

// Rounds numerator / denominator (denominator > 0) half away from zero.
std::int64_t roundedQuotient(__int128 numerator, __int128 denominator)
{
    const __int128 half = denominator / 2;
    // C++ division truncates toward zero, so the half is added or subtracted by sign: 7/2 gives
    // (7+1)/2 = 4, -7/2 gives (-7-1)/2 = -4, 5/3 gives (5+1)/3 = 2.
    const __int128 rounded = numerator >= 0 ? (numerator + half) / denominator
                                            : (numerator - half) / denominator;
    return std::int64_t(rounded);
}

} // namespace

bool addTakings(Takings &takings, const Takings &sums)
{
    // All five fields are added into a copy, so one overflow leaves the takings as they were.
    Takings sum = takings;
    if (!addChecked(sum.checkouts, sums.checkouts) || !addChecked(sum.revenue, sums.revenue)
        || !addChecked(sum.initialFees, sums.initialFees)
        || !addChecked(sum.overtimeFees, sums.overtimeFees)
        || !addChecked(sum.usedSeconds, sums.usedSeconds))
        return false;
    takings = sum;
    return true;
}

bool addCheckout(Takings &takings, const CheckoutAmounts &amounts)
{
    return addTakings(takings, Takings{1, amounts.totalFee, amounts.initialFee, amounts.overtimeFee,
                                       amounts.usedSeconds});
}

std::int64_t averageRevenueCents(const Takings &takings)
{
    if (takings.checkouts <= 0)
        return 0;
    // The product is taken in 128 bits; 250 yuan over 3 checkouts gives 25000/3 = 8333.33, so 8333
    // cents.
    return roundedQuotient(__int128(takings.revenue) * 100, takings.checkouts);
}

std::int64_t sharePermille(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return 0;
    // Divides by a positive number; the sign moves to the numerator.
    const __int128 numerator = __int128(part) * 1000;
    // For a negative whole, part 1 and whole -3 become -1000/3, rounded to -333.
    return whole > 0 ? roundedQuotient(numerator, whole)
                     : roundedQuotient(-numerator, -__int128(whole));
}

bool BooksTally::countsDay(CalendarDay endDay) const
{
    // Without a period every day counts; the bounds are inclusive.
    return !m_period || (endDay >= m_period->first && endDay <= m_period->last);
}

bool BooksTally::countsUnknownDay() const
{
    // Without a period or a file month, a line whose end day does not read always counts as left
    // out.
    if (!m_period || !m_fileMonth)
        return true;
    CalendarDay monthStart{m_fileMonth->year, m_fileMonth->month, 1};
    // A use started after midnight on the 1st may end before the day's start
    // hour, on the business day before.
    if (m_dayStartHour != 0)
        monthStart = monthStart.month == 1 ? CalendarDay{monthStart.year - 1, 12, 31}
                                           : CalendarDay{monthStart.year, monthStart.month - 1, 31};
    const CalendarDay monthEnd{m_fileMonth->year, m_fileMonth->month, 31};
    // The days counted overlap the file's month, as widened above.
    return m_period->first <= monthEnd && m_period->last >= monthStart;
}

void BooksTally::leaveOut(const QList<QByteArray> &fields)
{
    // A line that plainly ended outside the days counted is none of their
    // business.
    const std::optional<CalendarDay> endDay = endDayOfRecord(fields, m_dayStartHour);
    // A readable end day decides by the days counted; an unreadable one by whether the file's
    // month can hold them.
    if (endDay ? countsDay(*endDay) : countsUnknownDay())
        ++m_books.linesLeftOut;
}

void BooksTally::addRecord(const QList<QByteArray> &fields)
{
    // A blank line is neither added nor left out.
    if (fields.isEmpty())
        return;
    // Most records of an earlier month's file ended before the days counted:
    // their end day alone settles it.
    if (m_period) {
        // Checked before the amounts are read, so a record of another day is skipped without
        // counting as left out even if its amounts would not read.
        if (const std::optional<CalendarDay> endDay = endDayOfRecord(fields, m_dayStartHour);
            endDay && !countsDay(*endDay))
            return;
    }
    if (const std::optional<CheckoutAmounts> amounts = readCheckoutAmounts(fields, m_dayStartHour))
        add(*amounts);
    else
        leaveOut(fields);
}

void BooksTally::addLine(const HistoryLine &line)
{
    // An undamaged line without a record adds nothing and leaves nothing out.
    if (!line.damaged) {
        if (line.record)
            addRecord(*line.record);
        return;
    }
    const QList<QByteArray> readable = line.record.value_or(QList<QByteArray>{});
    const std::optional<CheckoutAmounts> amounts = readCheckoutAmounts(readable, m_dayStartHour);
    // addRecord's day check is not used here, so the readable part is checked against the days
    // itself; leaveOut below still counts the line, whether or not it was added.
    if (amounts && countsDay(amounts->endDay))
        add(*amounts);
    leaveOut(readable);
}

void BooksTally::add(const CheckoutAmounts &amounts)
{
    const Takings one{1, amounts.totalFee, amounts.initialFee, amounts.overtimeFee, amounts.usedSeconds};
    // A checkout that would carry a total out of 64-bit range is dropped and counts as left out.
    if (!addTakings(amounts.endDay, amounts.itemName, one))
        ++m_books.linesLeftOut;
}

bool BooksTally::addSummed(CalendarDay endDay, const QByteArray &itemName, const Takings &sums,
                           std::int64_t unreadable)
{
    // Sums without checkouts make no rows; only their unreadable count is added.
    if (sums.checkouts > 0 && !addTakings(endDay, itemName, sums))
        return false;
    m_books.linesLeftOut += unreadable;
    return true;
}

bool BooksTally::addTakings(CalendarDay endDay, const QByteArray &itemName, const Takings &sums)
{
    // Every total takes the checkouts or none does.
    Takings total = m_books.total;
    // Every row is fetched (appended when new) before any sum, so a failure can take back exactly
    // the rows made for it.
    DayTakings &day = rowFor(m_books.byDay, m_dayRows, dayKey(endDay), DayTakings{endDay, {}});
    MonthTakings &month = rowFor(m_books.byMonth, m_monthRows, monthKey(endDay),
                                 MonthTakings{{endDay.year, endDay.month, 0}, {}});
    ItemTakings &item = rowFor(m_books.byItem, m_itemRows, itemName, ItemTakings{itemName, {}});
    Takings dayTakings = day.takings;
    Takings monthTakings = month.takings;
    Takings itemTakings = item.takings;
    if (!::addTakings(total, sums) || !::addTakings(dayTakings, sums)
        || !::addTakings(monthTakings, sums) || !::addTakings(itemTakings, sums)) {
        // A row that has no checkout yet was made for these checkouts.
        dropIfNew(m_books.byDay, m_dayRows, dayKey(endDay));
        dropIfNew(m_books.byMonth, m_monthRows, monthKey(endDay));
        dropIfNew(m_books.byItem, m_itemRows, itemName);
        return false;
    }
    // Only after all four sums fit are they written back, so the total always equals the sum of
    // the rows.
    m_books.total = total;
    day.takings = dayTakings;
    month.takings = monthTakings;
    item.takings = itemTakings;
    return true;
}

void BooksTally::addRecords(const QList<QList<QByteArray>> &records)
{
    for (const QList<QByteArray> &fields : records)
        addRecord(fields);
}

Books BooksTally::result() const
{
    // Sorting a copy leaves m_books and its index tables in step for further adds; byItem stays in
    // first-appearance order.
    Books books = m_books;
    std::sort(books.byDay.begin(), books.byDay.end(),
              [](const DayTakings &a, const DayTakings &b) { return a.day < b.day; });
    std::sort(books.byMonth.begin(), books.byMonth.end(),
              [](const MonthTakings &a, const MonthTakings &b) { return a.month < b.month; });
    return books;
}
