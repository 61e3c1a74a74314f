/*
 * Tests the conversions between the settings file and typed rows, and between month history files
 * and record rows. The main property is a round trip: content read into rows and rendered back
 * gives the same bytes. Where a hand edit leaves bytes that differ, the settings reader
 * (settingsSnapshotFromContent) must still read the same values. Settings content goes through
 * settingsToRows and comes back through renderSettings or SettingsContentWriter. Month content
 * goes through monthToRows and renderMonth, and each line becomes either a typed row or a row kept
 * as its bytes (isKept). The last tests fix which month file names and which time texts are
 * accepted.
 */
#include "store/sql_rows.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The six keys compared for each item, in the order valuesReadIn appends them: the four tariff
// keys, then status and start time.
const std::array<const char *, 6> kKeys{
    storedtext::kInitialPeriodKey, storedtext::kInitialFeeKey, storedtext::kMinimumUnitKey,
    storedtext::kOvertimePriceKey, storedtext::kStatusKey,     storedtext::kStartTimeKey};

// A parse failure is reported without stopping the test, and whatever rows were filled are
// returned, so the caller's size checks still show what went wrong.
SettingsRows rowsOf(const QByteArray &content)
{
    SettingsRows rows;
    const Result read = settingsToRows(content, rows);
    EXPECT_TRUE(read) << read.message().toStdString();
    return rows;
}

// What the reader reads for every key of every listed item.
QList<QByteArray> valuesReadIn(const QByteArray &content)
{
    // The result is one flat list: each item's name followed by its six values, in file order.
    // Comparing two such lists therefore checks the order of items as well as every value.
    const SettingsSnapshot settings = settingsSnapshotFromContent(content);
    QList<QByteArray> values;
    for (const QByteArray &name : settings.itemNames) {
        values.append(name);
        for (const char *key : kKeys)
            values.append(settings.values.value(name, key));
    }
    return values;
}

// The fixture holds three items, and none of them keeps its status or start as text. The running
// state lives only in the single use, on A01.
TEST(SqlRowsSettings, FixtureRoundTripsByteForByteWithTypedValues)
{
    const QByteArray content = fixtureBytes("ROOMSETTING.ini");
    const SettingsRows rows = rowsOf(content);
    ASSERT_EQ(rows.items.size(), 3);
    EXPECT_EQ(rows.items[2].name, QStringLiteral("包间-豪华"));
    // The display order is the item's zero-based position in the file, so the third section gets
    // 2.
    EXPECT_EQ(rows.items[2].displayOrder, 2);
    // Tariff order: initial period, initial fee, minimum unit, overtime price. Each value is
    // typed, with no kept text.
    const std::array<int, 4> expected{120, 50, 15, 40};
    for (int i = 0; i < kTariffValueCount; ++i)
        EXPECT_EQ(rows.items[2].tariff[size_t(i)], (TariffValueRow{expected[size_t(i)], std::nullopt}));
    ASSERT_EQ(rows.uses.size(), 1);
    EXPECT_EQ(rows.uses[0].item, QStringLiteral("A01"));
    EXPECT_EQ(rows.uses[0].start, QDateTime(QDate(2025, 7, 4), QTime(14, 3, 9)));
    // The start is kept twice: parsed into a QDateTime and as its exact bytes, which is what
    // rendering writes back.
    EXPECT_EQ(rows.uses[0].startText, "2025/07/04 14:03:09");
    for (const ItemRow &item : rows.items)
        EXPECT_FALSE(item.statusText || item.startText) << item.name.toStdString();

    // Rendering the rows must give the fixture byte for byte.
    EXPECT_EQ(renderSettings(rows.items, rows.uses), content);
}

// A hand-edited file: every value the reader reads survives the rows, and
// rendering the rows again gives the same rows.
struct HandEdit {
    const char *what;
    // The test wraps this text in a "[B1]" header before it and a one-value "[B2]" section after
    // it, so the parser must end B1 at the next header.
    const char *section;  // UTF-8, lines after the header, CR LF each
    // The expected presence of the first item's kept status text.
    bool keepsState;      // status and start time kept as texts
};

class SqlRowsHandEdit : public testing::TestWithParam<HandEdit> {};

