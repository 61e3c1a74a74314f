/*
 * Pins down the section-header rules shared by sectionNamesIn, listSectionNames and
 * readSettingsSnapshot, then the cut made by cutSection and removeSection, and how readTariff
 * reads values. Each listing case is also parsed by IniSnapshot, so every listed name must be one
 * the reader can reach. Each removal case runs in memory and then through a scratch file, so both
 * paths must leave the same bytes. The cases cover GBK names, lone CR or LF line ends, zero bytes
 * and line ends that follow a lead byte.
 */
#include "foundation/files.h"
#include "foundation/item_store.h"

#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes an explicit length so that embedded zero bytes survive, since a plain literal conversion
// stops at the first zero. For example, bytes("[A]\r\n\0\r\n[B]\r\n", 13) keeps all 13 bytes.
QByteArray bytes(const char *s, qsizetype size) { return QByteArray(s, size); }

using SettingsFile = ScratchFile;

// ---- listSectionNames ------------------------------------------------------

struct ListCase {
    // Label passed to caseName to form each generated test name.
    const char *name;
    QByteArray content;
    // Names in the order sectionNamesIn must return them, with duplicates kept.
    QList<QByteArray> expected;
};

class SectionListing : public testing::TestWithParam<ListCase> {};

// Every name listed is a section the reader reaches by that name.
TEST_P(SectionListing, ListsHeaderNamesInFileOrder)
{
    const ListCase &c = GetParam();
    EXPECT_EQ(sectionNamesIn(c.content), c.expected);
    // Parsing the same bytes ties the listing to the reader in one direction only. A listed name
    // the reader cannot find fails here. A header the reader finds but the list leaves out, such
    // as an indented one, is allowed.
    const IniSnapshot reader = IniSnapshot::fromContent(c.content);
    for (const QByteArray &name : c.expected)
        EXPECT_TRUE(reader.hasSection(name)) << name.toStdString();
}

// In the "trail byte equal to bracket" case, the ']' right after the lead byte belongs to the
// name, so the header runs on to the next ']' and yields "\x81]x". A CR or LF after a lead byte
// still ends the line, as two later cases show.
INSTANTIATE_TEST_SUITE_P(Rules, SectionListing, testing::Values(
    ListCase{"three sections", "[S1]\r\na=1\r\n[S2]\r\na=2\r\n[S3]\r\na=3\r\n", {"S1", "S2", "S3"}},
    ListCase{"reference file", fixtureBytes("ROOMSETTING.ini"), {"A01", gbk("大厅1号"), gbk("包间-豪华")}},
    ListCase{"blank before bracket not listed", "[A]\r\n [D]\r\n\t[E]\r\n", {"A"}},
    ListCase{"bar is part of the name", "[x|y]\r\n", {"x|y"}},
    ListCase{"empty names skipped", "[]\r\n[A]\r\n[]\r\n[B]\r\n[]\r\n", {"A", "B"}},
    ListCase{"duplicates listed twice", "[A]\r\n[B]\r\n[A]\r\n", {"A", "B", "A"}},
    ListCase{"text after bracket ignored", "[A01]x\r\n", {"A01"}},
    ListCase{"name up to the first bracket", "[a]b]\r\n", {"a"}},
    ListCase{"trail byte equal to bracket", "[\x81]x]\r\n", {"\x81]x"}},
    ListCase{"lone bracket is no header", "[\r\n[A\r\nk=[B]\r\n", {}},
    ListCase{"empty file", "", {}},
    ListCase{"key lines only", "a=1\r\nb=2\r\n", {}},
    ListCase{"line feeds alone and no final line end", "[A]\n[B]", {"A", "B"}},
    ListCase{"lone carriage return ends a line", "[A]\r[B]\r\n", {"A", "B"}},
    ListCase{"carriage returns alone", "[A]\rk=1\r[B]\r", {"A", "B"}},
    ListCase{"line feed after a lead byte ends the line", "[A]\x81\n[B]\r\n[C\x81\n[D]", {"A", "B", "D"}},
    ListCase{"carriage return after a lead byte ends the line", "[A]\x81\r[B]\r\nk=\x81\r[C]", {"A", "B", "C"}},
    ListCase{"blanks and tabs inside brackets dropped", "[ A ]\r\n[\tB\t]x\r\n[ ]\r\n[C D]\r\n", {"A", "B", "C D"}},
    ListCase{"control bytes before a name dropped", "[\x01\x1f A]\r\n", {"A"}},
    ListCase{"sections after a zero byte", bytes("[A]\r\n\0\r\n[B]\r\n", 13), {"A", "B"}},
    ListCase{"sections after an end-of-text byte", "[A]\r\n\x1a\r\n[B]\r\n", {"A", "B"}}),
    caseName<ListCase>);

