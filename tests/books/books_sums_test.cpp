#include "books/books_period.h"
#include "books/takings.h"

#include "store/files_transfer.h"
#include "store/sql_store.h"
#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// One line of a month file: the first A01 checkout of the fixture month with
// another item, other times and another used duration.
QByteArray line(const QByteArray &item, const char *start, const char *end, const char *used = "1 时 0 分 0 秒")
{
    QList<QByteArray> fields = fixtureBytes("books/202507.WD.txt").split('\r').first().split('@');
    fields[0] = item;
    fields[1] = start;
    fields[2] = end;
    fields[3] = gbk(used);
    return fields.join('@');
}

// August: every kind of line a database keeps as its bytes, between typed
// records, so that a kept line's item comes before a typed one's.
QByteArray augustBytes()
{
    return line("X\x81\x7f", "2025/08/02 10:00:00", "2025/08/02 11:00:00") + "\r\n"  // not GBK: kept
           + line("C01", "2025/08/02 12:00:00", "2025/08/02 13:00:00") + "\r\n"
           + line("C01", "2025/08/03 12:00:00", "2025/08/03 13:00:00", "一小时") + "\r\n"  // no duration
           + line("D01", "2025/08/03 14:00:00", "2025/08/03 15:00:00") + QByteArray("\0tail\r\n", 7)
           + line("A05", "2025/08/04 09:00:00", "2025/13/04 10:00:00") + "\r\n"  // no end day
           + "\r\n"
           + line("E01", "2025/08/04 12:00:00", "2025/08/04 13:00:00");  // last line, no line end
}

// The books the database sums are the books of the same months read from
// their files, for every kind of period, with every kind of line the
// database keeps as its bytes.
TEST(BooksOnTheDatabase, AreTheBooksOfTheSameMonthsReadFromFiles)
{
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    needCoreApplication();
    TestStorage files;
    writeFileBytes(files.folder() + "History/202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
    writeFileBytes(files.folder() + "History/202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
    writeFileBytes(files.folder() + "History/202508.WD.txt", augustBytes());
    ScratchDatabase database;
    TransferCounts counts;
    ASSERT_TRUE(importFilesStore(database.uri(), files.folder(), [](const QString &) {}, counts)) << "import";
    ASSERT_GE(counts.unreadableLines, 4);
    SqlStore sql(database.uri(), 202508, QStringLiteral("desk"));
    ASSERT_TRUE(sql.open());
    // The server sums: the books do not fall back on reading the months.
    ASSERT_TRUE(sql.tallyRecords(TallyDays{20250101, 20251231, 202512}).has_value());

    const BooksPeriod periods[] = {
            {BooksPeriod::Kind::Month, {2025, 7, 0}},
            {BooksPeriod::Kind::Month, {2025, 8, 0}},   // from the July file and kept lines
            {BooksPeriod::Kind::Month, {2025, 6, 0}},
            {BooksPeriod::Kind::Month, {2025, 9, 0}},   // nothing ended in it
            {BooksPeriod::Kind::Year, {2025, 0, 0}},
            {BooksPeriod::Kind::Year, {2024, 0, 0}},
            {BooksPeriod::Kind::Day, {2025, 7, 5}},
            {BooksPeriod::Kind::Day, {2025, 7, 6}},     // only lines left out
            {BooksPeriod::Kind::Day, {2025, 8, 1}},     // first day of a month, from the month before
            {BooksPeriod::Kind::Day, {2025, 8, 3}},     // a damaged line and a duration that does not read
            {BooksPeriod::Kind::Day, {2025, 6, 30}},    // last day of a month
    };
    for (const BooksPeriod &period : periods) {
        SCOPED_TRACE(testing::Message() << int(period.kind) << ' ' << period.start.year << '/'
                                        << period.start.month << '/' << period.start.day);
        EXPECT_EQ(tallyPeriod(period, sql), tallyPeriod(period, files.store()));
    }

    // August as worked out by hand: the items in the order they first appear,
    // the kept line's item before the typed one after it.
    const Books august = tallyPeriod({BooksPeriod::Kind::Month, {2025, 8, 0}}, sql);
    QList<QByteArray> items;
    for (const ItemTakings &item : august.byItem)
        items.append(item.itemName);
    EXPECT_EQ(items, (QList<QByteArray>{"A02", "X\x81\x7f", "C01", "D01", "E01"}));
    EXPECT_EQ(august.total.checkouts, 5);
    EXPECT_EQ(august.linesLeftOut, 3);  // the duration, the damaged line, the end day
}

} // namespace
