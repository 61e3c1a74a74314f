// The sums the ledger has the database make, on a SQLite file and on
// PostgreSQL (skipped when the tests' server is not there), against the rules
// they stand for: the business day of every bill by businessDayOf, a shift's
// report by shiftReportOf. The build runs this test in a zone with daylight
// saving time (TZ), so that the nights the clock changes are among the
// boundaries.

#include "ledger/ledger.h"
#include "ledger/shift_report.h"
#include "tests/ledger/ledger_backends.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <optional>

namespace {

class LedgerSums : public LedgerOnBackend {
protected:
    PeriodTill till(QDate first, QDate last, int startHour)
    {
        PeriodTill summed;
        const Result read = ledger().tillOfDays(first, last, startHour, summed);
        EXPECT_TRUE(read.ok()) << read.message().toStdString();
        return summed;
    }

    // A statement run past the ledger, as another program would.
    void raw(const QString &statement)
    {
        QSqlQuery query = rawQuery();
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }

    std::int64_t addGood(const QString &name, Fen price)
    {
        std::int64_t id = 0;
        EXPECT_TRUE(ledger().addGood(Good{0, name, price, std::nullopt, std::nullopt, false}, id).ok());
        return id;
    }

    // A checkout of a use of its own, settled at `at`, with the picks.
    Settlement bill(const QDateTime &at, Fen timeFee, const QList<GoodsPick> &picks,
                    PaymentMethod payment = PaymentMethod::Cash)
    {
        const UseKey use{QStringLiteral("A01"), QString::number(++m_uses)};
        if (!picks.isEmpty()) {
            EXPECT_TRUE(ledger().addToUse(use, picks).ok());
        }
        EXPECT_TRUE(ledger().prepareCheckout(use, at, timeFee, payment).ok());
        Settlement settled;
        const Result done = ledger().settleCheckout(use, settled);
        EXPECT_TRUE(done.ok()) << done.message().toStdString();
        return settled;
    }

    int m_uses = 0;
};

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// The days as the rule makes them of the bills.
QList<DayTill> daysOf(const QList<Settlement> &bills, int startHour, QDate first, QDate last)
{
    QMap<QDate, DayTill> days;
    for (const Settlement &bill : bills) {
        const QDate day = businessDayOf(bill.settledAt.toLocalTime(), startHour);
        if (day < first || day > last)
            continue;
        DayTill &row = days[day];
        row.day = day;
        row.timeFees += bill.timeFee;
        row.goods += bill.goods;
        ++row.bills;
        row.billsWithGoods += bill.goods != 0 || !bill.lines.isEmpty() ? 1 : 0;
    }
    return days.values();
}

QMap<QString, std::pair<std::int64_t, Fen>> soldOf(const QList<Settlement> &bills)
{
    QMap<QString, std::pair<std::int64_t, Fen>> sold;
    for (const Settlement &bill : bills) {
        for (const GoodsLine &line : bill.lines) {
            sold[line.goodName].first += line.quantity;
            sold[line.goodName].second += line.amount();
        }
    }
    return sold;
}

QMap<QString, std::pair<std::int64_t, Fen>> soldOf(const PeriodTill &till)
{
    QMap<QString, std::pair<std::int64_t, Fen>> sold;
    for (const GoodsSold &row : till.sold)
        sold.insert(row.goodName, {row.quantity, row.takings});
    return sold;
}

}  // namespace

// Bills a millisecond either side of every day start of every start hour, on
// the nights the clock goes forward (30 March) and back (26 October, with a
// bill in each pass of the repeated hour), and across a year's end: the
// database puts each on the day businessDayOf gives it, over a run of days
// longer than one statement takes and over each day alone.
TEST_P(LedgerSums, EveryBillCountsToTheBusinessDayTheRuleGivesIt)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 500);
    const std::int64_t gift = addGood(QStringLiteral("赠品"), 0);
    const int hours[] = {0, 2, 3, 7, 23};
    const QDate days[] = {{2025, 3, 29}, {2025, 3, 30}, {2025, 3, 31}, {2025, 10, 26}, {2025, 10, 27},
                          {2025, 12, 31}, {2026, 1, 1},  {2026, 1, 2},  {2026, 1, 3}};
    QList<QDateTime> moments{utc(2025, 10, 26, 0, 30), utc(2025, 10, 26, 1, 30)};  // 02:30 twice
    for (const QDate &day : days) {
        for (int hour : hours) {
            const QDateTime start = businessDayStart(day, hour);
            moments << start.addMSecs(-1) << start;
        }
    }
    QList<Settlement> bills;
    for (qsizetype i = 0; i < moments.size(); ++i) {
        // Goods on two bills in three: paid ones, or only a free one (whose
        // day still has goods).
        const QList<GoodsPick> picks = i % 3 == 0 ? QList<GoodsPick>{}
                                     : i % 3 == 1 ? QList<GoodsPick>{{cola, 1 + i % 4}}
                                                  : QList<GoodsPick>{{gift, 1}};
        bills << bill(moments.at(i), 100 * (i + 1), picks);
    }

    const QDate first(2025, 1, 1);
    const QDate last(2026, 6, 30);  // more days than one statement sums
    for (int hour : hours) {
        SCOPED_TRACE(hour);
        const PeriodTill whole = till(first, last, hour);
        EXPECT_TRUE(whole.exact);
        EXPECT_EQ(whole.byDay, daysOf(bills, hour, first, last));
        EXPECT_EQ(soldOf(whole), soldOf(bills));
        for (const QDate &day : days) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(till(day, day, hour).byDay, daysOf(bills, hour, day, day));
        }
    }
    EXPECT_TRUE(till(last, first, 0).byDay.isEmpty());
}