TEST(SectionListing, ReadsTheFile)
{
    SettingsFile file;
    // The blanks in "[ B ]" are trimmed, and the lone CR ends the line. "[C]" counts even though
    // it has no line end.
    file.write("[A]\r\n[ B ]\r[C]");
    EXPECT_EQ(listSectionNames(file.path()), (QList<QByteArray>{"A", "B", "C"}));
}

TEST(SectionListing, MissingFileGivesAnEmptyList)
{
    SettingsFile file;
    // A missing file reads as an empty list, and reading it must not create it.
    EXPECT_TRUE(listSectionNames(file.path()).isEmpty());
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(listSectionNames("").isEmpty());
}

TEST(SectionListing, SnapshotListsAndAnswersFromTheSameRead)
{
    SettingsFile file;
    // The indented header is appended so that the list and the reader visibly disagree on one
    // name.
    file.write(fixtureBytes("ROOMSETTING.ini") + " [indented]\r\nk=v\r\n");
    const SettingsSnapshot snapshot = readSettingsSnapshot(file.path());
    // Both the names and the values come from one read, so itemNames must match a separate
    // listSectionNames call on the same bytes.
    EXPECT_EQ(snapshot.itemNames, listSectionNames(file.path()));
    EXPECT_EQ(snapshot.itemNames, (QList<QByteArray>{"A01", gbk("大厅1号"), gbk("包间-豪华")}));
    EXPECT_EQ(snapshot.values.value(gbk("包间-豪华"), gbk("超时单价")), "40");
    // The reader finds an indented header that the list leaves out.
    EXPECT_EQ(snapshot.values.value("indented", "k"), "v");
    // A missing file gives an empty snapshot rather than a failure.
    EXPECT_TRUE(readSettingsSnapshot(file.path() + ".missing").itemNames.isEmpty());
}

// ---- removeSection ---------------------------------------------------------

struct RemoveCase {
    const char *name;
    QByteArray before;
    QByteArray section;
    // Expected bytes after the cut. They equal before when nothing should be cut, and the test
    // derives cutSection's expected return value from that.
    QByteArray after;
};

class SectionRemoval : public testing::TestWithParam<RemoveCase> {};

TEST_P(SectionRemoval, CutsExactlyTheFirstSection)
{
    const RemoveCase &c = GetParam();
    QByteArray content = c.before;
    // cutSection reports whether it changed the buffer. For example, "name not found" leaves
    // before == after, so the expected result is false.
    EXPECT_EQ(cutSection(content, c.section), c.before != c.after);
    EXPECT_EQ(content, c.after) << "in memory";

    SettingsFile file;
    file.write(c.before);
    // The file path must leave exactly the bytes that the in-memory cut produced.
    const Result removed = removeSection(file.path(), c.section);
    ASSERT_TRUE(removed.ok()) << removed.message().toStdString();
    EXPECT_EQ(file.content(), c.after);
}

// S2 has two keys, so a middle cut has to take every line up to the next header, not just one.
const QByteArray kThree = "[S1]\r\na=1\r\n[S2]\r\na=2\r\nb=2\r\n[S3]\r\na=3\r\n";

