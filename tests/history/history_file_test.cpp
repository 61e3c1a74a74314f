/*
 * Checks how checkout lines are appended to the month history file and how that file is read back.
 * Each test sets up a TestStorage, writes bytes to its history path, calls the function under
 * test, and compares either the file bytes or the records. The expected file bytes come from
 * fixtures or literals. The reading cases fix the rules for splitting a file into records. CR LF
 * ends a line and '@' splits fields, except where the '@' is the trail byte of a two-byte
 * character. An empty last field is dropped. A zero byte ends the reading of its own line and
 * makes that line count as unreadable. A random-input loop holds readHistoryBytes and
 * HistoryRecords to the same result. A lowered file size limit imitates a disk that fills up in
 * the middle of a write.
 */
#include "history/history_file.h"
#include "history/history_records.h"
#include "history/recorded_uses.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <csignal>
#include <random>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

using Records = QList<QList<QByteArray>>;

// The line appended to the month file this copy writes to, as a checkout
// appends it.
Result appendHistoryLine(const QByteArray &line)
{
    // storagePaths() is looked up on every call, so the line goes to the month file of whichever
    // TestStorage is current, the same path the tests read back as storage.historyPath().
    return appendHistoryLineTo(storagePaths().historyFilePath, line);
}

// The fixture 202507.WD.txt holds exactly this record's line followed by CR LF, as the first
// append test proves byte for byte. Fields with Chinese text go through gbk() so their bytes match
// the ones stored in the file.
HistoryRecord exampleRecord()
{
    HistoryRecord record;
    record.fields = {"A01",
                     "2025/07/04 14:03:09",
                     "2025/07/04 19:25:40",
                     gbk("5 时 22 分 31 秒"),
                     gbk("4 小时 0 分"),
                     gbk("1 时 22 分"),
                     gbk("30 分钟"),
                     gbk("20 元 / 小时"),
                     gbk("70 元"),
                     gbk("30 元"),
                     gbk("￥100 元")};
    return record;
}

// The records of a month file that reads without failure.
HistoryRecords readableRecords(const QByteArray &path)
{
    // A missing file still reads as success with no records, as
    // AMissingFileOrAFolderGivesNoRecords relies on. A failed read only records a non-fatal
    // expectation here, and the caller gets whatever records were filled.
    HistoryRecords records;
    const Result result = readHistoryRecords(path, records);
    EXPECT_TRUE(result.ok()) << result.message().toStdString();
    return records;
}

void removeFolder(const QByteArray &gbkPath)
{
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // even if the folder could not be removed.
    ASSERT_TRUE(QDir(platformPath(gbkPath)).removeRecursively());
}

