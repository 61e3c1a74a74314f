#include "books/goods_books.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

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
        checkOutWith(end, colas > 0 ? QList<GoodsPick>{{m_cola, colas}} : QList<GoodsPick>{});
    }
    void checkOutWith(const QDateTime &end, const QList<GoodsPick> &picks)
    {
        const UseKey use{QStringLiteral("A01"), end.addSecs(-3600).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))};
        if (!picks.isEmpty()) {
            ASSERT_TRUE(m_ledger->addToUse(use, picks));
        }
        ASSERT_TRUE(m_ledger->prepareCheckout(use, end, 6000, PaymentMethod::Cash));
        Settlement settled;
        ASSERT_TRUE(m_ledger->settleCheckout(use, settled));
    }

    GoodsBooks books(const BooksPeriod &period, int dayStartHour = 0)
    {
        GoodsBooks read;
        const Result result = readGoodsBooks(*m_ledger, period, dayStartHour, read);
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

namespace {

void expectSameBooks(const GoodsBooks &read, const GoodsBooks &expected)
{
    EXPECT_EQ(read.total, expected.total);
    EXPECT_EQ(read.byDay, expected.byDay);
    EXPECT_EQ(read.byMonth, expected.byMonth);
    EXPECT_EQ(read.settlementsLeftOut, expected.settlementsLeftOut);
    ASSERT_EQ(read.sold.size(), expected.sold.size());
    for (qsizetype i = 0; i < read.sold.size(); ++i) {
        EXPECT_EQ(read.sold[i].goodName, expected.sold[i].goodName);
        EXPECT_EQ(read.sold[i].quantity, expected.sold[i].quantity);
        EXPECT_EQ(read.sold[i].takings, expected.sold[i].takings);
    }
}

} // namespace

// The books the database sums are the books goodsBooksOf adds up bill by bill,
// for every kind of period and either day start: around midnight, 07:00 and
// the edges of months and years, with a day whose only good was free (its row
// stays) and goods that tie on takings (ordered by name).
TEST_F(LedgerBooks, TheSummedBooksAreTheBooksOfTheBills)
{
    std::int64_t gift = 0;
    std::int64_t chips = 0;
    ASSERT_TRUE(m_ledger->addGood(Good{0, QStringLiteral("赠品"), 0, {}, {}, false}, gift));
    ASSERT_TRUE(m_ledger->addGood(Good{0, QStringLiteral("薯片"), 250, {}, {}, false}, chips));
    checkOut(at(2025, 6, 30, 23, 59, 59), 1);
    checkOutWith(at(2025, 7, 1, 0, 0, 0), {{chips, 2}});
    checkOutWith(at(2025, 7, 1, 6, 59, 59), {{gift, 1}});
    checkOut(at(2025, 7, 1, 7, 0, 0), 0);
    checkOutWith(at(2025, 7, 2, 6, 0, 0), {{gift, 2}});
    checkOutWith(at(2025, 7, 31, 23, 0, 0), {{m_cola, 2}, {chips, 4}, {gift, 1}});
    checkOut(at(2025, 8, 1, 6, 59, 59), 3);
    checkOut(at(2025, 12, 31, 23, 0, 0), 4);
    checkOutWith(at(2026, 1, 1, 6, 59, 59), {{chips, 1}});

    using K = BooksPeriod::Kind;
    const BooksPeriod periods[] = {{K::Day, {2025, 6, 30}}, {K::Day, {2025, 7, 1}}, {K::Day, {2025, 7, 2}},
                                   {K::Month, {2025, 7, 0}}, {K::Month, {2025, 8, 0}}, {K::Year, {2025, 0, 0}},
                                   {K::Year, {2026, 0, 0}}};
    for (int hour : {0, 7}) {
        for (const BooksPeriod &period : periods) {
            SCOPED_TRACE(testing::Message() << hour << ": " << int(period.kind) << ' ' << period.start.year << '/'
                                            << period.start.month << '/' << period.start.day);
            const auto [from, to] = periodSpan(period, hour);
            QList<Settlement> bills;
            ASSERT_TRUE(m_ledger->settlementsBetween(from, to, bills));
            expectSameBooks(books(period, hour), goodsBooksOf(bills, hour));
        }
    }
}

// Where a sum would leave 64 bits the books are added up bill by bill, which
// leaves out the bill that does not fit and counts it.
TEST_F(LedgerBooks, ABillBeyondWhatTheSumsHoldIsLeftOutAndCounted)
{
    const QString name = QStringLiteral("goods-books-raw");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromUtf8(m_folder.folder()) + QStringLiteral("/ledger.sqlite"));
        ASSERT_TRUE(db.open());
        const qlonglong big = qlonglong(1) << 62;
        const qlonglong noon = at(2025, 7, 4, 12, 0, 0).toMSecsSinceEpoch();
        for (int i = 0; i < 3; ++i) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ledger_settlements (settled_at_ms, time_fee, goods, payment, "
                                                  "pending) VALUES (%1, 0, %2, 0, 0)")
                                           .arg(noon + i)
                                           .arg(i == 2 ? 1 : big - 1)));
        }
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ledger_settlements (settled_at_ms, time_fee, goods, payment, "
                                              "pending) VALUES (%1, 0, %2, 0, 0)")
                                       .arg(at(2025, 7, 5, 12, 0, 0).toMSecsSinceEpoch())
                                       .arg(big)));
    }
    QSqlDatabase::removeDatabase(name);

    const GoodsBooks july = books({BooksPeriod::Kind::Month, {2025, 7, 0}});
    EXPECT_EQ(july.settlementsLeftOut, 1);
    EXPECT_EQ(july.total, 2 * ((qlonglong(1) << 62) - 1) + 1);
    const GoodsBooks fourth = books({BooksPeriod::Kind::Day, {2025, 7, 4}});
    EXPECT_EQ(fourth.settlementsLeftOut, 0);
    EXPECT_EQ(fourth.total, 2 * ((qlonglong(1) << 62) - 1) + 1);
}
