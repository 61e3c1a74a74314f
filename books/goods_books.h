#pragma once

#include "books/books_period.h"
#include "books/takings.h"
#include "foundation/result.h"
#include "ledger/ledger.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>
#include <utility>

// The goods side of the books: the goods the ledger settled in a period,
// beside the time fees the history records hold. A settlement counts by the
// day it was settled (a checkout's at its bill's end time, the day its
// history record counts by; a counter sale's when it was sold): with a
// business day that starts at dayStartHour:00 (1..23) the business day
// (businessDayOf), at 0 the calendar day. Amounts
// are integer fen, added in 64 bits; a settlement that would carry a sum out
// of that range is not added and counts as left out, so a sum is always exact.

struct DayGoods {
    CalendarDay day;  // a month's: day 0
    Fen takings = 0;
    bool operator==(const DayGoods &) const = default;
};

struct GoodsBooks {
    Fen total = 0;
    QList<DayGoods> byDay;    // oldest day first, days with goods only
    QList<DayGoods> byMonth;  // oldest month first, day 0
    QList<GoodsSold> sold;    // by name as sold; biggest takings first, then by name
    std::int64_t settlementsLeftOut = 0;
};

// The first and last day of a period.
std::pair<QDate, QDate> periodDays(const BooksPeriod &period);
// The moments a period of such days spans, [from, to), in local time.
std::pair<QDateTime, QDateTime> periodSpan(const BooksPeriod &period, int dayStartHour = 0);

// Adds up the goods of the settlements (all of one period): their goods
// amounts by day and month, their lines by name as sold.
GoodsBooks goodsBooksOf(const QList<Settlement> &settlements, int dayStartHour = 0);

// The same from the bills the ledger summed by day and good: the figures
// goodsBooksOf gives over those bills; nullopt when a sum would leave the
// 64-bit range (then only goodsBooksOf, bill by bill, knows what to leave
// out).
std::optional<GoodsBooks> goodsBooksOfTill(const PeriodTill &till);

// The goods books of the period out of the ledger, summed by the database;
// where a sum would leave the 64-bit range, added up from the bills by
// goodsBooksOf, which leaves out what does not fit (goods_books_reading.cpp).
Result readGoodsBooks(Ledger &ledger, const BooksPeriod &period, int dayStartHour, GoodsBooks &books);

// One row of takings split into the time fees (whole yuan, from the history
// records) and the goods (fen, from the ledger).
struct SplitTakings {
    CalendarDay when;  // a day, or a month as day 0
    Takings time;
    Fen goods = 0;
    bool operator==(const SplitTakings &) const = default;
};

// Every day (month) that has checkouts or goods, oldest first.
QList<SplitTakings> splitByDay(const QList<DayTakings> &time, const QList<DayGoods> &goods);
QList<SplitTakings> splitByMonth(const QList<MonthTakings> &time, const QList<DayGoods> &goods);

// Time fee in yuan and goods in fen together, in fen; nullopt when the sum
// leaves the 64-bit range.
std::optional<Fen> takingsInFen(std::int64_t timeYuan, Fen goods);

// The goods books as the statistics window gets them, handed in by the
// composer, in the window's days: leaves `books` nullopt when the venue keeps
// no ledger (the window then shows the time fees only, as without goods).
// Called on the window's reading thread, never the GUI thread: it reaches
// the ledger through a connection of its own, opened and closed on the
// thread that calls it, and holds nothing one call could share with another.
using GoodsBooksReader =
        std::function<Result(const BooksPeriod &period, int dayStartHour, std::optional<GoodsBooks> &books)>;

// The reader over the venue's ledger at `place`: no books while the ledger
// does not exist, and a look at the books makes none (goods_books_reading.cpp).
GoodsBooksReader goodsBooksReader(const LedgerPlace &place);
