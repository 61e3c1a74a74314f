/*
 * Tests how a record's shown texts become five numeric figures: used and overtime minutes, and
 * initial, overtime and total yuan. It also covers how those figures are added as extra columns of
 * an export. recordFigures maps one eleven-text row, minutesText turns seconds into minutes, and
 * withRecordFigures appends titles or figures to each row.
 */
#include "books/record_figures.h"

#include "books/csv.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Builds the eleven shown texts of one record; only the used time, the overtime and the three fees
// vary.
QStringList shownRecord(const char *used, const char *overtime, const char *initialFee,
                        const char *overtimeFee, const char *totalFee)
{
    return {QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09"), QStringLiteral("2025/07/04 19:25:40"),
            QString::fromUtf8(used), QStringLiteral("4 小时 0 分"), QString::fromUtf8(overtime),
            QStringLiteral("30 分钟"), QStringLiteral("20 元 / 小时"), QString::fromUtf8(initialFee),
            QString::fromUtf8(overtimeFee), QString::fromUtf8(totalFee)};
}

TEST(RecordFigures, TheShownTextsAsNumbersInMinutesAndYuan)
{
    struct Case {
        const char *name;
        QStringList shown;
        QStringList figures;  // used, overtime minutes; initial, overtime, total yuan
    };
    const auto figures = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *text : texts)
            list.append(QString::fromUtf8(text));
        return list;
    };
    // 19351 seconds / 60 = 322.516... rounds to 322.52, 1 时 22 分 is 82 minutes, and 未超时 is 0. The
    // expected initial figure equals total less overtime fee (120 - 50 = 70, -5 - -5 = 0). It
    // stays empty when the overtime fee does not read.
    const Case cases[] = {
        {"a checkout with overtime", shownRecord("5 时 22 分 31 秒", "1 时 22 分", "70 元", "30 元", "￥100 元"),
         figures({"322.52", "82", "70", "30", "100"})},
        {"within the period", shownRecord("0 时 30 分 0 秒", "未超时", "70 元", "0 元", "￥70 元"),
         figures({"30", "0", "70", "0", "70"})},
        // The initial fee is what was charged, whatever the tariff text shows.
        {"tariff typed with its unit", shownRecord("6 时 21 分 41 秒", "2 时 21 分", "70元 元", "50 元", "￥120 元"),
         figures({"381.68", "141", "70", "50", "120"})},
        {"negative, a clock set back", shownRecord("0 时 -1 分 -30 秒", "未超时", "70 元", "-5 元", "￥-5 元"),
         figures({"-1.5", "0", "0", "-5", "-5"})},
        {"a second is a sixtieth", shownRecord("0 时 0 分 1 秒", "未超时", "0 元", "0 元", "￥0 元"),
         figures({"0.02", "0", "0", "0", "0"})},
        {"unreadable texts stay empty", shownRecord("很久", "?", "70 元", "三十 元", "￥100 元"),
         figures({"", "", "", "", "100"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recordFigures(c.shown), c.figures) << c.name;
}

TEST(RecordFigures, MinutesRoundToTwoDecimalsWithoutTrailingZeros)
{
    // 29 s is 0.483... minutes, shown as 0.48; 6 s is 0.10, shown as 0.1; 86400*366*100 s is
    // 52704000 minutes.
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0"}, {60, "1"}, {90, "1.5"}, {29, "0.48"}, {3, "0.05"}, {6, "0.1"}, {-1, "-0.02"},
        {86400LL * 366 * 100, "52704000"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(minutesText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(RecordFigures, AnExportGetsTitledNumberColumnsThatStayNumbers)
{
    // The eleven-cell header row gets the five titles, and the record grows to 16 cells with its
    // figures. The one-cell row gets five empty cells.
    const QList<QStringList> rows = withRecordFigures(
            {QStringList(11, QStringLiteral("t")),
             shownRecord("5 时 22 分 31 秒", "1 时 22 分", "70 元", "30 元", "￥100 元"), QStringList{QStringLiteral("x")}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).mid(11), recordFigureTitles());
    EXPECT_EQ(rows.at(0).mid(11).join(QLatin1Char(',')),
              QStringLiteral("使用时长(分钟),超时时长(分钟),初始费用(元),超时费用(元),总费用(元)"));
    EXPECT_EQ(rows.at(1).size(), 16);
    // A row that is no record gets empty figures, not numbers made up.
    EXPECT_EQ(rows.at(2), (QStringList{QStringLiteral("x"), {}, {}, {}, {}, {}}));
    // csvField keeps figures as bare numbers, a leading minus included.
    EXPECT_EQ(csvField(rows.at(1).at(11)), QByteArray("322.52"));
    EXPECT_EQ(csvField(minutesText(-90)), QByteArray("-1.5"));
}

} // namespace
