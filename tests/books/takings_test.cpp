#include "books/books_period.h"
#include "books/takings.h"
#include "books/takings_texts.h"

#include "foundation/storage_paths.h"
#include "foundation/texts.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The fixture month tests/data/books/202507.WD.txt, worked out by hand:
//   A01    07/04 ends 19:25:40  5:22:31  initial 70  overtime 30  total 100
//   A02    07/04 ends 20:30:00  2:30:00          70            0        70
//   包间1  07/05 ends 01:40:15  2:30:15         100           20       120
//   A01    07/05 ends 16:05:00  6:05:00          70           50       120
//   包间@2 07/05 ends 13:00:00  1:00:00          50            0        50
//   (a blank line: no checkout)
//   A03    cut short after five fields: left out
//   A04    total "￥100元": left out
//   A02    08/01 ends 03:00:00  5:00:00  "70元 元" = 70   20        90
// 202506.WD.txt holds one A01 checkout of 3:30:00 at ￥80 元 on 06/30.
Takings takings(std::int64_t checkouts, std::int64_t revenue, std::int64_t initial,
                std::int64_t overtime, std::int64_t seconds)
{
    return Takings{checkouts, revenue, initial, overtime, seconds};
}

class FixtureBooks : public testing::Test {
protected:
    void SetUp() override
    {
        writeFileBytes(m_storage.folder() + "History/202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
        writeFileBytes(m_storage.folder() + "History/202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
    }
    QByteArray historyFolder() const { return directoryOfPath(storagePaths().historyFilePath); }

    TestStorage m_storage;
};

TEST_F(FixtureBooks, AMonthAddsUpTheCheckoutsThatEndedInItByDayAndByItem)
{
    const Books books = tallyPeriod({BooksPeriod::Kind::Month, {2025, 7, 0}}, m_storage.store());

    // The A02 checkout of 08/01 in the July file counts for August; June's
    // file has none of July.
    EXPECT_EQ(books.total, takings(5, 460, 360, 100, 62866));
    EXPECT_EQ(books.linesLeftOut, 2);
    EXPECT_EQ(books.byDay, (QList<DayTakings>{{{2025, 7, 4}, takings(2, 170, 140, 30, 28351)},
                                              {{2025, 7, 5}, takings(3, 290, 220, 70, 34515)}}));
    EXPECT_EQ(books.byMonth, (QList<MonthTakings>{{{2025, 7, 0}, takings(5, 460, 360, 100, 62866)}}));
    EXPECT_EQ(books.byItem, (QList<ItemTakings>{{"A01", takings(2, 220, 140, 80, 41251)},
                                                {"A02", takings(1, 70, 70, 0, 9000)},
                                                {gbk("包间1"), takings(1, 120, 100, 20, 9015)},
                                                {gbk("包间@2"), takings(1, 50, 50, 0, 3600)}}));
    EXPECT_EQ(averageRevenueCents(books.total), 9200);
    EXPECT_EQ(hoursAndMinutesText(books.total.usedSeconds), gbk("17 时 27 分"));
    EXPECT_EQ(sharePermille(220, 460), 478);
    EXPECT_EQ(sharePermille(70, 460), 152);
    EXPECT_EQ(sharePermille(120, 460), 261);
    EXPECT_EQ(sharePermille(50, 460), 109);

    const Books august = tallyPeriod({BooksPeriod::Kind::Month, {2025, 8, 0}}, m_storage.store());
    EXPECT_EQ(august.total, takings(1, 90, 70, 20, 18000));
    EXPECT_EQ(august.linesLeftOut, 0) << "the lines left out ended on 07/06";
}

TEST_F(FixtureBooks, AYearAddsUpItsMonthFiles)
{
    const Books books = tallyPeriod({BooksPeriod::Kind::Year, {2025, 0, 0}}, m_storage.store());

    EXPECT_EQ(books.total, takings(7, 630, 510, 120, 80866 + 12600));
    EXPECT_EQ(books.linesLeftOut, 2);
    ASSERT_EQ(books.byMonth.size(), 3);
    EXPECT_EQ(books.byMonth.first(), (MonthTakings{{2025, 6, 0}, takings(1, 80, 80, 0, 12600)}));
    EXPECT_EQ(books.byItem.first(), (ItemTakings{"A01", takings(3, 300, 220, 80, 41251 + 12600)}));
    EXPECT_TRUE(tallyPeriod({BooksPeriod::Kind::Year, {2024, 0, 0}}, m_storage.store()).byDay.isEmpty());
}

TEST_F(FixtureBooks, ADayTakesTheCheckoutsThatEndedOnItFromItsFileAndTheOneBefore)
{
    const Books first = tallyPeriod({BooksPeriod::Kind::Day, {2025, 8, 1}}, m_storage.store());
    EXPECT_EQ(first.total, takings(1, 90, 70, 20, 18000));
    // The lines left out ended on 07/06, another day.
    EXPECT_EQ(first.linesLeftOut, 0);

    const Books sixth = tallyPeriod({BooksPeriod::Kind::Day, {2025, 7, 6}}, m_storage.store());
    EXPECT_EQ(sixth.total, Takings{});
    EXPECT_EQ(sixth.linesLeftOut, 2);

    EXPECT_EQ(tallyPeriod({BooksPeriod::Kind::Day, {2025, 7, 4}}, m_storage.store()).total,
              takings(2, 170, 140, 30, 28351));
}

TEST_F(FixtureBooks, MonthsAreThoseWithAFileNewestFirst)
{
    writeFileBytes(historyFolder() + "202412.WD.txt", {});
    writeFileBytes(historyFolder() + "notes.WD.txt", {});
    writeFileBytes(historyFolder() + "202513.WD.txt", {});
    writeFileBytes(historyFolder() + "202501.txt", {});

    EXPECT_EQ(monthsWithHistory(m_storage.store()),
              (QList<CalendarDay>{{2025, 7, 0}, {2025, 6, 0}, {2024, 12, 0}}));
    // Every month file up to the period's last month: a copy of the program
    // records into the file of the month it was started in.
    const QList<QByteArray> upToJuly{"202412.WD", "202506.WD", "202507.WD"};
    EXPECT_EQ(historyMonthsOf({BooksPeriod::Kind::Year, {2025, 0, 0}}, m_storage.store()), upToJuly);
    EXPECT_EQ(historyMonthsOf({BooksPeriod::Kind::Month, {2025, 7, 0}}, m_storage.store()), upToJuly);
    EXPECT_EQ(historyMonthsOf({BooksPeriod::Kind::Day, {2025, 6, 30}}, m_storage.store()), upToJuly.first(2));
    EXPECT_EQ(historyMonthsOf({BooksPeriod::Kind::Day, {2025, 1, 3}}, m_storage.store()), upToJuly.first(1));
    EXPECT_TRUE(historyMonthsOf({BooksPeriod::Kind::Year, {2024, 0, 0}}, m_storage.store()).size() == 1);
}

// One checkout line in the bill's texts.
QByteArray checkoutLine(const char *name, const char *start, const char *end, const char *total)
{
    return gbk(name) + '@' + start + '@' + end + gbk("@1 时 0 分 0 秒@4 小时 0 分@未超时@30 分钟@20 元 / 小时@70 元@0 元@￥")
           + total + gbk(" 元\r\n");
}

struct PeriodCase {
    const char *name;
    BooksPeriod period;
    std::int64_t checkouts;
    std::int64_t revenue;
};

TEST(BooksOfPeriods, ACheckoutCountsForTheDayItEndedWhateverFileHoldsIt)
{
    TestStorage storage;
    const QByteArray folder = directoryOfPath(storagePaths().historyFilePath);
    // A copy started in May checks out 100 yuan on 15 July; a copy started in
    // June checks out 40 yuan at 00:00:00 on 1 July and 7 yuan at 23:59:59 on
    // 31 July.
    writeFileBytes(folder + "202505.WD.txt", checkoutLine("A01", "2025/07/15 10:00:00", "2025/07/15 11:00:00", "100"));
    writeFileBytes(folder + "202506.WD.txt",
                   checkoutLine("A02", "2025/06/30 23:00:00", "2025/07/01 00:00:00", "40")
                           + checkoutLine("A03", "2025/07/31 22:59:59", "2025/07/31 23:59:59", "7"));
    const PeriodCase cases[] = {
        {"the day of the checkout in a file of two months before", {BooksPeriod::Kind::Day, {2025, 7, 15}}, 1, 100},
        {"the month of it", {BooksPeriod::Kind::Month, {2025, 7, 0}}, 3, 147},
        {"the year of it", {BooksPeriod::Kind::Year, {2025, 0, 0}}, 3, 147},
        {"the first second of a day", {BooksPeriod::Kind::Day, {2025, 7, 1}}, 1, 40},
        {"the day before it", {BooksPeriod::Kind::Day, {2025, 6, 30}}, 0, 0},
        {"the last second of a month", {BooksPeriod::Kind::Day, {2025, 7, 31}}, 1, 7},
        {"the month of the file, none ended in it", {BooksPeriod::Kind::Month, {2025, 6, 0}}, 0, 0},
        {"the month after", {BooksPeriod::Kind::Month, {2025, 8, 0}}, 0, 0},
        {"a day of the file's month", {BooksPeriod::Kind::Day, {2025, 5, 1}}, 0, 0},
    };
    for (const PeriodCase &c : cases) {
        const Books books = tallyPeriod(c.period, storage.store());
        EXPECT_EQ(books.total.checkouts, c.checkouts) << c.name;
        EXPECT_EQ(books.total.revenue, c.revenue) << c.name;
        EXPECT_EQ(books.linesLeftOut, 0) << c.name;
    }
}

// The chooser's months: those with a file, and those a use ended in whose
// file is of an earlier month, as the books count them.
TEST(BooksOfPeriods, MonthsWithCheckoutsIncludeMonthsWithoutAFile)
{
    TestStorage storage;
    const QByteArray folder = directoryOfPath(storagePaths().historyFilePath);
    // A copy started in October checks out in November and, across the year's
    // end, on 1 January; a line without an end time adds nothing; an empty
    // December file is a month all the same.
    writeFileBytes(folder + "202510.WD.txt",
                   checkoutLine("A01", "2025/10/31 23:00:00", "2025/10/31 23:30:00", "10")
                           + checkoutLine("A02", "2025/10/20 10:00:00", "2025/11/03 10:00:00", "40")
                           + checkoutLine("A03", "2025/10/31 22:00:00", "2026/01/01 00:00:00", "7")
                           + "A05@2025/10/02 10:00:00\r\n");
    writeFileBytes(folder + "202512.WD.txt", {});
    writeFileBytes(folder + "notes.WD.txt", checkoutLine("A06", "2024/02/01 10:00:00", "2024/02/01 11:00:00", "1"));

    EXPECT_EQ(monthsWithCheckouts(storage.store()),
              (QList<CalendarDay>{{2026, 1, 0}, {2025, 12, 0}, {2025, 11, 0}, {2025, 10, 0}}));
    EXPECT_EQ(tallyPeriod({BooksPeriod::Kind::Month, {2025, 11, 0}}, storage.store()).total.revenue, 40);
    FilesStore missingFolder({}, folder + "missing/202510.WD.txt");
    EXPECT_TRUE(monthsWithCheckouts(missingFolder).isEmpty());
}

struct DamageCase {
    const char *name;
    QByteArray july;  // the July file
    QByteArray june;  // the June file
    std::int64_t julyCheckouts;
    std::int64_t julyLeftOut;
    std::int64_t juneLeftOut;
};

// Every line the history window reports as unreadable (one holding a zero
// byte) is among the lines left out of the books of its day, or of its
// file's month when its day does not read.
TEST(BooksOfPeriods, EveryDamagedLineIsLeftOutOfTheBooksItBelongsTo)
{
    const QByteArray good = checkoutLine("A01", "2025/07/04 10:00:00", "2025/07/04 11:00:00", "100");
    const QByteArray zeros("\0\0\0\0\r\n", 6);
    const DamageCase cases[] = {
        {"no damage", good, {}, 1, 0, 0},
        {"a line of zero bytes, the tail of a crash", good + zeros, {}, 1, 1, 0},
        {"a line that begins with a zero byte", good + QByteArray("\0A02@x\r\n", 8), {}, 1, 1, 0},
        {"a record cut by zero bytes counts once", good + good.left(40) + zeros, {}, 1, 1, 0},
        {"a whole record before zero bytes counts and is reported",
         good.chopped(2) + QByteArray("\0\0\r\n", 4), {}, 1, 1, 0},
        {"a damaged line of June belongs to June's books", good, zeros, 1, 0, 1},
        {"a damaged line of June that ended in July", good,
         checkoutLine("A02", "2025/06/30 22:00:00", "2025/07/01 01:00:00", "9").chopped(2) + zeros, 2, 1, 0},
    };
    for (const DamageCase &c : cases) {
        TestStorage storage;
        const QByteArray folder = directoryOfPath(storagePaths().historyFilePath);
        writeFileBytes(folder + "202507.WD.txt", c.july);
        writeFileBytes(folder + "202506.WD.txt", c.june);
        const Books july = tallyPeriod({BooksPeriod::Kind::Month, {2025, 7, 0}}, storage.store());
        EXPECT_EQ(july.total.checkouts, c.julyCheckouts) << c.name;
        EXPECT_EQ(july.linesLeftOut, c.julyLeftOut) << c.name;
        EXPECT_EQ(tallyPeriod({BooksPeriod::Kind::Month, {2025, 6, 0}}, storage.store()).linesLeftOut, c.juneLeftOut)
                << c.name;
        // As many as the history window reports for the July file.
        EXPECT_GE(july.linesLeftOut, readHistoryBytes(c.july).unreadableLines) << c.name;
    }
}

TEST(BooksOfPeriods, ARecordAppendedAfterALineTornInsideACharacterCountsUnderItsOwnItem)
{
    TestStorage storage;
    // The last line was cut after the lead byte of "时", then a checkout of
    // A02 was appended.
    const QByteArray torn = checkoutLine("A01", "2025/07/04 10:00:00", "2025/07/04 11:00:00", "100").left(47);
    ASSERT_TRUE(isLeadByte(torn.back()));
    writeFileBytes(storage.historyPath(), torn);
    const QByteArray appended = checkoutLine("A02", "2025/07/04 12:00:00", "2025/07/04 13:00:00", "100");
    ASSERT_TRUE(appendHistoryLineTo(storage.historyPath(), appended.chopped(2)).ok());

    const Books books = tallyPeriod({BooksPeriod::Kind::Month, {2025, 7, 0}}, storage.store());
    EXPECT_EQ(books.byItem, (QList<ItemTakings>{{"A02", takings(1, 100, 100, 0, 3600)}}));
    EXPECT_EQ(books.linesLeftOut, 1) << "the torn line";
}

QList<QByteArray> record(const char *name, const char *end, const QByteArray &overtime,
                         const QByteArray &total)
{
    return {gbk(name), "2025/07/04 14:03:09", end, gbk("1 时 0 分 0 秒"), gbk("4 小时 0 分"),
            gbk("未超时"), gbk("30 分钟"), gbk("20 元 / 小时"), gbk("70 元"),
            overtime + gbk(" 元"), gbk("￥") + total + gbk(" 元")};
}

TEST(BooksTally, ARecordThatWouldOverflowATotalIsLeftOutOfEveryTotal)
{
    const QByteArray most("999999999999999");
    BooksTally tally;
    // 9223 records of 999999999999999 reach 9.223e18; the next one would
    // carry the revenue past 2^63 - 1.
    for (int i = 0; i < 9223; ++i)
        tally.addRecord(record("A01", "2025/07/04 19:00:00", "0", most));
    tally.addRecord(record("B02", "2025/07/05 19:00:00", "0", most));
    tally.addRecord(record("C03", "2025/07/05 19:00:00", "0", "1"));

    const Books books = tally.result();
    EXPECT_EQ(books.linesLeftOut, 1);
    EXPECT_EQ(books.total.checkouts, 9224);
    EXPECT_EQ(books.total.revenue, 9223 * 999999999999999LL + 1);
    // No row was left behind for the record that did not count.
    EXPECT_EQ(books.byDay.size(), 2);
    EXPECT_EQ(books.byDay.last().takings.revenue, 1);
    EXPECT_EQ(books.byItem.size(), 2);
    EXPECT_EQ(books.byItem.last().itemName, "C03");
}

TEST(BooksTally, NegativeAmountsAddUp)
{
    BooksTally tally;
    tally.addRecord(record("A01", "2025/07/04 19:00:00", "-30", "-4294967296"));
    tally.addRecord(record("A01", "2025/07/04 19:00:00", "5", "100"));
    const Books books = tally.result();
    EXPECT_EQ(books.total.revenue, -4294967196LL);
    EXPECT_EQ(books.total.overtimeFees, -25);
    EXPECT_EQ(books.total.initialFees, -4294967196LL + 25);
}

struct FigureCase {
    const char *name;
    std::int64_t value;
    const char *text;
};

TEST(TakingsTexts, FiguresAreWrittenWithTheirDecimals)
{
    const FigureCase hours[] = {{"zero", 0, "0 时 0 分"},
                                {"seconds dropped", 19351, "5 时 22 分"},
                                {"negative", -90, "0 时 -1 分"},
                                {"largest", std::numeric_limits<std::int64_t>::max(),
                                 "2562047788015215 时 30 分"}};
    for (const FigureCase &c : hours)
        EXPECT_EQ(hoursAndMinutesText(c.value), gbk(c.text)) << c.name;

    const FigureCase decimalHours[] = {{"zero", 0, "0.00"},
                                       {"rounded up", 19351, "5.38"},
                                       {"half a hundredth rounds away", 18, "0.01"},
                                       {"below half", 17, "0.00"},
                                       {"negative", -19351, "-5.38"}};
    for (const FigureCase &c : decimalHours)
        EXPECT_EQ(decimalHoursText(c.value), c.text) << c.name;

    const FigureCase cents[] = {{"zero", 0, "0.00"},
                                {"average", 9167, "91.67"},
                                {"below one", -5, "-0.05"},
                                {"smallest", std::numeric_limits<std::int64_t>::min(),
                                 "-92233720368547758.08"}};
    for (const FigureCase &c : cents)
        EXPECT_EQ(centsText(c.value), c.text) << c.name;

    EXPECT_EQ(permilleText(291), "29.1");
    EXPECT_EQ(permilleText(1000), "100.0");
    EXPECT_EQ(permilleText(-5), "-0.5");
}

TEST(TakingsFigures, AveragesAndSharesRoundHalfAwayFromZero)
{
    EXPECT_EQ(averageRevenueCents(Takings{}), 0);
    EXPECT_EQ(averageRevenueCents(takings(3, 100, 0, 0, 0)), 3333);
    EXPECT_EQ(averageRevenueCents(takings(8, 1, 0, 0, 0)), 13);      // 12.5 -> 13
    EXPECT_EQ(averageRevenueCents(takings(8, -1, 0, 0, 0)), -13);
    // No wrap-around in the * 100 step.
    EXPECT_EQ(averageRevenueCents(takings(1000, std::numeric_limits<std::int64_t>::max(), 0, 0, 0)),
              922337203685477581LL);
    EXPECT_EQ(sharePermille(1, 0), 0);
    EXPECT_EQ(sharePermille(1, 2000), 1);  // 0.5 -> 1
    EXPECT_EQ(sharePermille(-50, -100), 500);
    EXPECT_EQ(sharePermille(std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::max()),
              1000);
}

} // namespace
