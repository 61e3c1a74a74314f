/*
 * Tests goodsBooksOf, which sums the goods of a list of settlements by business day, by month and
 * by good name, together with its helpers: periodSpan turns a period into the span of moments it
 * covers, splitByDay and splitByMonth merge time takings with goods takings row by row, and
 * takingsInFen adds yuan and fen. Settlements are built by hand, so each expected sum can be
 * traced from the amounts written in the test.
 */
#include "books/goods_books.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Times default to noon, away from the day's turn at any start hour used here.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

GoodsLine line(const char *name, Fen unitPrice, std::int64_t quantity)
{
    // The first two fields stay zero; the tests vary only name, unit price and quantity.
    return GoodsLine{0, 0, QString::fromUtf8(name), unitPrice, quantity};
}

// A settlement as the ledger gives it: its goods amount is the sum of its
// lines.
Settlement settlement(const QDateTime &settledAt, Fen timeFee, const QList<GoodsLine> &lines,
                      bool counterSale = false)
{
    Settlement s;
    // A counter sale has no use key; a checkout's use is A01 started an hour before it was
    // settled.
    if (!counterSale)
        s.use = UseKey{QStringLiteral("A01"), settledAt.addSecs(-3600).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))};
    s.settledAt = settledAt;
    s.timeFee = timeFee;
    s.lines = lines;
    for (const GoodsLine &l : lines)
        s.goods += l.amount();
    return s;
}

struct Sold {
    const char *name;
    std::int64_t quantity;
    Fen takings;
};

void expectSold(const QList<GoodsSold> &sold, std::initializer_list<Sold> expected)
{
    // The size is asserted first, so the loop never reads past the end of sold.
    ASSERT_EQ(sold.size(), qsizetype(expected.size()));
    qsizetype row = 0;
    for (const Sold &want : expected) {
        EXPECT_EQ(sold.at(row).goodName, QString::fromUtf8(want.name)) << "row " << row;
        EXPECT_EQ(sold.at(row).quantity, want.quantity) << "row " << row;
        EXPECT_EQ(sold.at(row).takings, want.takings) << "row " << row;
        ++row;
    }
}

} // namespace

TEST(GoodsBooks, NoSettlementsGiveEmptyBooks)
{
    const GoodsBooks books = goodsBooksOf({});
    EXPECT_EQ(books.total, 0);
    EXPECT_TRUE(books.byDay.isEmpty());
    EXPECT_TRUE(books.byMonth.isEmpty());
    EXPECT_TRUE(books.sold.isEmpty());
    EXPECT_EQ(books.settlementsLeftOut, 0);
}

// A checkout's time fee is the history's; only the goods count here, a
// counter sale's like a checkout's, each by the day it was settled.
TEST(GoodsBooks, CountsTheGoodsOfCheckoutsAndCounterSalesByDayAndByName)
{
    const QList<Settlement> settlements{
        settlement(at(2025, 7, 4, 19, 25, 40), 10000, {line("可乐", 500, 2), line("薯片", 850, 1)}),
        settlement(at(2025, 7, 4, 20), 7000, {}),  // a checkout without goods
        settlement(at(2025, 7, 5, 0, 0, 0), 0, {line("可乐", 500, 3)}, true),
        // The price changed: the same name, one row.
        settlement(at(2025, 7, 31, 23, 59, 59), 12000, {line("可乐", 600, 1), line("矿泉水", 300, 5)}),
        settlement(at(2025, 8, 1, 0, 0, 0), 0, {line("薯片", 850, 2)}, true),
    };

    const GoodsBooks books = goodsBooksOf(settlements);

    // Only goods count: 1850 is two colas at 500 and one bag at 850, then 1500, 600, 1500 and
    // 1700; time fees and the checkout without goods add nothing.
    EXPECT_EQ(books.total, 1850 + 1500 + 600 + 1500 + 1700);
    EXPECT_EQ(books.byDay, (QList<DayGoods>{{{2025, 7, 4}, 1850},
                                            {{2025, 7, 5}, 1500},
                                            {{2025, 7, 31}, 2100},
                                            {{2025, 8, 1}, 1700}}));
    // July is 1850 + 1500 + 2100 = 5450; cola sold at 500 and at 600 is one row of 6 for 1000 +
    // 1500 + 600 = 3100.
    EXPECT_EQ(books.byMonth, (QList<DayGoods>{{{2025, 7, 0}, 5450}, {{2025, 8, 0}, 1700}}));
    // The biggest takings first; equal takings by name.
    expectSold(books.sold, {{"可乐", 6, 3100}, {"薯片", 3, 2550}, {"矿泉水", 5, 1500}});
    EXPECT_EQ(books.settlementsLeftOut, 0);
}