TEST(AppendHistoryLine, FirstCheckoutOfTheMonthCreatesTheFileWithExactlyTheRecordLine)
{
    TestStorage storage;  // started in July 2025
    ASSERT_TRUE(storage.historyPath().endsWith("202507.WD.txt"));
    // The file must be absent, so the append itself has to create it. The byte comparison then
    // proves that nothing is written before the line and only CR LF after it.
    ASSERT_FALSE(historyFileExists(storage.historyPath()));

    const Result result = appendHistoryLine(exampleRecord().toLine());
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_EQ(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
}

TEST(AppendHistoryLine, AddsAtTheEndAndNeverTouchesEarlierLines)
{
    TestStorage storage;
    const QByteArray first = fixtureBytes("202507.WD.txt");
    writeFileBytes(storage.historyPath(), first);

    HistoryRecord second = exampleRecord();
    // A different item name makes the second line distinguishable from the fixture line it
    // follows.
    second.fields[HistoryRecord::ItemName] = gbk("大厅1号");
    ASSERT_TRUE(appendHistoryLine(second.toLine()).ok());
    // A line with no '@' is still accepted as an append.
    ASSERT_TRUE(appendHistoryLine("x").ok());

    // Each append adds its own CR LF, and the earlier bytes stay as an unchanged prefix.
    EXPECT_EQ(readFileBytes(storage.historyPath()), first + second.toLine() + "\r\nx\r\n");
}

TEST(AppendHistoryLine, KeepsWritingToTheMonthOfStartUp)
{
    // The two times are two minutes apart and fall on either side of the change from July to
    // August.
    const DateTime july31 = *dateTimeFromFields({2025, 7, 31, 23, 59, 0});
    const DateTime august1 = *dateTimeFromFields({2025, 8, 1, 0, 1, 0});
    TestStorage storage(july31);
    // The clock moves to August only after the storage has fixed its month at start-up.
    setFixedCurrentDateTime(august1);
    const Result result = appendHistoryLine("A01@x");
    // The fixed clock is cleared before any ASSERT can end the test early, so a failure cannot
    // leave it set for later tests.
    setFixedCurrentDateTime(std::nullopt);

    ASSERT_TRUE(result.ok());
    const QByteArray folder = directoryOfPath(storage.historyPath());
    EXPECT_EQ(readFileBytes(folder + "202507.WD.txt"), "A01@x\r\n");
    // No August file is started, even though the clock reads August at the time of the append.
    EXPECT_FALSE(historyFileExists(folder + "202508.WD.txt"));
}

TEST(AppendHistoryLine, RecreatesTheHistoryFolderRemovedSinceStartUp)
{
    TestStorage storage;
    // The folder is gone after start-up, so the append has to create it again before writing.
    removeFolder(directoryOfPath(storage.historyPath()));

    ASSERT_TRUE(appendHistoryLine("A01@x").ok());
    EXPECT_EQ(readFileBytes(storage.historyPath()), "A01@x\r\n");
}

TEST(AppendHistoryLine, PutsTheRecordOnALineOfItsOwnAfterALineCutShort)
{
    TestStorage storage;
    const QByteArray earlier = "a@b\r\nc@d";
    writeFileBytes(storage.historyPath(), earlier);

    // The file ended in "c@d" without a line end, so the append first adds CR LF. Without that,
    // "e@f" would join c@d's line as extra fields.
    ASSERT_TRUE(appendHistoryLine("e@f").ok());
    EXPECT_EQ(readFileBytes(storage.historyPath()), earlier + "\r\ne@f\r\n");

    // A lone CR at the end is no line end either.
    writeFileBytes(storage.historyPath(), "a\r");
    ASSERT_TRUE(appendHistoryLine("b").ok());
    // Working through the bytes: "a\r" gets "\r\n" and then "b\r\n", giving "a\r\r\nb\r\n". The
    // reader then takes the first line as "a\r".
    EXPECT_EQ(readFileBytes(storage.historyPath()), "a\r\r\nb\r\n");
}

TEST(AppendHistoryLine, RefusesALineThatWouldNotReadBackAsOneRecord)
{
    TestStorage storage;
    const QByteArray earlier = fixtureBytes("202507.WD.txt");
    writeFileBytes(storage.historyPath(), earlier);

    // The four candidates hold CR LF, a lone LF, a lone CR and a zero byte. The zero-byte case
    // passes its length explicitly because a plain char* literal would stop at the zero.
    for (const QByteArray &line : {QByteArray("a\r\nb"), QByteArray("a\nb"), QByteArray("a\rb"),
                                   QByteArray("a\0b", 3)}) {
        const Result result = appendHistoryLine(line);
        EXPECT_FALSE(result.ok());
        // A refusal names the month file in platform form, so a user can tell which file was
        // involved.
        EXPECT_TRUE(result.message().contains(platformPath(storage.historyPath())))
                << result.message().toStdString();
    }
    // Nothing from any of the four refused lines reached the file.
    EXPECT_EQ(readFileBytes(storage.historyPath()), earlier);
}

TEST(AppendHistoryLine, ReportsAFileThatCannotBeWritten)
{
    TestStorage storage;
    // A folder bearing the month file's name.
    ASSERT_TRUE(QDir().mkpath(platformPath(storage.historyPath())));

    const Result result = appendHistoryLine("A01@x");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.message().isEmpty());
    // The failed append leaves the blocking folder where it is.
    EXPECT_TRUE(QFileInfo(platformPath(storage.historyPath())).isDir());
}

// The file size limit makes the write stop part-way, as a full disk would.
class FileSizeLimit {
public:
    // Saves the current RLIMIT_FSIZE and the SIGXFSZ disposition, then ignores SIGXFSZ. With the
    // signal ignored, writing past the limit fails with EFBIG instead of ending the process. Only
    // the soft limit is lowered, so the destructor is allowed to raise it again.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the signal, so SIGXFSZ never returns to its default action
    // while the lowered limit is still in force.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedSignal);
    }