TEST_P(SqlRowsHandEdit, ValuesSurviveTheRows)
{
    // Two sections: B1 from the case, then B2 holding only an initial period.
    const QByteArray content = gbk("[B1]\r\n") + gbk(GetParam().section) + gbk("[B2]\r\n初始时段=1\r\n");
    const SettingsRows rows = rowsOf(content);
    ASSERT_EQ(rows.items.size(), 2);
    EXPECT_EQ(rows.items[0].statusText.has_value(), GetParam().keepsState);
    const QByteArray rendered = renderSettings(rows.items, rows.uses);
    // The rendered bytes may differ from the hand edit, for example comments dropped or values
    // quoted. The reader must still read the same value for every key.
    EXPECT_EQ(valuesReadIn(rendered), valuesReadIn(content));
    // Rendering is a fixed point: reading the rendered content again gives identical rows and
    // uses.
    const SettingsRows again = rowsOf(rendered);
    EXPECT_EQ(again.items, rows.items);
    EXPECT_EQ(again.uses, rows.uses);
}

// The state is not kept as text in two cases only: idle with "无", or running with a start in the
// stored form, once spaces around key and value are trimmed. Missing keys, an unknown status, an
// unreadable or other-form start, idle with a start, and quoted texts all keep it. Bad tariff
// values alone do not keep the state.
INSTANTIATE_TEST_SUITE_P(
        Cases, SqlRowsHandEdit,
        testing::Values(
                HandEdit{"leading zero", "初始时段=070\r\n状态=空闲中\r\n开始时间=无\r\n", false},
                HandEdit{"above the range", "初始费用=100000\r\n状态=空闲中\r\n开始时间=无\r\n", false},
                HandEdit{"highest value", "初始费用=99999\r\n最小单位=0\r\n状态=空闲中\r\n开始时间=无\r\n", false},
                HandEdit{"not a number", "超时单价=20元\r\n最小单位=-5\r\n状态=空闲中\r\n开始时间=无\r\n", false},
                HandEdit{"keys missing", "", true},
                HandEdit{"unknown status", "状态=维修中\r\n开始时间=无\r\n", true},
                HandEdit{"running, start unreadable", "状态=使用中\r\n开始时间=昨天\r\n", true},
                HandEdit{"running, start of another form", "状态=使用中\r\n开始时间=2025-07-04 14:03:09\r\n", true},
                HandEdit{"idle with a start", "状态=空闲中\r\n开始时间=2025/07/04 14:03:09\r\n", true},
                HandEdit{"quoted texts", "状态=\"' 维修 '\"\r\n开始时间='\"x\"'\r\n初始时段=\" 1\"\r\n", true},
                HandEdit{"comments and blanks", "; note\r\n\r\n  状态 = 使用中 \r\n开始时间=2025/07/04 14:03:09\r\n", false}),
        [](const testing::TestParamInfo<HandEdit> &info) { return std::to_string(info.index); });

// The exact section of each kind of item, written one after another into
// one content; a running use's start and kept texts go through the same
// quoting as every value.
struct RenderedItem {
    const char *what;
    ItemRow item;
    // The start text of a running use, or nullopt for an idle item.
    std::optional<QString> runningSince;
    // The exact section that rendering this item must produce.
    const char *section;  // UTF-8
};

ItemRow itemRow(const QString &name, std::array<TariffValueRow, kTariffValueCount> tariff,
                std::optional<QString> status = std::nullopt, std::optional<QString> start = std::nullopt)
{
    // The display order is always 0 here, because each case renders alone.
    return ItemRow{name, 0, tariff, status, start};
}

