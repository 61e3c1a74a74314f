#include "books/goods_books.h"

#include "ledger/shift_report.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace {

// Adds when the sum stays in range; false, leaving it, otherwise.
bool addFen(Fen &sum, Fen amount)
{
    Fen result = 0;
    if (__builtin_add_overflow(sum, amount, &result))
        return false;
    sum = result;
    return true;
}

// The day each settlement counts to. Turning a moment into local time costs
// more than all the rest of the tally, and the settlements come in time
// order: the day's bounds are worked out once, and a moment within them
// needs no turning.
class DayFinder {
public:
    explicit DayFinder(int dayStartHour) : m_dayStartHour(dayStartHour) {}

    CalendarDay dayOf(const QDateTime &moment)
    {
        const qint64 ms = moment.toMSecsSinceEpoch();
        if (ms >= m_from && ms < m_to)
            return m_day;
        const QDate date = businessDayOf(moment.toLocalTime(), m_dayStartHour);
        m_day = CalendarDay{date.year(), date.month(), date.day()};
        m_from = businessDayStart(date, m_dayStartHour).toMSecsSinceEpoch();
        m_to = businessDayStart(date.addDays(1), m_dayStartHour).toMSecsSinceEpoch();
        return m_day;
    }

private:
    int m_dayStartHour;
    CalendarDay m_day;
    qint64 m_from = 0;
    qint64 m_to = 0;  // empty until the first day
};

// Adds the amount to the row of `when`, made (in order) when there is none.
void addToRow(QList<DayGoods> &rows, CalendarDay when, Fen amount)
{
    auto place = std::lower_bound(rows.begin(), rows.end(), when,
                                  [](const DayGoods &row, CalendarDay day) { return row.day < day; });
    if (place == rows.end() || place->day != when)
        place = rows.insert(place, DayGoods{when, 0});
    place->takings += amount;
}

// Whether the settlement adds to the books: amounts the ledger can hold (none
// below 0), and sums that stay in range. Every row sums a part of what the
// totals sum, so checking the totals checks every row.
bool fitsTheSums(const GoodsBooks &books, Fen linesTotal, std::int64_t quantities, const Settlement &settlement)
{
    Fen total = books.total;
    if (settlement.goods < 0 || !addFen(total, settlement.goods))
        return false;
    for (const GoodsLine &line : settlement.lines) {
        Fen amount = 0;
        if (line.unitPrice < 0 || line.quantity < 0 || __builtin_mul_overflow(line.unitPrice, line.quantity, &amount)
            || !addFen(linesTotal, amount) || __builtin_add_overflow(quantities, line.quantity, &quantities))
            return false;
    }
    return true;
}

// Biggest takings first, then by name.
void sortSold(QList<GoodsSold> &sold)
{
    std::stable_sort(sold.begin(), sold.end(), [](const GoodsSold &a, const GoodsSold &b) {
        return a.takings != b.takings ? a.takings > b.takings : a.goodName < b.goodName;
    });
}

void addLines(QList<GoodsSold> &sold, QHash<QString, qsizetype> &rows, const QList<GoodsLine> &lines)
{
    for (const GoodsLine &line : lines) {
        const auto found = rows.constFind(line.goodName);
        if (found == rows.constEnd()) {
            rows.insert(line.goodName, sold.size());
            sold.append(GoodsSold{line.goodName, line.quantity, line.amount()});
            continue;
        }
        GoodsSold &row = sold[*found];
        row.quantity += line.quantity;
        row.takings += line.amount();
    }
}

} // namespace

std::pair<QDate, QDate> periodDays(const BooksPeriod &period)
{
    const CalendarDay &d = period.start;
    QDate first;
    QDate next;
    switch (period.kind) {
    case BooksPeriod::Kind::Year:
        first = QDate(d.year, 1, 1);
        next = first.addYears(1);
        break;
    case BooksPeriod::Kind::Month:
        first = QDate(d.year, d.month, 1);
        next = first.addMonths(1);
        break;
    case BooksPeriod::Kind::Day:
        first = QDate(d.year, d.month, d.day);
        next = first.addDays(1);
        break;
    }
    return {first, next.addDays(-1)};
}

