#include "receipts/receipt.h"

#include "foundation/datetime.h"
#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

HistoryRecord bill()
{
    return exampleHistoryRecord();
}

TEST(ReceiptTest, ShowsEveryTextOfTheBillAsItIs)
{
    const DateTime printed = *dateTimeFromFields({2025, 7, 4, 19, 26, 3});
    const Receipt receipt = composeReceipt(bill(), gbk("星光台球"), gbk("谢谢惠顾"), printed);
    EXPECT_EQ(receipt.venueName, gbk("星光台球"));
    EXPECT_EQ(receipt.footer, gbk("谢谢惠顾"));
    EXPECT_EQ(receipt.printedAt, gbk("打印时间：2025/07/04 19:26:03"));
    ASSERT_EQ(receipt.rows.size(), 10);
    EXPECT_EQ(receipt.rows[0], (ReceiptRow{gbk("项目名称"), gbk("A01")}));
    EXPECT_EQ(receipt.rows[2], (ReceiptRow{gbk("结束时间"), gbk("2025/07/04 19:25:40")}));
    EXPECT_EQ(receipt.rows[6], (ReceiptRow{gbk("最小计费单位"), gbk("30 分钟")}));
    EXPECT_EQ(receipt.rows[9], (ReceiptRow{gbk("超时费用"), gbk("30 元")}));
    EXPECT_EQ(receipt.total, (ReceiptRow{gbk("总费用"), gbk("￥100 元")}));
}

// A report of rows, such as a shift's: its last row is the large total.
TEST(ReceiptTest, ARowsReceiptPrintsItsLastRowAsTheTotal)
{
    const DateTime printed = *dateTimeFromFields({2025, 7, 4, 23, 5, 0});
    const QList<ReceiptRow> rows{{gbk("操作员"), gbk("小王")}, {gbk("应有现金"), "240.00"}, {gbk("差额"), "-2.00"}};
    const Receipt receipt = composeRowsReceipt(gbk("交班报告（Z）"), rows, gbk("星光台球"), {}, printed);
    EXPECT_EQ(receipt.title, gbk("交班报告（Z）"));
    EXPECT_EQ(receipt.rows, rows.first(2));
    EXPECT_EQ(receipt.total, (ReceiptRow{gbk("差额"), "-2.00"}));
    EXPECT_EQ(receipt.venueName, gbk("星光台球"));
    EXPECT_EQ(receipt.printedAt, gbk("打印时间：2025/07/04 23:05:00"));

    const Receipt empty = composeRowsReceipt(gbk("交班报告（X）"), {}, {}, {}, printed);
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.total, ReceiptRow{});
}

TEST(ReceiptTest, TakesElevenFieldsOfAStoredRecord)
{
    const HistoryRecord shortRecord = recordFromFields({"A", "B"});
    EXPECT_EQ(shortRecord.fields[1], "B");
    EXPECT_TRUE(shortRecord.fields[2].isEmpty());
    QList<QByteArray> many(12, "x");
    many[10] = "total";
    EXPECT_EQ(recordFromFields(many).fields[HistoryRecord::TotalFee], "total");
}

struct NameCase {
    const char *name;
    QByteArray item;
    const char *endTime;
    QByteArray expected;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class ReceiptFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ReceiptFileNameTest, NamesTheItemAndTheEndTime)
{
    HistoryRecord record = bill();
    record.fields[HistoryRecord::ItemName] = GetParam().item;
    record.fields[HistoryRecord::EndTime] = GetParam().endTime;
    EXPECT_EQ(receiptPdfFileName(record), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
        Names, ReceiptFileNameTest,
        testing::Values(
                NameCase{"plain", "A01", "2025/07/04 19:25:40", "A01-20250704-192540.pdf"},
                NameCase{"chinese", gbk("包厢1"), "2025/12/31 23:59:59", gbk("包厢1-20251231-235959.pdf")},
                NameCase{"unreadable_end", "A01", "", "A01.pdf"},
                NameCase{"separators", "a/b\\c:d*?", "2025/07/04 19:25:40", "a_b_c_d__-20250704-192540.pdf"},
                // The trail byte 0x5C of a two-byte character stays.
                NameCase{"trail_byte_backslash", "\x81\x5c" "1", "", "\x81\x5c" "1.pdf"},
                NameCase{"dots_only", "..", "", gbk("小票.pdf")},
                NameCase{"empty", "", "2025/07/04 19:25:40", gbk("小票-20250704-192540.pdf")}),
        caseName<NameCase>);

} // namespace
