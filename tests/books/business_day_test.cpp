/*
 * Checks that books count each checkout to the business day of its end time, where a business day
 * runs from the start hour to that hour the next day. SetUp writes GBK month files into the test
 * storage, tallyPeriod sums them for days, months and years at several start hours, and
 * dayOfDateTimeText is checked on its own. The expected counts show that a period's books must
 * take lines from the following month's, and the following year's, file.
 */
#include "books/books_period.h"
#include "books/takings.h"

#include "foundation/storage_paths.h"
#include "foundation/texts.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Builds one GBK history line from name, start, end and total, with the fields between fixed; the
// total sits after the currency sign, and the CR LF ending lets lines be concatenated into a file.
QByteArray checkoutLine(const char *name, const char *start, const char *end, const char *total)
{
    return gbk(name) + '@' + start + '@' + end
           + gbk("@1 时 0 分 0 秒@4 小时 0 分@未超时@30 分钟@20 元 / 小时@70 元@0 元@￥") + total + gbk(" 元\r\n");
}

// Uses around the day's turn, each in the file of the month it started in.
// With days that start at 07:00, A04 (in August's file) closes 31 July's
// business day, and A06 and A07 (one in January's file) close 2025's last.
class BusinessDays : public testing::Test {
protected:
    void SetUp() override
    {
        // Each file is named by the month its lines started in, so at start hour 7 both A04 and
        // A07 sit in a later month's file than the business day they belong to.
        const QByteArray folder = directoryOfPath(storagePaths().historyFilePath);
        writeFileBytes(folder + "202507.WD.txt",
                       checkoutLine("A01", "2025/07/04 05:00:00", "2025/07/04 06:59:59", "10")
                               + checkoutLine("A02", "2025/07/04 06:00:00", "2025/07/04 07:00:00", "20")
                               + checkoutLine("A03", "2025/07/31 22:00:00", "2025/07/31 23:59:59", "40"));
        writeFileBytes(folder + "202508.WD.txt",
                       checkoutLine("A04", "2025/08/01 00:30:00", "2025/08/01 06:59:59", "80")
                               + checkoutLine("A05", "2025/08/01 06:00:00", "2025/08/01 07:00:00", "160"));
        writeFileBytes(folder + "202512.WD.txt",
                       checkoutLine("A06", "2025/12/31 23:00:00", "2026/01/01 03:00:00", "320"));
        writeFileBytes(folder + "202601.WD.txt",
                       checkoutLine("A07", "2026/01/01 01:00:00", "2026/01/01 02:00:00", "640"));
    }

    TestStorage m_storage;
};

struct DayCase {
    const char *name;
    int startHour;
    BooksPeriod period;
    std::int64_t checkouts;
    std::int64_t revenue;
};