std::pair<QDateTime, QDateTime> periodSpan(const BooksPeriod &period, int dayStartHour)
{
    const auto [first, last] = periodDays(period);
    return {businessDayStart(first, dayStartHour), businessDayStart(last.addDays(1), dayStartHour)};
}

GoodsBooks goodsBooksOf(const QList<Settlement> &settlements, int dayStartHour)
{
    GoodsBooks books;
    QHash<QString, qsizetype> soldRows;
    DayFinder days(dayStartHour);
    Fen linesTotal = 0;
    std::int64_t quantities = 0;
    for (const Settlement &settlement : settlements) {
        if (settlement.goods == 0 && settlement.lines.isEmpty())
            continue;
        if (!fitsTheSums(books, linesTotal, quantities, settlement)) {
            ++books.settlementsLeftOut;
            continue;
        }
        const CalendarDay day = days.dayOf(settlement.settledAt);
        books.total += settlement.goods;
        addToRow(books.byDay, day, settlement.goods);
        addToRow(books.byMonth, CalendarDay{day.year, day.month, 0}, settlement.goods);
        for (const GoodsLine &line : settlement.lines) {
            linesTotal += line.amount();
            quantities += line.quantity;
        }
        addLines(books.sold, soldRows, settlement.lines);
    }
    sortSold(books.sold);
    return books;
}

std::optional<GoodsBooks> goodsBooksOfTill(const PeriodTill &till)
{
    if (!till.exact)
        return std::nullopt;
    GoodsBooks books;
    for (const DayTill &day : till.byDay) {
        // A day whose bills carry no goods has no row, as in goodsBooksOf.
        if (day.billsWithGoods == 0)
            continue;
        const CalendarDay when{day.day.year(), day.day.month(), day.day.day()};
        // The ledger holds no goods below 0: a month's sum is at most the
        // total, which fits.
        if (day.goods < 0 || !addFen(books.total, day.goods))
            return std::nullopt;
        books.byDay.append(DayGoods{when, day.goods});
        addToRow(books.byMonth, CalendarDay{when.year, when.month, 0}, day.goods);
    }
    books.sold = till.sold;
    sortSold(books.sold);
    return books;
}

namespace {

template <typename TimeRow, typename WhenOf>
QList<SplitTakings> split(const QList<TimeRow> &time, const QList<DayGoods> &goods, WhenOf whenOf)
{
    // Both lists are oldest first: merge them.
    QList<SplitTakings> rows;
    rows.reserve(time.size() + goods.size());
    qsizetype t = 0;
    qsizetype g = 0;
    while (t < time.size() || g < goods.size()) {
        const bool takeTime = t < time.size() && (g >= goods.size() || whenOf(time.at(t)) <= goods.at(g).day);
        const bool takeGoods = g < goods.size() && (t >= time.size() || goods.at(g).day <= whenOf(time.at(t)));
        SplitTakings row;
        row.when = takeTime ? whenOf(time.at(t)) : goods.at(g).day;
        if (takeTime)
            row.time = time.at(t++).takings;
        if (takeGoods)
            row.goods = goods.at(g++).takings;
        rows.append(row);
    }
    return rows;
}

} // namespace

QList<SplitTakings> splitByDay(const QList<DayTakings> &time, const QList<DayGoods> &goods)
{
    return split(time, goods, [](const DayTakings &row) { return row.day; });
}

QList<SplitTakings> splitByMonth(const QList<MonthTakings> &time, const QList<DayGoods> &goods)
{
    return split(time, goods, [](const MonthTakings &row) { return row.month; });
}

std::optional<Fen> takingsInFen(std::int64_t timeYuan, Fen goods)
{
    Fen fen = 0;
    if (__builtin_mul_overflow(timeYuan, Fen(100), &fen) || __builtin_add_overflow(fen, goods, &fen))
        return std::nullopt;
    return fen;
}