private:
    // Holds both the soft and hard limits in force before construction.
    rlimit m_saved{};
    void (*m_savedSignal)(int) = nullptr;
};

TEST(AppendHistoryLine, LeavesNoPartOfALineThatCouldNotBeWrittenWhole)
{
    TestStorage storage;
    const QByteArray earlier = fixtureBytes("202507.WD.txt");
    writeFileBytes(storage.historyPath(), earlier);
    const QByteArray line = exampleRecord().toLine();

    Result result = Result::success();
    {
        // This leaves room for only 20 more bytes, far fewer than the example line needs, so the
        // write stops part-way. The inner scope lifts the limit before anything is checked.
        const FileSizeLimit limit(rlim_t(earlier.size() + 20));
        result = appendHistoryLine(line);
    }
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.message().isEmpty());
    // Whatever part of the line got written was taken back out, leaving the earlier bytes exactly
    // as they were.
    EXPECT_EQ(readFileBytes(storage.historyPath()), earlier);

    // The next append, with room again, stands on a line of its own.
    ASSERT_TRUE(appendHistoryLine(line).ok());
    // There are two records, the fixture's and this one. That shows nothing from the failed
    // attempt was left between them.
    EXPECT_EQ(readHistoryFile(storage.historyPath()).size(), 2);
}

TEST(AppendHistoryLine, ReportsAHistoryFolderThatCannotBeCreated)
{
    TestStorage storage;
    const QByteArray folder = directoryOfPath(storage.historyPath());
    removeFolder(folder);
    // A file where the folder should be.
    writeFileBytes(folder.chopped(1), "not a folder");

    const Result result = appendHistoryLine("A01@x");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.message().isEmpty());
    // The blocking file keeps its content after the failed append.
    EXPECT_EQ(readFileBytes(folder.chopped(1)), "not a folder");
}

TEST(HistoryFileExists, IsTrueForFilesOnly)
{
    TestStorage storage;
    const QByteArray folder = directoryOfPath(storage.historyPath());
    EXPECT_FALSE(historyFileExists(storage.historyPath()));
    // An empty path is not a file.
    EXPECT_FALSE(historyFileExists(QByteArray()));
    // The folder is tried both with and without its trailing separator. Neither form counts,
    // because only files do.
    EXPECT_FALSE(historyFileExists(folder));
    EXPECT_FALSE(historyFileExists(folder.chopped(1)));

    // An empty file still exists as a file.
    writeFileBytes(storage.historyPath(), {});
    EXPECT_TRUE(historyFileExists(storage.historyPath()));

    // A name with two-byte characters is found through its gbk() bytes.
    const QByteArray chineseName = folder + gbk("历史.WD.txt");
    writeFileBytes(chineseName, "x");
    EXPECT_TRUE(historyFileExists(chineseName));
}

// One table row: the file bytes, the records both readers must give as lists of fields, and how
// many lines a zero byte made unreadable (0 unless given).
struct ReadCase {
    const char *name;
    QByteArray content;
    Records records;
    qsizetype unreadableLines = 0;
};

// gtest calls this to name a failing parameter, so the case name is printed instead of the raw
// bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ReadHistoryFileTest : public testing::TestWithParam<ReadCase> {};

// Both readers, the plain one and the fast one, from the file.
TEST_P(ReadHistoryFileTest, SplitsLinesAndFieldsByTheReadingRules)
{
    const ReadCase c = GetParam();
    TestStorage storage;
    writeFileBytes(storage.historyPath(), c.content);
    // First the plain reader is checked against the file on disk and against the same bytes in
    // memory. Then HistoryRecords is checked through readHistoryRecords.
    EXPECT_EQ(readHistoryFile(storage.historyPath()), c.records);
    EXPECT_EQ(readHistoryBytes(c.content).unreadableLines, c.unreadableLines);

    const HistoryRecords records = readableRecords(storage.historyPath());
    EXPECT_EQ(records.toLists(), c.records);
    EXPECT_EQ(records.unreadableLines(), c.unreadableLines);
}