TEST(SqlRowsSettings, RendersTheExactSectionOfEachKindOfItem)
{
    // A TariffValueRow holds a typed value and a kept text. With neither set it renders as "0", as
    // the third case's initial fee shows.
    const TariffValueRow zero{0, std::nullopt};
    const TariffValueRow highest{99999, std::nullopt};
    const TariffValueRow neither{std::nullopt, std::nullopt};
    const std::array<TariffValueRow, kTariffValueCount> plain{highest, zero, {30, std::nullopt}, {20, std::nullopt}};
    // In the third case "070" is written as it stands. " 1" and "'x'" are wrapped in double
    // quotes, and the kept start `""` becomes `""""`. The kept status 维修中 is written instead of
    // the running use's state. With only a status kept, as in the last case, the idle pair is
    // written.
    const RenderedItem cases[] = {
        {"idle, lowest and highest values", itemRow(QStringLiteral("A01"), plain), std::nullopt,
         "[A01]\r\n初始时段=99999\r\n初始费用=0\r\n最小单位=30\r\n超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n"},
        {"running, Chinese name", itemRow(QStringLiteral("€包间-豪华"), plain), QStringLiteral("2025/07/04 14:03:09"),
         "[€包间-豪华]\r\n初始时段=99999\r\n初始费用=0\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n"
         "开始时间=2025/07/04 14:03:09\r\n"},
        {"kept texts win over a running use, quoted where the reader would trim",
         itemRow(QStringLiteral("B"), {TariffValueRow{std::nullopt, QStringLiteral("070")}, neither,
                                       TariffValueRow{std::nullopt, QStringLiteral(" 1")},
                                       TariffValueRow{std::nullopt, QStringLiteral("'x'")}},
                 QStringLiteral("维修中"), QStringLiteral("\"\"")),
         QStringLiteral("2025/07/04 14:03:09"),
         "[B]\r\n初始时段=070\r\n初始费用=0\r\n最小单位=\" 1\"\r\n超时单价=\"'x'\"\r\n状态=维修中\r\n"
         "开始时间=\"\"\"\"\r\n"},
        // A hand edit can leave a name whose last byte the reader takes for a
        // lead byte ("[A\xff ]"): written up to the "]" it would swallow it.
        {"a name ending in a lone lead byte", itemRow(QStringLiteral("A\uF8F5"), plain), std::nullopt,
         "[A\uF8F5 ]\r\n初始时段=99999\r\n初始费用=0\r\n最小单位=30\r\n超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n"},
        {"only a status kept: the use decides", itemRow(QStringLiteral("C"), plain, QStringLiteral("维修中")),
         std::nullopt,
         "[C]\r\n初始时段=99999\r\n初始费用=0\r\n最小单位=30\r\n超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n"},
    };
    // The single writer collects the sections of every case in turn, while expected collects the
    // same sections.
    SettingsContentWriter writer(1);
    QByteArray expected;
    for (const RenderedItem &c : cases) {
        SCOPED_TRACE(c.what);
        QList<UseRow> uses;
        // A running case gets one use. The use carries the start only as GBK text and leaves the
        // QDateTime empty.
        if (c.runningSince)
            uses.append({c.item.name, {}, unicodeToGbk(*c.runningSince)});
        // renderSettings takes the use as a UseRow, whereas the writer below takes the start as a
        // text view. Both must give the same section.
        EXPECT_EQ(renderSettings({c.item}, uses), gbk(c.section));
        const SettingsRows read = rowsOf(gbk(c.section));
        ASSERT_EQ(read.items.size(), 1);
        // Reading the section back gives the same name. For the lone-lead-byte name this shows
        // that the padding before "]" is not taken into the name.
        EXPECT_EQ(read.items[0].name, c.item.name);
        writer.appendItem(c.item, c.runningSince ? std::optional<QStringView>(*c.runningSince) : std::nullopt);
        expected += gbk(c.section);
    }
    // take returns everything appended so far and empties the writer, so a second take gives
    // nothing.
    EXPECT_EQ(writer.take(), expected);
    EXPECT_EQ(writer.take(), QByteArray());
}

TEST(SqlRowsSettings, RepeatedSectionsAreCountedAndNotTaken)
{
    // "[a1]" repeats "[A1]" apart from case. Its section is dropped and its spelling is listed in
    // repeatedNames. A2 then gets display order 1, not 2.
    const SettingsRows rows = rowsOf(gbk("[A1]\r\n状态=空闲中\r\n[a1]\r\n状态=使用中\r\n[A2]\r\n"));
    ASSERT_EQ(rows.items.size(), 2);
    EXPECT_EQ(rows.items[1].name, QStringLiteral("A2"));
    EXPECT_EQ(rows.items[1].displayOrder, 1);
    EXPECT_EQ(rows.repeatedNames, QStringList{QStringLiteral("a1")});
}

TEST(SqlRowsSettings, TextsThatAreNotGbkAreRefusedNamingTheItem)
{
    // One content has the bad byte in a section name and the other in a value. Both are refused
    // and leave no rows at all.
    for (const QByteArray &content : {QByteArray("[A\x81 B]\r\n"), QByteArray("[A1]\r\n\xd7\xb4\xcc\xac=\x81 x\r\n")}) {
        SettingsRows rows;
        const Result read = settingsToRows(content, rows);
        EXPECT_FALSE(read);
        EXPECT_TRUE(read.message().contains(QStringLiteral("GBK"))) << read.message().toStdString();
        EXPECT_TRUE(rows.items.isEmpty());
    }
}

// ---- Months ---------------------------------------------------------------------