// The report the database sums is the report of the shift's bills, whatever
// their payment: neither a bill before the shift nor one still pending.
TEST_P(LedgerSums, AShiftsReportIsTheReportOfItsBills)
{
    const std::int64_t cola = addGood(QStringLiteral("可乐"), 650);
    const QDateTime at = QDateTime::currentDateTime();
    bill(at, 9900, {{cola, 1}});  // before the shift
    Shift shift;
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小王"), 20000, shift).ok());
    const auto sameReports = [&](const Shift &of) {
        ShiftReport summed;
        const Result read = ledger().reportOfShift(of, summed);
        ASSERT_TRUE(read.ok()) << read.message().toStdString();
        QList<Settlement> settlements;
        ASSERT_TRUE(ledger().settlementsOfShift(of.id, settlements).ok());
        const ShiftReport expected = shiftReportOf(of, settlements);
        EXPECT_EQ(summed.timeTakings, expected.timeTakings);
        EXPECT_EQ(summed.goodsTakings, expected.goodsTakings);
        EXPECT_EQ(summed.byPayment, expected.byPayment);
        EXPECT_EQ(summed.openingCash, expected.openingCash);
        EXPECT_EQ(summed.expectedCash, expected.expectedCash);
        EXPECT_EQ(summed.bills, expected.bills);
    };
    sameReports(shift);  // no bills yet

    const PaymentMethod methods[] = {PaymentMethod::Cash, PaymentMethod::WeChat, PaymentMethod::Alipay,
                                     PaymentMethod::Other, PaymentMethod::Cash, PaymentMethod::WeChat};
    for (int i = 0; i < 6; ++i)
        bill(at, 1000 * (i + 1), i % 2 ? QList<GoodsPick>{{cola, i}} : QList<GoodsPick>{}, methods[i]);
    Settlement sale;
    ASSERT_TRUE(ledger().sellAtCounter({{cola, 3}}, PaymentMethod::Alipay, sale).ok());
    ASSERT_TRUE(ledger().prepareCheckout(UseKey{QStringLiteral("B01"), QStringLiteral("1")}, at, 70000,
                                         PaymentMethod::Cash)
                        .ok());
    sameReports(shift);
    ShiftReport summed;
    ASSERT_TRUE(ledger().reportOfShift(shift, summed).ok());
    EXPECT_EQ(summed.bills, 7);
    EXPECT_EQ(summed.expectedCash, 20000 + 1000 + 5000);
}

// Sums past 2^53, where a decimal read as a double would lose the last fen,
// come out exact; a sum past 2^63 is never given as a figure.
TEST_P(LedgerSums, SumsAreExactToTheFenOrNotGiven)
{
    Shift shift;
    ASSERT_TRUE(ledger().openShift(QStringLiteral("小王"), 0, shift).ok());
    const qlonglong at = QDateTime(QDate(2025, 7, 4), QTime(12, 0)).toMSecsSinceEpoch();
    const qlonglong big = (qlonglong(1) << 62) - 1;  // twice: 2^63 - 2, the largest even sum
    const QString insert = QStringLiteral("INSERT INTO ledger_settlements (settled_at_ms, time_fee, goods, payment, "
                                          "shift_id, pending) VALUES (%1, %2, %3, 0, %4, 0)");
    raw(insert.arg(at).arg(1).arg(big).arg(shift.id));
    raw(insert.arg(at + 1).arg(0).arg(big).arg(shift.id));
    const QDate day(2025, 7, 4);
    const PeriodTill fits = till(day, day, 0);
    EXPECT_TRUE(fits.exact);
    EXPECT_EQ(fits.byDay, (QList<DayTill>{{day, 1, 2 * big, 2, 2}}));
    ShiftReport report;
    ASSERT_TRUE(ledger().reportOfShift(shift, report).ok());
    EXPECT_EQ(report.goodsTakings, 2 * big);
    EXPECT_EQ(report.expectedCash, 2 * big + 1);

    raw(insert.arg(at + 2).arg(0).arg(2).arg(shift.id));
    EXPECT_FALSE(till(day, day, 0).exact);
    const Result refused = ledger().reportOfShift(shift, report);
    EXPECT_FALSE(refused.ok());
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerSums, testing::Values(Backend::Sqlite, Backend::PostgreSql), backendName);