// With business days that start at 07:00, what is sold in the night counts
// to the day before, and to its month.
TEST(GoodsBooks, BusinessDaysTakeTheNightToTheDayBefore)
{
    const QList<Settlement> settlements{
        settlement(at(2025, 8, 1, 6, 59, 59), 0, {line("可乐", 500, 1)}, true),
        settlement(at(2025, 8, 1, 7, 0, 0), 0, {line("可乐", 500, 2)}, true),
    };

    // At start hour 7 the sale at 06:59:59 on 1 August belongs to 31 July and July's month row; at
    // the default hour both sales land on 1 August.
    const GoodsBooks books = goodsBooksOf(settlements, 7);

    EXPECT_EQ(books.byDay, (QList<DayGoods>{{{2025, 7, 31}, 500}, {{2025, 8, 1}, 1000}}));
    EXPECT_EQ(books.byMonth, (QList<DayGoods>{{{2025, 7, 0}, 500}, {{2025, 8, 0}, 1000}}));
    EXPECT_EQ(goodsBooksOf(settlements).byDay, (QList<DayGoods>{{{2025, 8, 1}, 1500}}));
}

TEST(GoodsBooks, EqualTakingsGoByName)
{
    const GoodsBooks books = goodsBooksOf({settlement(at(2025, 7, 4), 0, {line("b", 100, 1), line("a", 50, 2)}, true)});
    // b is 1 × 100 and a is 2 × 50, both 100, so the name decides and a comes first.
    expectSold(books.sold, {{"a", 2, 100}, {"b", 1, 100}});
}

// A settlement no ledger holds (an amount out of range or below 0, as a
// damaged database might give) is left out whole, and the sums stay exact.
TEST(GoodsBooks, ASettlementThatWouldCarryASumOutOfRangeIsLeftOutWhole)
{
    constexpr Fen kMax = std::numeric_limits<Fen>::max();
    // Alone this fits, but added to the 500 already summed it passes the largest Fen.
    Settlement huge = settlement(at(2025, 7, 5), 0, {line("金条", kMax - 100, 1)}, true);
    Settlement negative = settlement(at(2025, 7, 5), 0, {line("退货", -500, 1)}, true);
    // Its lines overflow, its amount does not.
    Settlement hugeQuantity = settlement(at(2025, 7, 5), 0, {}, true);
    // Quantity times 2 passes the largest Fen although the settlement's own amount of 1 is small.
    hugeQuantity.lines = {line("钉子", 2, kMax / 2 + 1)};
    hugeQuantity.goods = 1;
    const QList<Settlement> settlements{
        settlement(at(2025, 7, 4), 0, {line("可乐", 500, 1)}, true), huge, negative, hugeQuantity,
        settlement(at(2025, 7, 6), 0, {line("可乐", 500, 1)}, true)};

    const GoodsBooks books = goodsBooksOf(settlements);

    // Only the colas of 4 and 6 July remain, one row of 2 for 1000; the three bad settlements add
    // to no sum or row.
    EXPECT_EQ(books.settlementsLeftOut, 3);
    EXPECT_EQ(books.total, 1000);
    EXPECT_EQ(books.byDay, (QList<DayGoods>{{{2025, 7, 4}, 500}, {{2025, 7, 6}, 500}}));
    expectSold(books.sold, {{"可乐", 2, 1000}});
}