// Worked example: in "a@@b@@\r\n", splitting at each '@' gives a, empty, b, empty, empty. Only the
// last empty field is dropped, which leaves four fields. In "\x81@x@y\r\n", the '@' right after
// lead byte 0x81 is that byte's trail, so the first field is "\x81@x". In
// "\0\0\r\nx\0\0y\r\n\r\nz\0", three lines hold zeros, which gives three unreadable lines.
INSTANTIATE_TEST_SUITE_P(
        Table, ReadHistoryFileTest,
        testing::Values(
                ReadCase{"empty file", "", {}},
                ReadCase{"one line", "a@b\r\n", {{"a", "b"}}},
                ReadCase{"last line without line end", "a@b\r\nc@d", {{"a", "b"}, {"c", "d"}}},
                ReadCase{"empty line is a record without fields", "a\r\n\r\nb\r\n",
                         {{"a"}, {}, {"b"}}},
                ReadCase{"only line ends", "\r\n\r\n", {{}, {}}},
                ReadCase{"empty last field dropped", "a@b@\r\n", {{"a", "b"}}},
                ReadCase{"empty fields before the last kept", "a@@b@@\r\n", {{"a", "", "b", ""}}},
                ReadCase{"a separator alone", "@\r\n", {{""}}},
                ReadCase{"at sign in a name gives twelve fields", "A@01@2@3@4@5@6@7@8@9@10@11\r\n",
                         {{"A", "01", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}},
                // A zero byte ends the reading of its own line only.
                ReadCase{"zero byte inside a line",
                         QByteArray("a\r\nb@x\0c@d\r\ne\r\n", 15), {{"a"}, {"b", "x"}, {"e"}}, 1},
                ReadCase{"zero byte first gives no record", QByteArray("\0a\r\nb\r\n", 7), {{"b"}}, 1},
                ReadCase{"zero byte just before the line end",
                         QByteArray("a@\0\r\nb\r\n", 8), {{"a"}, {"b"}}, 1},
                ReadCase{"zero byte just after a line end", QByteArray("a\r\n\0", 4), {{"a"}}, 1},
                ReadCase{"zero bytes across several lines count once per line",
                         QByteArray("\0\0\r\nx\0\0y\r\n\r\nz\0", 14), {{"x"}, {}, {"z"}}, 3},
                ReadCase{"zero bytes left by a cut write, then an appended record",
                         QByteArray("a\r\n\0\0\0\0\r\nb@c\r\n", 14), {{"a"}, {"b", "c"}}, 1},
                // The lead byte takes the zero byte as its trail; the line
                // still ends at the CR LF after it.
                ReadCase{"zero byte after a lead byte",
                         QByteArray("x\x81\0\r\ny\r\n", 8), {{"x\x81"}, {"y"}}, 1},
                ReadCase{"zero byte between CR and LF splits no line",
                         QByteArray("a\r\0\nb\r\n", 7), {{"a\r"}}, 1},
                ReadCase{"lone line feed and carriage return stay", "a\nb\rc\r\n",
                         {{"a\nb\rc"}}},
                ReadCase{"trail byte at sign is no separator", "\x81@x@y\r\n",
                         {{"\x81@x", "y"}}},
                ReadCase{"two-byte characters", gbk("大厅1号@￥100 元\r\n"),
                         {{gbk("大厅1号"), gbk("￥100 元")}}},
                // CR and LF are never trail bytes: CR LF ends the line even
                // after a lead byte (a line torn inside a character).
                ReadCase{"lead byte before CR LF", "x\x81\r\ny\r\n", {{"x\x81"}, {"y"}}},
                ReadCase{"lead byte before CR CR LF", "x\x81\r\r\ny\r\n", {{"x\x81\r"}, {"y"}}},
                ReadCase{"lead byte, at sign, lead byte before CR LF", "a\xd4@b\xd4\r\nc@d",
                         {{"a\xd4@b\xd4"}, {"c", "d"}}},
                ReadCase{"lead byte before the at sign", "a\xb0@b\xb0\xa1@c\r\n", {{"a\xb0@b\xb0\xa1", "c"}}},
                ReadCase{"lead byte at the end of a line without line end", "a@b\x81", {{"a", "b\x81"}}},
                ReadCase{"CR alone at the end", "a\r", {{"a\r"}}},
                ReadCase{"CR CR LF ends the line at the second CR", "a\r\r\nb\r\n", {{"a\r"}, {"b"}}}));

// Bytes drawn mostly from those the reading rules care about: separators,
// line-end halves, zero bytes, lead bytes and ordinary characters.
QByteArray randomMonthBytes(std::mt19937 &random)
{
    static const char alphabet[] = {'@', '\r', '\n', '\0', 'a', 'B', '\x81', '\xb0', '\xa1', '\xff', ' '};
    // The upper bound is inclusive, so empty input is drawn too.
    std::uniform_int_distribution<int> length(0, 64);
    // sizeof counts all 11 listed chars including '\0', since the braced array has no added
    // terminator, so pick spans 0 to 10.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 1);
    QByteArray bytes;
    // The length is drawn once, in the loop's initialiser.
    for (int i = length(random); i > 0; --i)
        bytes += alphabet[pick(random)];
    return bytes;
}

void expectSameReading(const QByteArray &bytes)
{
    const HistoryReading plain = readHistoryBytes(bytes);
    const HistoryRecords fast = HistoryRecords::fromBytes(bytes);
    // The hex dump in the failure message lets a failing random input be reproduced exactly.
    ASSERT_EQ(fast.toLists(), plain.records) << bytes.toHex(' ').toStdString();
    ASSERT_EQ(fast.unreadableLines(), plain.unreadableLines) << bytes.toHex(' ').toStdString();
}

TEST(HistoryRecords, ReadsLikeThePlainReadingOnFixturesAndRandomBytes)
{
    const QByteArray sample = fixtureBytes("202507.WD.txt");
    expectSameReading(sample);
    // The fixture is repeated three times. A zero byte is then glued to the start of the next
    // copy, which makes that line unreadable. The last copy loses its final five bytes, so the
    // input ends without a line end.
    expectSameReading(sample.repeated(3) + QByteArray("\0", 1) + sample + sample.chopped(5));

    // A fixed seed makes every run draw the same 20000 inputs.
    std::mt19937 random(20250704);
    for (int i = 0; i < 20000; ++i)
        expectSameReading(randomMonthBytes(random));
}

TEST(HistoryRecords, HoldsRecordsGivenFieldByField)
{
    // Records built field by field can hold an '@' inside a field, a record with no fields, and a
    // single empty field. None of these could survive a write and read back the same way.
    const Records lists{{"a", "", "b@c"}, {}, {""}, {gbk("包间1"), "x"}};
    const HistoryRecords records(lists);
    ASSERT_EQ(records.count(), 4);
    EXPECT_EQ(records.fieldCount(1), 0);
    EXPECT_EQ(records.field(0, 2), "b@c");
    EXPECT_EQ(records.field(2, 0), "");
    EXPECT_EQ(records.toLists(), lists);
    EXPECT_EQ(records.unreadableLines(), 0);
    EXPECT_TRUE(HistoryRecords().isEmpty());
}

TEST(ReadHistoryFile, ReadsTheFixtureAsOneRecordOfElevenFields)
{
    TestStorage storage;
    writeFileBytes(storage.historyPath(), fixtureBytes("202507.WD.txt"));
    const Records records = readHistoryFile(storage.historyPath());
    const HistoryRecord expected = exampleRecord();
    ASSERT_EQ(records.size(), 1);
    // The fixture reads back as exactly the eleven fields of the example record.
    EXPECT_EQ(records[0], QList<QByteArray>(expected.fields.begin(), expected.fields.end()));
}

TEST(ReadHistoryFile, ACheckoutAppendedAfterDamageIsReadAndTheDamageStays)
{
    TestStorage storage;
    // What a power cut during an append can leave: zero bytes, no line end.
    const QByteArray damaged = fixtureBytes("202507.WD.txt") + QByteArray(6, '\0');
    writeFileBytes(storage.historyPath(), damaged);
    const HistoryRecord record = exampleRecord();

    ASSERT_TRUE(appendHistoryLine(record.toLine()).ok());

    // The append put CR LF after the zeros, so they form a line of their own instead of spoiling
    // the new record.
    EXPECT_EQ(readFileBytes(storage.historyPath()), damaged + "\r\n" + record.toLine() + "\r\n");
    const HistoryRecords records = readableRecords(storage.historyPath());
    const QList<QByteArray> fields(record.fields.begin(), record.fields.end());
    // The zero-only line starts with a zero byte, so it gives no record and counts once as
    // unreadable. The records before and after it are both read in full.
    EXPECT_EQ(records.toLists(), (Records{fields, fields}));
    EXPECT_EQ(records.unreadableLines(), 1);
}

TEST(ReadHistoryFile, ARecordAppendedAfterALineTornInsideACharacterIsARecordOfItsOwn)
{
    TestStorage storage;
    // The last line was cut after the lead byte of "时".
    const QByteArray torn = "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 \xca";
    // The torn line has no line end, and its last byte is a lead byte.
    writeFileBytes(storage.historyPath(), fixtureBytes("202507.WD.txt") + torn);
    HistoryRecord record = exampleRecord();
    record.fields[HistoryRecord::ItemName] = "A02";

    ASSERT_TRUE(appendHistoryLine(record.toLine()).ok());

    const HistoryRecord example = exampleRecord();
    const QList<QByteArray> first(example.fields.begin(), example.fields.end());
    const QList<QByteArray> appended(record.fields.begin(), record.fields.end());
    // The append's leading CR LF ends the torn line, so it reads as four fields with the lone lead
    // byte kept at the end of the fourth.
    const Records expected{first, {"A01", "2025/07/04 14:03:09", "2025/07/04 19:25:40", "5 \xca"}, appended};
    EXPECT_EQ(readHistoryFile(storage.historyPath()), expected);
    EXPECT_EQ(readableRecords(storage.historyPath()).toLists(), expected);
    const std::optional<RecordOfUse> found =
            RecordedUses::read({storage.historyPath()}).find("A02", record.fields[HistoryRecord::StartTime]);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fields, appended);
}

