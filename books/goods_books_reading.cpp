#include "books/goods_books.h"

// Apart from goods_books.cpp: only what reads the ledger needs its code.

Result readGoodsBooks(Ledger &ledger, const BooksPeriod &period, int dayStartHour, GoodsBooks &books)
{
    const auto [first, last] = periodDays(period);
    PeriodTill till;
    if (Result summed = ledger.tillOfDays(first, last, dayStartHour, till); !summed)
        return summed;
    if (std::optional<GoodsBooks> summed = goodsBooksOfTill(till)) {
        books = std::move(*summed);
        return Result::success();
    }
    const auto [from, to] = periodSpan(period, dayStartHour);
    QList<Settlement> settlements;
    if (Result read = ledger.settlementsBetween(from, to, settlements); !read)
        return read;
    books = goodsBooksOf(settlements, dayStartHour);
    return Result::success();
}

GoodsBooksReader goodsBooksReader(const LedgerPlace &place)
{
    return [place](const BooksPeriod &period, int dayStartHour, std::optional<GoodsBooks> &books) -> Result {
        books.reset();
        // A Ledger belongs to the thread that opened it: this thread opens
        // one of its own for the read. A venue that never sold goods has no
        // ledger, and gets none from a look at its books.
        std::unique_ptr<Ledger> ledger;
        if (Result opened = openExistingLedger(place, ledger); !opened)
            return opened;
        if (!ledger)
            return Result::success();
        GoodsBooks read;
        if (Result result = readGoodsBooks(*ledger, period, dayStartHour, read); !result)
            return result;
        books = std::move(read);
        return Result::success();
    };
}