TEST(GoodsBooks, APeriodSpansItsWholeDaysInLocalTime)
{
    struct Row {
        BooksPeriod period;
        QDateTime from;
        QDateTime to;
        int dayStartHour = 0;
    };
    // A period runs from its first day at the start hour to that hour on the first day after it: a
    // start of 23 shifts a year to 23:00 on 1 January, and a leap February ends on 1 March.
    const Row rows[] = {
        {{BooksPeriod::Kind::Month, {2025, 7, 0}}, at(2025, 7, 1, 0), at(2025, 8, 1, 0)},
        // Business days that start at 07:00.
        {{BooksPeriod::Kind::Month, {2025, 7, 0}}, at(2025, 7, 1, 7), at(2025, 8, 1, 7), 7},
        {{BooksPeriod::Kind::Day, {2025, 12, 31}}, at(2025, 12, 31, 7), at(2026, 1, 1, 7), 7},
        {{BooksPeriod::Kind::Year, {2025, 0, 0}}, at(2025, 1, 1, 23), at(2026, 1, 1, 23), 23},
        {{BooksPeriod::Kind::Month, {2025, 12, 0}}, at(2025, 12, 1, 0), at(2026, 1, 1, 0)},
        {{BooksPeriod::Kind::Month, {2024, 2, 0}}, at(2024, 2, 1, 0), at(2024, 3, 1, 0)},
        {{BooksPeriod::Kind::Year, {2025, 0, 0}}, at(2025, 1, 1, 0), at(2026, 1, 1, 0)},
        {{BooksPeriod::Kind::Day, {2025, 8, 1}}, at(2025, 8, 1, 0), at(2025, 8, 2, 0)},
        {{BooksPeriod::Kind::Day, {2025, 12, 31}}, at(2025, 12, 31, 0), at(2026, 1, 1, 0)},
        {{BooksPeriod::Kind::Day, {2024, 2, 29}}, at(2024, 2, 29, 0), at(2024, 3, 1, 0)},
    };
    for (const Row &row : rows) {
        const auto [from, to] = periodSpan(row.period, row.dayStartHour);
        EXPECT_EQ(from, row.from) << row.from.toString().toStdString();
        EXPECT_EQ(to, row.to) << row.to.toString().toStdString();
    }
}

TEST(GoodsBooks, SplitRowsTakeEveryDayOfEitherSideInOrder)
{
    const Takings july4{2, 170, 140, 30, 28351};
    const Takings july6{1, 50, 50, 0, 3600};
    struct Row {
        const char *name;
        QList<DayTakings> time;
        QList<DayGoods> goods;
        QList<SplitTakings> split;
    };
    // The interleaved row shows the merge: days come out in date order, and a day on one side only
    // gets empty Takings or goods 0.
    const Row rows[] = {
        {"empty", {}, {}, {}},
        {"time only", {{{2025, 7, 4}, july4}}, {}, {{{2025, 7, 4}, july4, 0}}},
        {"goods only (counter sales)", {}, {{{2025, 7, 5}, 850}}, {{{2025, 7, 5}, {}, 850}}},
        {"both on one day", {{{2025, 7, 4}, july4}}, {{{2025, 7, 4}, 1850}}, {{{2025, 7, 4}, july4, 1850}}},
        {"interleaved",
         {{{2025, 7, 4}, july4}, {{2025, 7, 6}, july6}},
         {{{2025, 7, 3}, 100}, {{2025, 7, 5}, 200}, {{2025, 7, 6}, 300}, {{2025, 7, 7}, 400}},
         {{{2025, 7, 3}, {}, 100},
          {{2025, 7, 4}, july4, 0},
          {{2025, 7, 5}, {}, 200},
          {{2025, 7, 6}, july6, 300},
          {{2025, 7, 7}, {}, 400}}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(splitByDay(row.time, row.goods), row.split) << row.name;

    // splitByMonth merges month rows the same way; June, with goods only, gets empty Takings.
    EXPECT_EQ(splitByMonth({{{2025, 7, 0}, july4}}, {{{2025, 6, 0}, 100}, {{2025, 7, 0}, 200}}),
              (QList<SplitTakings>{{{2025, 6, 0}, {}, 100}, {{2025, 7, 0}, july4, 200}}));
}

TEST(GoodsBooks, TimeFeesInYuanAndGoodsInFenAddUpInFen)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Yuan are scaled by 100 and the fen added: 460 × 100 + 1850 = 47850, and -3 yuan with 50 fen
    // gives -250.
    EXPECT_EQ(takingsInFen(460, 1850), 47850);
    EXPECT_EQ(takingsInFen(0, 0), 0);
    EXPECT_EQ(takingsInFen(-3, 50), -250);
    // The largest int64 splits exactly into yuan and fen; one fen more, or one yuan more, leaves
    // 64 bits and gives no value.
    EXPECT_EQ(takingsInFen(kMax / 100, kMax % 100), kMax);
    EXPECT_EQ(takingsInFen(kMax / 100, kMax % 100 + 1), std::nullopt);
    EXPECT_EQ(takingsInFen(kMax / 100 + 1, 0), std::nullopt);
}