// Together the cases fix the cut. It starts at the first unindented header line whose trimmed name
// matches exactly, case included. It ends at the next line that begins a header, even an indented
// one, or at the end of the file. Comments after the last section go with it. An empty name cuts
// nothing.
INSTANTIATE_TEST_SUITE_P(Rules, SectionRemoval, testing::Values(
    RemoveCase{"middle", kThree, "S2", "[S1]\r\na=1\r\n[S3]\r\na=3\r\n"},
    RemoveCase{"first", kThree, "S1", "[S2]\r\na=2\r\nb=2\r\n[S3]\r\na=3\r\n"},
    RemoveCase{"last to the end of the file", kThree + "\r\n; tail\r\n", "S3",
               "[S1]\r\na=1\r\n[S2]\r\na=2\r\nb=2\r\n"},
    RemoveCase{"only section", "[S]\r\na=1\r\n", "S", ""},
    RemoveCase{"name not found", kThree, "S4", kThree},
    RemoveCase{"case matters", kThree, "s2", kThree},
    RemoveCase{"only the first of two", "[A]\r\na=1\r\n[B]\r\n[A]\r\na=2\r\n", "A", "[B]\r\n[A]\r\na=2\r\n"},
    RemoveCase{"bracket in a value does not end the cut", "[S1]\r\nnote=see [S3]\r\nb=[x\r\n[S2]\r\n", "S1",
               "[S2]\r\n"},
    RemoveCase{"header text inside a line does not start the cut", "[S1]\r\nnote=[S2]\r\n[S2]\r\na=2\r\n", "S2",
               "[S1]\r\nnote=[S2]\r\n"},
    RemoveCase{"indented header is not the one removed", " [S2]\r\na=1\r\n[S2]\r\na=2\r\n", "S2", " [S2]\r\na=1\r\n"},
    RemoveCase{"indented header ends the cut", "[S1]\r\na=1\r\n  [S2]\r\na=2\r\n", "S1", "  [S2]\r\na=2\r\n"},
    RemoveCase{"header line with text after the bracket", "[S1] old\r\na=1\r\n[S2]\r\n", "S1", "[S2]\r\n"},
    RemoveCase{"longer name is another section", "[S10]\r\na=1\r\n[S1]\r\na=2\r\n", "S1", "[S10]\r\na=1\r\n"},
    RemoveCase{"bytes after a zero byte kept", bytes("[S1]\r\na=\0x\r\n[S2]\r\nb=\0y\r\n", 24), "S1",
               bytes("[S2]\r\nb=\0y\r\n", 12)},
    RemoveCase{"zero byte before the section", bytes("x\0y\r\n[S1]\r\na=1\r\n[S2]\r\n", 22), "S1",
               bytes("x\0y\r\n[S2]\r\n", 11)},
    RemoveCase{"line feeds alone", "[S1]\na=1\n[S2]\nb=2\n", "S1", "[S2]\nb=2\n"},
    RemoveCase{"carriage returns alone", "[S1]\ra=1\r[S2]\rb=2\r", "S1", "[S2]\rb=2\r"},
    RemoveCase{"cut ends at a header after a lone carriage return", "[S1]\r\na=1\r[S2]\r\n", "S1", "[S2]\r\n"},
    RemoveCase{"cut ends at a header after a lead byte and a line feed", "[S1]\r\na=\x81\n[S2]\r\n", "S1",
               "[S2]\r\n"},
    RemoveCase{"blanks inside brackets", "[S1]\r\na=1\r\n[ S2\t]\r\nb=2\r\n[S3]\r\n", "S2",
               "[S1]\r\na=1\r\n[S3]\r\n"},
    RemoveCase{"blanks inside brackets with text after", "[ S1 ] old\r\na=1\r\n[S2]\r\n", "S1", "[S2]\r\n"},
    RemoveCase{"empty name cuts nothing", "[]\r\na=1\r\n[ ]\r\n", "", "[]\r\na=1\r\n[ ]\r\n"},
    RemoveCase{"gbk name", gbk("[大厅1号]\r\n状态=空闲中\r\n[包间]\r\n"), gbk("大厅1号"), gbk("[包间]\r\n")},
    RemoveCase{"reference file item", fixtureBytes("ROOMSETTING.ini"), "A01",
               fixtureBytes("ROOMSETTING.ini").mid(fixtureBytes("ROOMSETTING.ini").indexOf("\n[") + 1)}),
    caseName<RemoveCase>);

TEST(SectionRemoval, MissingFileStaysMissing)
{
    SettingsFile file;
    // Removing from a missing file succeeds and must not create the file.
    EXPECT_TRUE(removeSection(file.path(), "S").ok());
    EXPECT_FALSE(file.exists());
}

TEST(SectionRemoval, UnreadableFileIsReportedAndKept)
{
    SettingsFile file;
    // A folder at the settings path makes the read fail. The message must name the path, and the
    // folder must stay in place.
    ASSERT_TRUE(QDir().mkpath(platformPath(file.path())));
    const Result removed = removeSection(file.path(), "S");
    EXPECT_FALSE(removed.ok());
    EXPECT_TRUE(removed.message().contains(platformPath(file.path()))) << removed.message().toStdString();
    EXPECT_TRUE(QFileInfo(platformPath(file.path())).isDir());
}

// ---- Tariffs -----------------------------------------------------------------

TEST(Tariffs, ReadWithoutDefaults)
{
    // The reference file gets an [odd] section appended, whose first value is not a number and
    // whose second is padded with blanks.
    const IniSnapshot settings = IniSnapshot::fromContent(
            fixtureBytes("ROOMSETTING.ini") + "[odd]\r\n" + gbk("初始时段") + "=abc\r\n" + gbk("超时单价")
            + "= 12 \r\n");
    EXPECT_EQ(readTariff(settings, "A01"), kDefaultTariff);
    EXPECT_EQ(readTariff(settings, gbk("包间-豪华")), (Tariff{120, 50, 15, 40}));
    // A missing section gives a value-initialised Tariff, not kDefaultTariff.
    EXPECT_EQ(readTariff(settings, "missing"), Tariff{});
    // The unparseable value reads as 0 and the blank-padded one as 12, which gives {0, 0, 0, 12}.
    EXPECT_EQ(readTariff(settings, "odd"), (Tariff{0, 0, 0, 12}));
}

} // namespace