TEST(SqlRowsMonth, FixtureRoundTripsWithTypedFields)
{
    const QByteArray bytes = fixtureBytes("202507.WD.txt");
    const QList<RecordRow> rows = monthToRows(bytes);
    ASSERT_EQ(rows.size(), 1);
    const RecordRow &row = rows[0];
    ASSERT_FALSE(row.isKept());
    EXPECT_EQ(row.itemName(), QStringLiteral("A01"));
    EXPECT_EQ(row.start, QDateTime(QDate(2025, 7, 4), QTime(14, 3, 9)));
    EXPECT_EQ(row.end, QDateTime(QDate(2025, 7, 4), QTime(19, 25, 40)));
    // 14:03:09 to 19:25:40 is 5 h 22 min 31 s, which is 19351 s.
    EXPECT_EQ(row.usedSeconds, 19351);
    EXPECT_EQ(row.initialFee, 70);
    EXPECT_EQ(row.overtimeFee, 30);
    EXPECT_EQ(row.totalFee, 100);
    EXPECT_EQ(row.initialPeriodSeconds, 4 * 3600);
    // The overtime is 1 h 22 min. Used time minus the 4 h initial period would be 1 h 22 min 31 s,
    // so the seconds do not appear.
    EXPECT_EQ(row.overtimeSeconds, 3600 + 22 * 60);
    EXPECT_EQ(row.minimumUnitSeconds, 30 * 60);
    EXPECT_EQ(row.overtimePriceYuan, 20);
    EXPECT_EQ(row.texts[HistoryRecord::TotalFee], QStringLiteral("￥100 元"));
    EXPECT_EQ(renderMonth(rows), bytes);
    const HistoryRecord record = exampleHistoryRecord();
    // The fixture's line is the example record, so building a row from that record's fields must
    // give an equal row.
    EXPECT_EQ(recordRowOf(QList<QByteArray>(record.fields.begin(), record.fields.end())), row);
}

struct MonthCase {
    const char *what;
    QByteArray bytes;
    // The expected isKept of each row, in line order.
    QList<bool> kept;  // per line
};

class SqlRowsMonthLines : public testing::TestWithParam<MonthCase> {};

TEST_P(SqlRowsMonthLines, EveryLineSurvivesTypedOrAsItsBytes)
{
    const QList<RecordRow> rows = monthToRows(GetParam().bytes);
    QList<bool> kept;
    for (const RecordRow &row : rows)
        kept.append(row.isKept());
    EXPECT_EQ(kept, GetParam().kept);
    // Every line, typed or kept, must render back to the original bytes.
    EXPECT_EQ(renderMonth(rows), GetParam().bytes);
}

QByteArray exampleLine()
{
    return exampleHistoryRecord().toLine();
}

QByteArray withField(int field, const QByteArray &text)
{
    HistoryRecord record = exampleHistoryRecord();
    // Replaces one field's text, leaving the example record otherwise valid.
    record.fields[size_t(field)] = text;
    return record.toLine();
}

// A trailing line without CR LF is kept. A lone LF or CR joins two records into one kept line.
// "\x81@" stays typed because the "@" is taken as that character's trail byte, not as a field
// separator, while "\x81 " is not GBK. A bad total fee alone does not keep the line.
INSTANTIATE_TEST_SUITE_P(
        Cases, SqlRowsMonthLines,
        testing::Values(
                MonthCase{"empty", "", {}},
                MonthCase{"two records", exampleLine() + "\r\n" + exampleLine() + "\r\n", {false, false}},
                MonthCase{"last line without its end", exampleLine() + "\r\n" + exampleLine(), {false, true}},
                MonthCase{"zero byte", exampleLine() + QByteArray("\0x\r\n", 4), {true}},
                MonthCase{"empty line", "\r\n" + exampleLine() + "\r\n", {true, false}},
                MonthCase{"ten fields", exampleLine().left(exampleLine().lastIndexOf('@')) + "\r\n", {true}},
                MonthCase{"start of another form", withField(HistoryRecord::StartTime, "2025-07-04 14:03:09") + "\r\n", {true}},
                MonthCase{"day that does not exist", withField(HistoryRecord::EndTime, "2025/02/30 10:00:00") + "\r\n", {true}},
                MonthCase{"byte that is not GBK", withField(HistoryRecord::ItemName, "A\x81 ") + "\r\n", {true}},
                MonthCase{"@ as a trail byte", withField(HistoryRecord::ItemName, "A\x81@") + "\r\n", {false}},
                MonthCase{"lone LF inside", exampleLine() + "\n" + exampleLine() + "\r\n", {true}},
                MonthCase{"lone CR inside", exampleLine() + "\r" + exampleLine() + "\r\n", {true}},
                MonthCase{"fee of another form", withField(HistoryRecord::TotalFee, "100") + "\r\n", {false}},
                MonthCase{"name holding @", withField(HistoryRecord::ItemName, "A@B") + "\r\n", {false}}),
        [](const testing::TestParamInfo<MonthCase> &info) { return std::to_string(info.index); });