TEST(ReadHistoryFile, AMissingFileOrAFolderGivesNoRecords)
{
    TestStorage storage;
    EXPECT_TRUE(readHistoryFile(storage.historyPath()).isEmpty());
    EXPECT_TRUE(readHistoryFile(directoryOfPath(storage.historyPath())).isEmpty());
    EXPECT_TRUE(readHistoryFile(QByteArray()).isEmpty());
    // A missing file is no failure for readHistoryRecords either. readableRecords would flag it
    // otherwise.
    EXPECT_TRUE(readableRecords(storage.historyPath()).isEmpty());
}

TEST(ReadHistoryRecords, AFileThatCannotBeReadGivesNoRecordsAndAFailureNamingIt)
{
    TestStorage storage;
    // The records start out filled, to show that a failed read clears them.
    HistoryRecords records = HistoryRecords::fromBytes("a@b\r\n");
    ASSERT_TRUE(QDir().mkpath(platformPath(storage.historyPath())));

    const Result result = readHistoryRecords(storage.historyPath(), records);

    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message().contains(platformPath(storage.historyPath()))) << result.message().toStdString();
    EXPECT_TRUE(records.isEmpty());
    // An empty path fails here, while readHistoryFile only returns nothing for it.
    EXPECT_FALSE(readHistoryRecords(QByteArray(), records).ok());
}

TEST(ReadHistoryFile, ReadsBackEveryAppendedRecord)
{
    TestStorage storage;
    QList<QByteArray> names;
    for (int i = 0; i < 50; ++i) {
        HistoryRecord record = exampleRecord();
        record.fields[HistoryRecord::ItemName] = gbk("包间") + QByteArray::number(i);
        names.append(record.fields[HistoryRecord::ItemName]);
        // The file did not exist before, so the first of the 50 appends creates it.
        ASSERT_TRUE(appendHistoryLine(record.toLine()).ok());
    }
    const Records records = readHistoryFile(storage.historyPath());
    ASSERT_EQ(records.size(), names.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Every record read back has all the fields and is in the order it was appended.
        ASSERT_EQ(records[i].size(), HistoryRecord::FieldCount);
        EXPECT_EQ(records[i][HistoryRecord::ItemName], names[i]);
    }
}

} // namespace