TEST_F(BusinessDays, ACheckoutBeforeTheStartHourCountsToTheDayBefore)
{
    using K = BooksPeriod::Kind;
    // Revenues are ten times powers of two, so each sum shows which lines it took: at hour 7,
    // July's 150 is A01 to A04 (10+20+40+80), and 31 July's 120 is A03 plus A04, which ended at
    // 06:59:59 on 1 August.
    const DayCase cases[] = {
        // Calendar days, as always.
        {"0: a day", 0, {K::Day, {2025, 7, 4}}, 2, 30},
        {"0: the day before has none", 0, {K::Day, {2025, 7, 3}}, 0, 0},
        {"0: July", 0, {K::Month, {2025, 7, 0}}, 3, 70},
        {"0: August", 0, {K::Month, {2025, 8, 0}}, 2, 240},
        {"0: 2025", 0, {K::Year, {2025, 0, 0}}, 5, 310},
        {"0: 2026", 0, {K::Year, {2026, 0, 0}}, 2, 960},
        // From 07:00 to 07:00.
        {"7: one second before the hour", 7, {K::Day, {2025, 7, 3}}, 1, 10},
        {"7: on the hour", 7, {K::Day, {2025, 7, 4}}, 1, 20},
        {"7: a month's last day, closed in the next month's file", 7, {K::Day, {2025, 7, 31}}, 2, 120},
        {"7: July", 7, {K::Month, {2025, 7, 0}}, 4, 150},
        {"7: August", 7, {K::Month, {2025, 8, 0}}, 1, 160},
        {"7: the first of August", 7, {K::Day, {2025, 8, 1}}, 1, 160},
        {"7: December, closed in the next year's file", 7, {K::Month, {2025, 12, 0}}, 2, 960},
        {"7: 2025", 7, {K::Year, {2025, 0, 0}}, 7, 1270},
        {"7: 2026 has none", 7, {K::Year, {2026, 0, 0}}, 0, 0},
        // The latest start: 07:00 is still the day before.
        {"23: on 07:00", 23, {K::Day, {2025, 7, 3}}, 2, 30},
        {"23: the next day", 23, {K::Day, {2025, 7, 4}}, 0, 0},
    };
    for (const DayCase &c : cases) {
        const Books books = tallyPeriod(c.period, m_storage.store(), c.startHour);
        EXPECT_EQ(books.total.checkouts, c.checkouts) << c.name;
        EXPECT_EQ(books.total.revenue, c.revenue) << c.name;
        // Every fixture line is well formed, so none may be left out at any start hour.
        EXPECT_EQ(books.linesLeftOut, 0) << c.name;
    }
}

TEST_F(BusinessDays, RowsByDayAndByMonthAreBusinessDays)
{
    const Books july = tallyPeriod({BooksPeriod::Kind::Month, {2025, 7, 0}}, m_storage.store(), 7);
    QList<CalendarDay> days;
    QList<std::int64_t> revenues;
    for (const DayTakings &day : july.byDay) {
        days.append(day.day);
        revenues.append(day.takings.revenue);
    }
    // Rows are by business day: 3 July holds A01's 10, and 31 July holds A03's 40 with A04's 80.
    EXPECT_EQ(days, (QList<CalendarDay>{{2025, 7, 3}, {2025, 7, 4}, {2025, 7, 31}}));
    EXPECT_EQ(revenues, (QList<std::int64_t>{10, 20, 120}));

    const Books year = tallyPeriod({BooksPeriod::Kind::Year, {2025, 0, 0}}, m_storage.store(), 7);
    QList<CalendarDay> months;
    for (const MonthTakings &month : year.byMonth)
        months.append(month.month);
    // A06 and A07 ended on 1 January 2026 but belong to 31 December's business day, so December is
    // the last month row.
    EXPECT_EQ(months, (QList<CalendarDay>{{2025, 7, 0}, {2025, 8, 0}, {2025, 12, 0}}));
}

TEST(BusinessDayOfText, TheDayOfAnEndTime)
{
    struct Case {
        const char *text;
        int startHour;
        CalendarDay day;
    };
    // A time before the start hour belongs to the day before, across months and years: 1 March at
    // 01:00 goes to 28 February in 2025 and 29 February in leap 2024, and 22:59:59 on New Year's
    // Day at hour 23 goes to 31 December.
    const Case cases[] = {
        {"2025/07/04 00:00:00", 0, {2025, 7, 4}},
        {"2025/07/04 06:59:59", 7, {2025, 7, 3}},
        {"2025/07/04 07:00:00", 7, {2025, 7, 4}},
        {"2025/03/01 01:00:00", 7, {2025, 2, 28}},
        {"2024/03/01 01:00:00", 7, {2024, 2, 29}},
        {"2026/01/01 22:59:59", 23, {2025, 12, 31}},
        {"2026/01/01 23:00:00", 23, {2026, 1, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dayOfDateTimeText(c.text, c.startHour), c.day) << c.text << " from " << c.startHour;
    // Text that does not read as a time gives no day rather than a default one.
    EXPECT_EQ(dayOfDateTimeText("not a time", 7), std::nullopt);
}

} // namespace
