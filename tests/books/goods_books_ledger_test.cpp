#include "books/goods_books.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A SQLite ledger of the test's own with one good, 可乐 at 5.00.
class LedgerBooks : public testing::Test {
protected:
    void SetUp() override
    {
        const Result opened = Ledger::openFile(QString::fromUtf8(m_folder.folder()) + QStringLiteral("/ledger.sqlite"), m_ledger);
        ASSERT_TRUE(opened) << opened.message().toStdString();
        ASSERT_TRUE(m_ledger->addGood(Good{0, QStringLiteral("可乐"), 500, {}, {}, false}, m_cola));
    }

    // A use of A01 checked out at `end` with `colas` colas (none: a
    // checkout without goods) and a time fee of 60 yuan.
    void checkOut(const QDateTime &end, std::int64_t colas)
    {
        const UseKey use{QStringLiteral("A01"), end.addSecs(-3600).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))};
        if (colas > 0) {
            ASSERT_TRUE(m_ledger->addToUse(use, {{m_cola, colas}}));
        }
        ASSERT_TRUE(m_ledger->prepareCheckout(use, end, 6000, PaymentMethod::Cash));
        Settlement settled;
        ASSERT_TRUE(m_ledger->settleCheckout(use, settled));
    }

    GoodsBooks books(const BooksPeriod &period)
    {
        GoodsBooks read;
        const Result result = readGoodsBooks(*m_ledger, period, 0, read);
        EXPECT_TRUE(result) << result.message().toStdString();
        return read;
    }

    ScratchFile m_folder;
    std::unique_ptr<Ledger> m_ledger;
    std::int64_t m_cola = 0;
};

} // namespace

TEST_F(LedgerBooks, AnEmptyLedgerGivesEmptyBooks)
{
    const GoodsBooks july = books({BooksPeriod::Kind::Month, {2025, 7, 0}});
    EXPECT_EQ(july.total, 0);
    EXPECT_TRUE(july.byDay.isEmpty());
    EXPECT_TRUE(july.sold.isEmpty());
}

// A period takes what was settled from its first moment up to, not
// including, the first moment of the next: a checkout's goods by its end; a
// checkout without goods adds nothing.
TEST_F(LedgerBooks, APeriodTakesTheGoodsSettledWithinItsDays)
{
    checkOut(at(2025, 6, 30, 23, 59, 59), 1);
    checkOut(at(2025, 7, 1, 0, 0, 0), 2);
    checkOut(at(2025, 7, 15, 12, 0, 0), 5);
    checkOut(at(2025, 7, 20, 18, 0, 0), 0);
    checkOut(at(2025, 7, 31, 23, 59, 59), 3);
    checkOut(at(2025, 8, 1, 0, 0, 0), 4);

    struct Row {
        BooksPeriod period;
        Fen goods;
        std::int64_t colas;
        qsizetype days;
    };
    const Row rows[] = {
        {{BooksPeriod::Kind::Month, {2025, 6, 0}}, 500, 1, 1},
        {{BooksPeriod::Kind::Month, {2025, 7, 0}}, 5000, 10, 3},
        {{BooksPeriod::Kind::Month, {2025, 8, 0}}, 2000, 4, 1},
        {{BooksPeriod::Kind::Day, {2025, 7, 1}}, 1000, 2, 1},
        {{BooksPeriod::Kind::Day, {2025, 7, 15}}, 2500, 5, 1},
        {{BooksPeriod::Kind::Day, {2025, 7, 20}}, 0, 0, 0},
        {{BooksPeriod::Kind::Day, {2025, 7, 31}}, 1500, 3, 1},
        {{BooksPeriod::Kind::Year, {2025, 0, 0}}, 7500, 15, 5},
        {{BooksPeriod::Kind::Year, {2024, 0, 0}}, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.goods);
        const GoodsBooks read = books(row.period);
        const CalendarDay &d = row.period.start;
        const std::string name = std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
        EXPECT_EQ(read.total, row.goods) << name;
        EXPECT_EQ(read.byDay.size(), row.days) << name;
        EXPECT_EQ(read.sold.isEmpty() ? 0 : read.sold.first().quantity, row.colas) << name;
    }
    EXPECT_EQ(books({BooksPeriod::Kind::Year, {2025, 0, 0}}).byMonth,
              (QList<DayGoods>{{{2025, 6, 0}, 500}, {{2025, 7, 0}, 5000}, {{2025, 8, 0}, 2000}}));
}

// A counter sale counts by when it was sold, in the books of that day like
// a checkout's goods.
TEST_F(LedgerBooks, ACounterSaleCountsOnTheDayItWasSold)
{
    Settlement sale;
    ASSERT_TRUE(m_ledger->sellAtCounter({{m_cola, 3}}, PaymentMethod::Alipay, sale));
    const QDate day = sale.settledAt.date();
    checkOut(QDateTime(day, QTime(0, 0)).addMSecs(-1), 1);  // the day before

    const GoodsBooks read = books({BooksPeriod::Kind::Day, {day.year(), day.month(), day.day()}});

    EXPECT_EQ(read.total, 1500);
    EXPECT_EQ(read.byDay, (QList<DayGoods>{{{day.year(), day.month(), day.day()}, 1500}}));
    ASSERT_EQ(read.sold.size(), 1);
    EXPECT_EQ(read.sold.first().quantity, 3);
}