TEST(SqlRowsMonth, NameHoldingAtAndUnreadableFeeStayTyped)
{
    // A typed row whose name contains "@" still has exactly FieldCount texts. An unreadable total
    // fee becomes nullopt while the other fees still read.
    const QList<RecordRow> rows = monthToRows(withField(HistoryRecord::ItemName, "A@B") + "\r\n"
                                              + withField(HistoryRecord::TotalFee, "100") + "\r\n");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].itemName(), QStringLiteral("A@B"));
    EXPECT_EQ(rows[0].texts.size(), HistoryRecord::FieldCount);
    EXPECT_EQ(rows[1].totalFee, std::nullopt);
    EXPECT_EQ(rows[1].overtimeFee, 30);
}

TEST(SqlRowsMonth, RecordAfterALineWithoutItsEndStandsOnALineOfItsOwn)
{
    // The rows come from two separate parses. The torn row is rendered with a line end added, so
    // the record after it starts on its own line.
    QList<RecordRow> rows = monthToRows("torn");
    rows += monthToRows(exampleLine() + "\r\n");
    EXPECT_EQ(renderMonth(rows), "torn\r\n" + exampleLine() + "\r\n");
}

// A month of 100,000 checkouts of many items, times and fees.
QByteArray generatedMonth(int records)
{
    QByteArray bytes;
    const QDateTime first(QDate(2025, 7, 1), QTime(0, 0, 0));
    // Item names cycle through 500 values and starts are 25 s apart. Durations run from 3600 to
    // 10799 s and fees from 70 to 469.
    for (int i = 0; i < records; ++i) {
        HistoryRecord record = exampleHistoryRecord();
        record.fields[HistoryRecord::ItemName] = gbk("大厅") + QByteArray::number(i % 500);
        record.fields[HistoryRecord::StartTime] = textOfDateTime(first.addSecs(i * 25));
        record.fields[HistoryRecord::EndTime] = textOfDateTime(first.addSecs(i * 25 + 3600 + i % 7200));
        record.fields[HistoryRecord::TotalFee] = gbk("￥") + QByteArray::number(70 + i % 400) + gbk(" 元");
        bytes += record.toLine() + "\r\n";
    }
    return bytes;
}

TEST(SqlRowsMonth, GeneratedMonthOfHundredThousandRecordsRoundTrips)
{
    const QByteArray bytes = generatedMonth(100000);
    const QList<RecordRow> rows = monthToRows(bytes);
    ASSERT_EQ(rows.size(), 100000);
    qsizetype kept = 0;
    for (const RecordRow &row : rows)
        kept += row.isKept() ? 1 : 0;
    EXPECT_EQ(kept, 0);
    // For the last record, 99999 % 400 = 399, so the fee is 469.
    EXPECT_EQ(rows[99999].totalFee, 70 + 99999 % 400);
    EXPECT_EQ(renderMonth(rows), bytes);
}

// A month name is six digits, a year and a month from 01 to 12, followed by ".WD" in upper case.
// Anything else gives 0: month 13 or 00, a sign, a lower-case suffix, seven digits, year 0000, or
// the empty name.
TEST(SqlRowsMonth, OnlyMonthFileNamesNameMonths)
{
    EXPECT_EQ(monthOfName("202507.WD"), 202507);
    EXPECT_EQ(monthNameOf(202507), "202507.WD");
    EXPECT_EQ(monthOfName("100001.WD"), 100001);
    for (const char *name : {"202513.WD", "202500.WD", "+20207.WD", "202507.wd", "2025070.WD", "000001.WD", ""})
        EXPECT_EQ(monthOfName(name), 0) << name;
}

// Only "yyyy/MM/dd HH:mm:ss" with every field at full width reads. One-digit fields, hour 24,
// missing seconds, a leading space, "无" and the empty text give nullopt.
TEST(SqlRowsTimes, OnlyTheStoredFormReads)
{
    EXPECT_EQ(dateTimeOfText("2025/07/04 14:03:09"), QDateTime(QDate(2025, 7, 4), QTime(14, 3, 9)));
    for (const QByteArray &text : {QByteArray("2025/7/4 14:03:09"), QByteArray("2025/07/04 24:00:00"),
                                   QByteArray("2025/07/04 14:03"), QByteArray(""), gbk("无"),
                                   QByteArray(" 2025/07/04 14:03:09")})
        EXPECT_EQ(dateTimeOfText(text), std::nullopt) << text.toStdString();
}

} // namespace
