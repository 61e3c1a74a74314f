#include "history/recorded_uses.h"

#include "foundation/files.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct MonthCase {
    const char *path;
    QList<QByteArray> expected;
};

class HistoryFilesOfUseTest : public testing::TestWithParam<MonthCase> {};

TEST_P(HistoryFilesOfUseTest, AreTheMonthsFileThenThePreviousMonths)
{
    EXPECT_EQ(historyFilesOfUse(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
        Months, HistoryFilesOfUseTest,
        testing::Values(MonthCase{"/d/History/202507.WD.txt", {"/d/History/202507.WD.txt", "/d/History/202506.WD.txt"}},
                        MonthCase{"/d/History/202501.WD.txt", {"/d/History/202501.WD.txt", "/d/History/202412.WD.txt"}},
                        MonthCase{"202510.WD.txt", {"202510.WD.txt", "202509.WD.txt"}},
                        MonthCase{"/d/History/other.txt", {"/d/History/other.txt"}},
                        MonthCase{"/d/History/202513.WD.txt", {"/d/History/202513.WD.txt"}}));

const QByteArray kStart = "2025/07/04 14:03:09";

QByteArray line(const QByteArray &name, const QByteArray &start, const QByteArray &total)
{
    return name + '@' + start + "@2025/07/04 19:25:40@a@b@c@d@e@f@g@" + total + "\r\n";
}

using Use = std::pair<QByteArray, QByteArray>;

// The answer for many uses at once is find()'s for each.
void expectRecordedAsFound(const RecordedUses &uses, const QList<Use> &asked)
{
    const QList<bool> recorded = uses.recorded(asked);
    ASSERT_EQ(recorded.size(), asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i)
        EXPECT_EQ(recorded[i], bool(uses.find(asked[i].first, asked[i].second))) << asked[i].first.toStdString();
}

TEST(RecordedUses, FindsTheLineWhoseFirstTwoFieldsAreTheUse)
{
    ScratchFile july("202507.WD.txt");
    ScratchFile june("202506.WD.txt");
    const QByteArray hall = gbk("大厅1号");
    const QByteArray trailAt = gbk("籃球1");  // its second byte is "@"
    july.write(line("A011", kStart, "t1") + line("B01", "x", "t2") + "junk A01@" + kStart + "@\r\n"
               + line(trailAt, kStart, "t3") + line(hall, kStart, "t4"));
    june.write(line("A01", "2025/06/30 23:00:00", "t5"));
    const RecordedUses uses = RecordedUses::read({july.path(), june.path()});

    EXPECT_FALSE(uses.find("A01", kStart)) << "a longer name or a match inside a line is no record";
    EXPECT_FALSE(uses.find("B01", kStart));
    ASSERT_TRUE(uses.find(hall, kStart));
    EXPECT_EQ(uses.find(hall, kStart)->fields.value(10), "t4");
    EXPECT_EQ(uses.find(hall, kStart)->path, july.path());
    EXPECT_EQ(uses.find(trailAt, kStart)->fields.value(10), "t3");
    ASSERT_TRUE(uses.find("A01", "2025/06/30 23:00:00"));
    EXPECT_EQ(uses.find("A01", "2025/06/30 23:00:00")->path, june.path());
    EXPECT_EQ(uses.find("A011", kStart)->fields.size(), 11);
    expectRecordedAsFound(uses, {{"A01", kStart}, {"B01", kStart}, {hall, kStart}, {trailAt, kStart},
                                 {"A01", "2025/06/30 23:00:00"}, {"A011", kStart}, {hall, kStart},
                                 {"B01", "x"}, {"junk A01", kStart}, {"", ""}});
}

TEST(RecordedUses, ReadsAsTheHistoryReaderDoes)
{
    ScratchFile file("202507.WD.txt");
    // A zero byte ends only the reading of its own line: a record after a
    // damaged line is found, and the damaged one is read up to the zero byte.
    // A bare line feed ends no line.
    file.write(line("A01", kStart, "t1") + "x\n" + line("C01", kStart, "t3") + QByteArray("Z\0junk\r\n", 8)
               + line("B01", kStart, "t2") + "D01@" + kStart + QByteArray("@e\0@f\r\n", 8));
    const RecordedUses uses = RecordedUses::read({file.path(), file.folder() + "/missing.txt"});
    EXPECT_TRUE(uses.find("A01", kStart));
    ASSERT_TRUE(uses.find("B01", kStart));
    EXPECT_EQ(uses.find("B01", kStart)->fields.value(10), "t2");
    EXPECT_FALSE(uses.find("C01", kStart));
    ASSERT_TRUE(uses.find("D01", kStart));
    EXPECT_EQ(uses.find("D01", kStart)->fields, (QList<QByteArray>{"D01", kStart, "e"}));
    // Every record the history reader shows is found with its fields.
    for (const QList<QByteArray> &record : readHistoryFile(file.path())) {
        if (record.size() >= 2) {
            ASSERT_TRUE(uses.find(record[0], record[1])) << record[0].toStdString();
            EXPECT_EQ(uses.find(record[0], record[1])->fields, record);
        }
    }
    expectRecordedAsFound(uses, {{"A01", kStart}, {"B01", kStart}, {"C01", kStart}, {"D01", kStart},
                                 {"x\nC01", kStart}, {"Z", "junk"}});
    EXPECT_FALSE(RecordedUses::read({}).find("A01", kStart));
    EXPECT_EQ(RecordedUses::read({}).recorded({{"A01", kStart}}), QList<bool>{false});
}

} // namespace
