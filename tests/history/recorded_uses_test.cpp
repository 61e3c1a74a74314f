/*
 * Checks which month files are searched for a use, and how RecordedUses finds a recorded line by
 * its first two fields. The MonthFiles fixture fixes the clock and fills a scratch folder with
 * month files and other names. It sets every file's modification time far back, so an earlier
 * month is added only where a case moves that time later. historyFilesOfUse and historyFilesOfUses
 * are then compared with the exact list of paths, in search order. The RecordedUses tests write
 * lines into scratch files, read them with RecordedUses::read, and check find() against the
 * history reader's rules. They also check that recorded() answers as find() would for each use
 * asked.
 */
#include "history/recorded_uses.h"

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <initializer_list>

#include <utility>

namespace {

// A history folder of month files, the program started in March 2025 and
// the clock in May 2025. Every file was last written long ago unless a case
// says otherwise.
class MonthFiles : public testing::Test {
protected:
    // There is no 202504.WD.txt and no 202506.WD.txt, so the expected lists show that missing
    // months are skipped. 202504.txt and notes.WD.txt are named unlike the month files.
    void SetUp() override
    {
        setFixedCurrentDateTime(45787.0 /* 2025-05-10 00:00:00 */);
        for (const char *name : {"202412.WD.txt", "202501.WD.txt", "202502.WD.txt", "202503.WD.txt",
                                 "202505.WD.txt", "202507.WD.txt", "202504.txt", "notes.WD.txt"}) {
            writeFileBytes(path(name), "x\r\n");
            // The time is set after writing, because the write itself makes the file new.
            lastWritten(name, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        }
    }
    // The clock is cleared so tests outside this fixture see the real time.
    void TearDown() override { setFixedCurrentDateTime(std::nullopt); }

    // Every path is built inside the one scratch folder.
    QByteArray path(const char *name) const { return m_folder.folder() + kPathSeparator + name; }
    QList<QByteArray> paths(std::initializer_list<const char *> names) const
    {
        QList<QByteArray> list;
        for (const char *name : names)
            list.append(path(name));
        return list;
    }
    void lastWritten(const char *name, const QDateTime &when) const
    {
        QFile file(platformPath(path(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The month file the program writes to, as one started in March 2025 would.
    QByteArray history() const { return path("202503.WD.txt"); }

    // Only this scratch file's folder() is used, and all the month files go into it.
    ScratchFile m_folder{"unused"};
};

struct UseFilesCase {
    const char *name;
    QList<QByteArray> startTimes;
    // Order matters here, because the expected paths are compared as a list.
    std::initializer_list<const char *> files;  // in the order searched
};

TEST_F(MonthFiles, AUseIsLookedUpInEveryMonthFromItsStartThroughNowAndInTheFileWrittenTo)
{
    // Worked example for "started in January": the written-to file 202503 comes first. Next come
    // the later months through May that exist (202505, since 202504.WD.txt is absent), then the
    // earlier months back to the start month, 202502 and 202501. A start that does not read falls
    // back to the month before the written-to one.
    const UseFilesCase cases[] = {
        {"started this month", {"2025/03/10 09:00:00"}, {"202503.WD.txt", "202505.WD.txt"}},
        {"started in January",
         {"2025/01/20 10:00:00"},
         {"202503.WD.txt", "202505.WD.txt", "202502.WD.txt", "202501.WD.txt"}},
        {"started on the last second of a year",
         {"2024/12/31 23:59:59"},
         {"202503.WD.txt", "202505.WD.txt", "202502.WD.txt", "202501.WD.txt", "202412.WD.txt"}},
        {"started on the first second of the current month", {"2025/05/01 00:00:00"}, {"202503.WD.txt", "202505.WD.txt"}},
        {"started after the clock was set back", {"2025/07/02 08:00:00"}, {"202503.WD.txt", "202507.WD.txt"}},
        {"start that does not read: the month before", {gbk("无")}, {"202503.WD.txt", "202502.WD.txt"}},
        {"empty start", {""}, {"202503.WD.txt", "202502.WD.txt"}},
        {"many starts: each file once",
         {"2025/03/10 09:00:00", gbk("无"), "2025/01/20 10:00:00", "2025/01/21 10:00:00"},
         {"202503.WD.txt", "202505.WD.txt", "202502.WD.txt", "202501.WD.txt"}},
        {"no starts", {}, {"202503.WD.txt"}},
    };
    for (const UseFilesCase &c : cases) {
        EXPECT_EQ(historyFilesOfUses(history(), c.startTimes), paths(c.files)) << c.name;
        // The single-use call must agree with the many-use call whenever exactly one start is
        // given.
        if (c.startTimes.size() == 1) {
            EXPECT_EQ(historyFilesOfUse(history(), c.startTimes.first()), paths(c.files)) << c.name;
        }
    }
}

TEST_F(MonthFiles, AnEarlierMonthsFileIsSearchedWhenWrittenToSinceTheUseStarted)
{
    // A copy started in December 2024 is still recording into its file.
    lastWritten("202412.WD.txt", QDateTime(QDate(2025, 3, 15), QTime(12, 0)));
    lastWritten("202501.WD.txt", QDateTime(QDate(2025, 3, 8), QTime(12, 0)));  // before the start
    // Only the December file was written after the use started, on Mar 15 against Mar 10. It is
    // added after the usual list. January, written on Mar 8, is not added.
    EXPECT_EQ(historyFilesOfUse(history(), "2025/03/10 09:00:00"),
              paths({"202503.WD.txt", "202505.WD.txt", "202412.WD.txt"}));
}

TEST_F(MonthFiles, OtherNamesGiveTheFileAlone)
{
    // notes.WD.txt has no month in its name, and 202513.WD.txt has a month 13 that is out of
    // range. Both are searched alone.
    EXPECT_EQ(historyFilesOfUse(path("notes.WD.txt"), "2025/01/20 10:00:00"), paths({"notes.WD.txt"}));
    EXPECT_EQ(historyFilesOfUse(path("202513.WD.txt"), "2025/01/20 10:00:00"), paths({"202513.WD.txt"}));
    // Another rest of the name: only files named like it.
    EXPECT_EQ(historyFilesOfUse(path("202505.txt"), "2025/04/01 10:00:00"), paths({"202505.txt", "202504.txt"}));
}

const QByteArray kStart = "2025/07/04 14:03:09";

QByteArray line(const QByteArray &name, const QByteArray &start, const QByteArray &total)
{
    // Builds an eleven-field line with the given name and start in the first two fields and the
    // total as field 10, ending in CR LF.
    return name + '@' + start + "@2025/07/04 19:25:40@a@b@c@d@e@f@g@" + total + "\r\n";
}

using Use = std::pair<QByteArray, QByteArray>;

// The answer for many uses at once is find()'s for each.
void expectRecordedAsFound(const RecordedUses &uses, const QList<Use> &asked)
{
    // recorded() gives one answer per use asked, in the same order.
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
    // The July file holds: a longer name that starts with A01, B01 with another start, "junk
    // A01@..." where A01 appears only inside a line, the trail-'@' name, and the hall.
    july.write(line("A011", kStart, "t1") + line("B01", "x", "t2") + "junk A01@" + kStart + "@\r\n"
               + line(trailAt, kStart, "t3") + line(hall, kStart, "t4"));
    june.write(line("A01", "2025/06/30 23:00:00", "t5"));
    const RecordedUses uses = RecordedUses::read({july.path(), june.path()});

    // A01 with kStart is only a prefix of "A011" or inside the "junk" line, so it matches no
    // record.
    EXPECT_FALSE(uses.find("A01", kStart)) << "a longer name or a match inside a line is no record";
    EXPECT_FALSE(uses.find("B01", kStart));
    ASSERT_TRUE(uses.find(hall, kStart));
    // Field 10 is the total, which tells apart lines that share a start.
    EXPECT_EQ(uses.find(hall, kStart)->fields.value(10), "t4");
    // A found use also carries the file it came from.
    EXPECT_EQ(uses.find(hall, kStart)->path, july.path());
    EXPECT_EQ(uses.find(trailAt, kStart)->fields.value(10), "t3");
    ASSERT_TRUE(uses.find("A01", "2025/06/30 23:00:00"));
    EXPECT_EQ(uses.find("A01", "2025/06/30 23:00:00")->path, june.path());
    EXPECT_EQ(uses.find("A011", kStart)->fields.size(), 11);
    // The asked list repeats a use and includes an empty name and start. recorded() still answers
    // as find() does for each.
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
    // The missing file is skipped, and the read goes on with the file that exists.
    const RecordedUses uses = RecordedUses::read({file.path(), file.folder() + "/missing.txt"});
    EXPECT_TRUE(uses.find("A01", kStart));
    ASSERT_TRUE(uses.find("B01", kStart));
    EXPECT_EQ(uses.find("B01", kStart)->fields.value(10), "t2");
    // C01 follows "x\n" on the same line, because a bare LF ends no line. That line's first field
    // is "x\nC01".
    EXPECT_FALSE(uses.find("C01", kStart));
    ASSERT_TRUE(uses.find("D01", kStart));
    // Reading stops at the zero byte, so D01's line gives three fields and "@f" is lost.
    EXPECT_EQ(uses.find("D01", kStart)->fields, (QList<QByteArray>{"D01", kStart, "e"}));
    // Every record the history reader shows is found with its fields.
    for (const QList<QByteArray> &record : readHistoryFile(file.path())) {
        // Records with fewer than two fields have no start, so they cannot be looked up.
        if (record.size() >= 2) {
            ASSERT_TRUE(uses.find(record[0], record[1])) << record[0].toStdString();
            EXPECT_EQ(uses.find(record[0], record[1])->fields, record);
        }
    }
    expectRecordedAsFound(uses, {{"A01", kStart}, {"B01", kStart}, {"C01", kStart}, {"D01", kStart},
                                 {"x\nC01", kStart}, {"Z", "junk"}});
    // An empty list of files gives no records and a false answer for every use asked.
    EXPECT_FALSE(RecordedUses::read({}).find("A01", kStart));
    EXPECT_EQ(RecordedUses::read({}).recorded({{"A01", kStart}}), QList<bool>{false});
}

} // namespace
