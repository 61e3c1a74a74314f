/*
 * Tests the INI layer against profile-style rules: how content splits into lines, how a section
 * and key are looked up, how a single value is written in place, and how a batch of writes is
 * applied at once. Every reading case goes through the content reader, the file reader and
 * `IniSnapshot`, and all of them must give the same bytes. Every writing case runs once in memory
 * through `applyIniWrites` and once on disk through `writeIniValue`, and the two results must
 * match. A batch through `writeIniValues` must leave the same bytes as its single writes made one
 * after another. Refused writes must leave the file unchanged and name its path. The last tests
 * feed noise and odd files, and check atomicity with a concurrent reader thread and with a writer
 * process killed mid-write.
 */
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stored_texts.h"

#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <optional>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// With a negative size the byte array stops at the first zero byte, as the plain `char*`
// constructor does. An explicit size keeps embedded zero bytes: `bytes("a\0b", 3)` is three bytes,
// while `bytes("a\0b")` is just "a".
QByteArray bytes(const char *s, qsizetype size = -1)
{
    return size < 0 ? QByteArray(s) : QByteArray(s, size);
}

// A settings file of the test's own.
class IniFile : public ScratchFile {
public:
    // Every `IniFile` uses the name settings.ini, and the writing test checks that this is the
    // only file in the folder afterwards. Changing the name here means changing those checks too.
    IniFile() : ScratchFile("settings.ini") {}
};

// ---- Lines -----------------------------------------------------------------

struct LinesCase {
    // Used both as the gtest case name (through `caseName`) and for readable failure output.
    const char *name;
    QByteArray content;
    // Expected line bodies in order, each without its line end. Zero bytes in them count, which is
    // why cases build these with `bytes(..., n)`.
    QList<QByteArray> bodies;
    // Checked only when at least one line exists, because empty content produces no callback at
    // all.
    bool lastHasLineEnd;
};

class IniLines : public testing::TestWithParam<LinesCase> {};

// The lines cover the content without gap or overlap; each body is the line
// without its line end.
TEST_P(IniLines, SplitAtEveryKindOfLineEnd)
{
    const LinesCase &c = GetParam();
    QList<QByteArray> bodies;
    // Offset where the next line must start. It begins at 0, so the first line must start at the
    // first byte.
    qsizetype next = 0;
    bool lastHasLineEnd = false;
    // The callback returns true to keep iterating; every line must be visited for the coverage
    // check below to mean anything.
    forEachIniLine(c.content, [&](const IniLine &line) {
        // Each line starts exactly where the previous one ended, which proves there is no gap or
        // overlap between lines.
        EXPECT_EQ(line.start, next);
        EXPECT_LE(line.bodyEnd, line.end);
        bodies.append(line.body.toByteArray());
        next = line.end;
        lastHasLineEnd = line.hasLineEnd;
        return true;
    });
    // After the last line the running end must equal the content size, so no trailing bytes were
    // dropped.
    EXPECT_EQ(next, c.content.size());
    EXPECT_EQ(bodies, c.bodies);
    if (!c.bodies.isEmpty()) {
        EXPECT_EQ(lastHasLineEnd, c.lastHasLineEnd);
    }
}

// Worked example: "a\n\rb" gives three bodies, because the LF ends "a" and the CR that follows is
// a line end of its own, closing an empty line. In "a\r\r\nb" the first CR ends "a", since no LF
// follows it, and the CR LF then closes an empty line. An 0x81 byte before an LF or a CR does not
// keep that byte from ending the line. Zero and 0x1a bytes never end a line.
INSTANTIATE_TEST_SUITE_P(Rules, IniLines, testing::Values(
    LinesCase{"empty", "", {}, false},
    LinesCase{"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}, true},
    LinesCase{"no final line end", "a\r\nb", {"a", "b"}, false},
    LinesCase{"line feeds alone", "a\nb\n", {"a", "b"}, true},
    LinesCase{"carriage returns alone", "a\rb\r", {"a", "b"}, true},
    LinesCase{"line feed then carriage return", "a\n\rb", {"a", "", "b"}, false},
    LinesCase{"carriage return before a line end", "a\r\r\nb", {"a", "", "b"}, false},
    LinesCase{"only a line end", "\r\n", {""}, true},
    LinesCase{"only a carriage return", "\r", {""}, true},
    LinesCase{"lead byte before a line feed", "\x81\nb", {"\x81", "b"}, false},
    LinesCase{"lead byte before a carriage return", "a\x81\r\nb", {"a\x81", "b"}, false},
    LinesCase{"zero byte and end-of-text byte inside", bytes("a\0b\x1a\nc", 6), {bytes("a\0b\x1a", 4), "c"}, false}),
    caseName<LinesCase>);

// ---- Reading -------------------------------------------------------------

struct ReadCase {
    const char *name;
    QByteArray content;
    // Section, key and default are passed unchanged to each reader, so the trimming and folding
    // rules are tested on the arguments as well as on the file.
    QByteArray section;
    QByteArray key;
    QByteArray defaultValue;
    // For missing keys this is the default after its own trimming and cutting, not always the
    // default as given.
    QByteArray expected;
};

class IniReading : public testing::TestWithParam<ReadCase> {};

// Every row is read every way: a single read of the content or of the file,
// and from a snapshot of either, by plain and by prepared names; they must
// never disagree.
TEST_P(IniReading, FindsTheValueByTheProfileRules)
{
    const ReadCase &c = GetParam();
    // The same content is also written to disk, so the file-based readers see exactly the bytes
    // the in-memory readers see.
    IniFile file;
    file.write(c.content);
    // Five routes that must agree: the content reader, the file reader, a snapshot of the content
    // by plain names, the same snapshot by `IniName` values, and a snapshot read from the file.
    EXPECT_EQ(readIniValueIn(c.content, c.section, c.key, c.defaultValue), c.expected);
    EXPECT_EQ(readIniValue(file.path(), c.section, c.key, c.defaultValue), c.expected);
    const IniSnapshot snapshot = IniSnapshot::fromContent(c.content);
    EXPECT_EQ(snapshot.value(c.section, c.key, c.defaultValue), c.expected);
    EXPECT_EQ(snapshot.value(IniName(c.section), IniName(c.key), c.defaultValue), c.expected);
    EXPECT_EQ(IniSnapshot::read(file.path()).value(c.section, c.key, c.defaultValue), c.expected);
}

// 20000 bytes, well past the 10239 bytes that any value read back can hold.
const QByteArray kLongValue(20000, 'v');

// Worked example, "long default cut after its blanks": the default is 10238 'd', two spaces, 'x'
// and nine spaces, 10250 bytes in all. Trailing spaces go first, leaving 10241 bytes. The cut to
// 10239 then keeps 10238 'd' and one space, and that space stays because trimming is already done.
// In "trail bytes never fold" the 0x41 follows 0x81, so it is not case-folded and "\x81\x61" does
// not match. In "trail byte equal to bracket" the first ']' belongs to 0x81, and the second ']'
// closes the header.
INSTANTIATE_TEST_SUITE_P(Rules, IniReading, testing::Values(
    ReadCase{"plain", "[S]\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"ascii case folds", "[Abc]\r\nKey=1\r\n", "aBC", "kEY", "d", "1"},
    ReadCase{"trail bytes never fold", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k", "d", "d"},
    ReadCase{"trail byte equal to bracket", "[\x81]]\r\nk=1\r\n", "\x81]", "k", "d", "1"},
    ReadCase{"gbk names", gbk("[大厅1号]\r\n状态=空闲中\r\n"), gbk("大厅1号"), gbk("状态"), "", gbk("空闲中")},
    ReadCase{"blanks before header", " \t[S]\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"text after bracket ignored", "[S] note\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"blanks and tabs inside brackets dropped", "[ \tS\t ]\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"blanks inside brackets dropped with text after", " [ S ] note\r\nk=1\r\n", "s", "k", "d", "1"},
    ReadCase{"control bytes before a header name dropped", "[\x01 S]\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"blanks within a header name kept", "[a b]\r\nk=1\r\n", "a b", "k", "d", "1"},
    ReadCase{"blanks within a header name matter", "[a b]\r\nk=1\r\n", "ab", "k", "d", "d"},
    ReadCase{"keys under a blank header belong to no named section", "[ ]\r\nk=1\r\n[S]\r\n", "S", "k", "d", "d"},
    ReadCase{"header without closing bracket", "[S\r\nk=1\r\n", "S", "k", "d", "d"},
    ReadCase{"blanks and tabs around key and value", "[S]\r\n \tk \t= \tv v\t \r\n", "S", "k", "d", "v v"},
    ReadCase{"double quotes removed", "[S]\r\nk=\"v\"\r\n", "S", "k", "", "v"},
    ReadCase{"single quotes removed", "[S]\r\nk='v'\r\n", "S", "k", "", "v"},
    ReadCase{"blanks inside quotes kept", "[S]\r\nk= \" v \" \r\n", "S", "k", "", " v "},
    ReadCase{"only one pair removed", "[S]\r\nk=\"\"v\"\"\r\n", "S", "k", "", "\"v\""},
    ReadCase{"unmatched quotes kept", "[S]\r\nk=\"v'\r\n", "S", "k", "", "\"v'"},
    ReadCase{"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "", "\""},
    ReadCase{"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", "d", ""},
    ReadCase{"empty value is no default", "[S]\r\nk=\r\n", "S", "k", "d", ""},
    ReadCase{"value keeps later equals", "[S]\r\nk=a=b\r\n", "S", "k", "", "a=b"},
    ReadCase{"missing key gives default", "[S]\r\nk=1\r\n", "S", "j", "d", "d"},
    ReadCase{"missing key without default", "[S]\r\nk=1\r\n", "S", "j", "", ""},
    ReadCase{"missing section gives default", "[S]\r\nk=1\r\n", "T", "k", "d", "d"},
    ReadCase{"line without equals is no key", "[S]\r\nk\r\n", "S", "k", "d", "d"},
    ReadCase{"empty section argument", "[S]\r\nk=1\r\n", "", "k", "d", ""},
    ReadCase{"blank section argument", "[S]\r\nk=1\r\n", " \t", "k", "d", ""},
    ReadCase{"empty key argument", "[S]\r\nk=1\r\n", "S", "", "d", ""},
    ReadCase{"key with leading control bytes out of reach", bytes("[S]\r\n\x1d\0k=1\r\n", 13), "S", bytes("\x1d\0k", 3), "d", "d"},
    ReadCase{"control bytes before arguments trimmed", "[S]\r\nk=1\r\n", "\x01\t S", "\x1f k", "d", "1"},
    ReadCase{"trailing blanks of arguments ignored", "[S]\r\nk=1\r\n", "S \t", "k ", "d", "1"},
    ReadCase{"value of 10239 bytes whole", "[S]\r\nk=" + QByteArray(10239, 'v') + "\r\n", "S", "k", "", QByteArray(10239, 'v')},
    ReadCase{"value of 10240 bytes cut", "[S]\r\nk=" + QByteArray(10240, 'v') + "\r\n", "S", "k", "", QByteArray(10239, 'v')},
    ReadCase{"long value cut", "[S]\r\nk=" + kLongValue + "\r\n", "S", "k", "", QByteArray(10239, 'v')},
    ReadCase{"first duplicate section wins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\nj=3\r\n", "S", "k", "d", "1"},
    ReadCase{"later duplicate section unseen", "[S]\r\nk=1\r\n[S]\r\nj=3\r\n", "S", "j", "d", "d"},
    ReadCase{"first duplicate key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "d", "1"},
    ReadCase{"keys before first header belong nowhere", "k=0\r\n[S]\r\n", "S", "k", "d", "d"},
    ReadCase{"keys before first header ignored", "k=0\r\n[S]\r\nk=1\r\n", "S", "k", "d", "1"},
    ReadCase{"line feeds alone", "[S]\nk=1\nj=2\n", "S", "j", "d", "2"},
    ReadCase{"lone carriage return ends a line", "[A]\r\nk=v\rj=w\r\n", "A", "k", "", "v"},
    ReadCase{"line after a lone carriage return", "[A]\r\nk=v\rj=w\r\n", "A", "j", "", "w"},
    ReadCase{"carriage return before a line end ends a line", "[S]\r\nk=a\r\r\n", "S", "k", "", "a"},
    ReadCase{"carriage returns alone", "[S]\rk=1\rj=2\r", "S", "j", "d", "2"},
    ReadCase{"carriage returns alone without a final one", "[S]\rk=1\rj=2", "S", "j", "d", "2"},
    ReadCase{"line feed then carriage return is two line ends", "[S]\n\rk=1\n\r", "S", "k", "d", "1"},
    ReadCase{"line feed after a lead byte ends the line", "[S]\r\nk=1\x81\nj=2\r\n", "S", "j", "d", "2"},
    ReadCase{"lead byte before a line feed stays in the value", "[S]\r\nk=1\x81\nj=2\r\n", "S", "k", "d", "1\x81"},
    ReadCase{"carriage return after a lead byte ends the line", "[S]\r\nk=1\x81\rj=2\r\n", "S", "j", "d", "2"},
    ReadCase{"header after a lead byte and a line feed", "[A]\x81\n[B]\r\nk=1\r\n", "B", "k", "d", "1"},
    ReadCase{"no final line end", "[S]\r\nk=1", "S", "k", "d", "1"},
    ReadCase{"final carriage return", "[S]\r\nk=1\r", "S", "k", "d", "1"},
    ReadCase{"value cut at a zero byte", bytes("[S]\r\nk=ab\0cd\r\n", 14), "S", "k", "", "ab"},
    ReadCase{"zero byte line before a section", bytes("x\0y\r\n[S]\r\nk=1\r\n", 16), "S", "k", "d", "1"},
    ReadCase{"end-of-text byte is ordinary", "\x1a\r\n[S]\r\nk=\x1a" "1\r\n", "S", "k", "d", "\x1a" "1"},
    ReadCase{"invalid lead byte swallows bracket", "[S\x81]\r\nk=1\r\n", "S\x81", "k", "d", "d"},
    ReadCase{"lead byte at end of file", "[S]\r\nk=\x81", "S", "k", "d", "\x81"},
    ReadCase{"empty file", "", "S", "k", "d", "d"},
    ReadCase{"trailing blanks of a default removed", "[S]\r\n", "S", "k", " d  ", " d"},
    ReadCase{"trailing blanks of a default for a missing section", "", "S", "k", "def ", "def"},
    ReadCase{"tab at the end of a default kept", "[S]\r\n", "S", "k", "d\t", "d\t"},
    ReadCase{"default of blanks only", "[S]\r\n", "S", "k", "   ", ""},
    ReadCase{"default cut at a zero byte", "[S]\r\n", "S", "k", bytes("d \0e", 4), "d"},
    ReadCase{"default of 10239 bytes whole", "", "S", "k", QByteArray(10239, 'd'), QByteArray(10239, 'd')},
    ReadCase{"default of 10240 bytes cut", "", "S", "k", QByteArray(10240, 'd'), QByteArray(10239, 'd')},
    ReadCase{"long default cut after its blanks", "[S]\r\n", "S", "k", QByteArray(10238, 'd') + "  x" + QByteArray(9, ' '),
             QByteArray(10238, 'd') + ' '},
    ReadCase{"found value ignores the default", "[S]\r\nk=1\r\n", "S", "k", QByteArray(20000, 'd'), "1"}),
    caseName<ReadCase>);

// A missing file gives the default. An empty or blank path gives an empty result instead, and so
// does an empty section or key argument in the table above.
TEST(IniReading, MissingFileOrPathGivesTheDefault)
{
    IniFile file;
    EXPECT_EQ(readIniValue(file.path(), "S", "k", "d"), "d");
    EXPECT_EQ(IniSnapshot::read(file.path()).value("S", "k", "d"), "d");
    EXPECT_EQ(readIniValue("", "S", "k", "d"), "");
    EXPECT_EQ(readIniValue(" \t", "S", "k", "d"), "");
    // A default-constructed snapshot behaves like an empty file and returns the default.
    EXPECT_EQ(IniSnapshot().value("S", "k", "d"), "d");
}

TEST(IniReading, LeadingBlanksOfThePathAreTrimmed)
{
    IniFile file;
    file.write("[S]\r\nk=1\r\n");
    // Only leading blanks and tabs are prefixed here; the path itself must still resolve to the
    // file.
    EXPECT_EQ(readIniValue(" \t" + file.path(), "S", "k"), "1");
}

// ---- Writing -------------------------------------------------------------

struct WriteCase {
    const char *name;
    // When set, these bytes are written to the file first; an empty array creates an empty file,
    // which is a different case from nullopt.
    std::optional<QByteArray> before;  // nullopt: no file
    QByteArray section;
    QByteArray key;
    QByteArray value;
    // The exact bytes expected afterwards, both in memory and on disk.
    QByteArray after;
};

class IniWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriting, ChangesOnlyTheKeyLine)
{
    const WriteCase &c = GetParam();
    // With no file the in-memory run starts from empty content, and the expected bytes are the
    // same as for an empty file.
    QByteArray content = c.before.value_or(QByteArray());
    // ASSERT stops the case here, because comparing content after a refused write would only add
    // noise.
    ASSERT_TRUE(applyIniWrites(content, {{c.section, c.key, c.value}}).ok());
    EXPECT_EQ(content, c.after) << "in memory";

    IniFile file;
    if (c.before)
        file.write(*c.before);
    const Result written = writeIniValue(file.path(), c.section, c.key, c.value);
    ASSERT_TRUE(written.ok()) << written.message().toStdString();
    EXPECT_EQ(file.content(), c.after);
    // Only settings.ini may remain after the write, so any temporary file used during the write
    // must be gone.
    EXPECT_EQ(QDir(platformPath(file.folder())).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")})
            << "no temporary file stays behind";
}

// Worked example, "new key in a line-feed file": the untouched lines keep their LF, but the new
// line "b=2" always ends in CR LF. In "new key after a final carriage return" the lone CR already
// ends "a=1", so "b=2\r\n" follows it with nothing added in between. In "new key after a last line
// without line end" a CR LF is first added to "a=1". In "trail bytes do not fold" no section
// matches, so a new one is appended at the end.
INSTANTIATE_TEST_SUITE_P(Rules, IniWriting, testing::Values(
    WriteCase{"missing file created", std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"empty file", QByteArray(), "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"replaced in place", "[S]\r\nk=1\r\nj=2\r\n", "S", "k", "9", "[S]\r\nk=9\r\nj=2\r\n"},
    WriteCase{"key keeps its spelling", "[S]\r\nKey=1\r\n", "s", "KEY", "9", "[S]\r\nKey=9\r\n"},
    WriteCase{"blanks around key and value go", "[S]\r\n \tk  =  1 \r\n", "S", "k", "9", "[S]\r\nk=9\r\n"},
    WriteCase{"line feed alone kept", "[S]\nk=1\nj=2\n", "S", "k", "9", "[S]\nk=9\nj=2\n"},
    WriteCase{"empty value keeps the key", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
    WriteCase{"value written as given", "[S]\r\n", "S", "k", " \"v\" ", "[S]\r\nk= \"v\" \r\n"},
    WriteCase{"new key after last key line", "[S]\r\na=1\r\n\r\n; note\r\n[T]\r\nb=2\r\n", "S", "c", "3",
              "[S]\r\na=1\r\nc=3\r\n\r\n; note\r\n[T]\r\nb=2\r\n"},
    WriteCase{"new key in a section without keys", "[S]\r\n[T]\r\n", "S", "k", "v", "[S]\r\nk=v\r\n[T]\r\n"},
    WriteCase{"new key after a header without line end", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"new key after a last line without line end", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
    WriteCase{"new key after a final carriage return", "[S]\r\na=1\r", "S", "b", "2", "[S]\r\na=1\rb=2\r\n"},
    WriteCase{"replaced in a file of carriage returns alone", "[S]\rk=1\rj=2\r", "S", "k", "9", "[S]\rk=9\rj=2\r"},
    WriteCase{"new key in a file of carriage returns alone", "[S]\ra=1\r[T]\r", "S", "b", "2",
              "[S]\ra=1\rb=2\r\n[T]\r"},
    WriteCase{"new section after a final carriage return", "[S]\ra=1\r", "T", "k", "v", "[S]\ra=1\r[T]\r\nk=v\r\n"},
    WriteCase{"key after a lone carriage return", "[S]\r\nk=1\rj=2\r\n", "S", "j", "9", "[S]\r\nk=1\rj=9\r\n"},
    WriteCase{"each line keeps its own line end", "[S]\nk=1\rj=2\r\n", "S", "k", "9", "[S]\nk=9\rj=2\r\n"},
    WriteCase{"replaced before a lead byte and a line feed", "[S]\r\nk=1\x81\nj=2\r\n", "S", "j", "9",
              "[S]\r\nk=1\x81\nj=9\r\n"},
    WriteCase{"new key in a line-feed file", "[S]\na=1\n", "S", "b", "2", "[S]\na=1\nb=2\r\n"},
    WriteCase{"new section at the end", "[S]\r\na=1\r\n", "T", "k", "v", "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
    WriteCase{"new section after a last line without line end", "[S]\r\na=1", "T", "k", "v",
              "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
    WriteCase{"new section after blank lines", "[S]\r\na=1\r\n\r\n", "T", "k", "v", "[S]\r\na=1\r\n\r\n[T]\r\nk=v\r\n"},
    WriteCase{"section matched regardless of case", "[abc]\r\n", "ABC", "k", "v", "[abc]\r\nk=v\r\n"},
    WriteCase{"trail bytes do not fold", "[\x81\x41]\r\n", "\x81\x61", "k", "v", "[\x81\x41]\r\n[\x81\x61]\r\nk=v\r\n"},
    WriteCase{"header with blanks and a note", "  [S] note\r\nk=1\r\n", "S", "k", "2", "  [S] note\r\nk=2\r\n"},
    WriteCase{"header with blanks inside brackets", "[ S ]\r\nk=1\r\n", "S", "k", "2", "[ S ]\r\nk=2\r\n"},
    WriteCase{"new key under a header with tabs inside brackets", "[\tS\t]\r\n", "s", "k", "v", "[\tS\t]\r\nk=v\r\n"},
    WriteCase{"first duplicate section written", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", "9", "[S]\r\nk=9\r\n[S]\r\nk=2\r\n"},
    WriteCase{"new key goes to first duplicate", "[S]\r\nk=1\r\n[S]\r\nj=2\r\n", "S", "j", "9",
              "[S]\r\nk=1\r\nj=9\r\n[S]\r\nj=2\r\n"},
    WriteCase{"first duplicate key written", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "9", "[S]\r\nk=9\r\nK=2\r\n"},
    WriteCase{"keys before first header untouched", "k=0\r\n[S]\r\n", "S", "k", "1", "k=0\r\n[S]\r\nk=1\r\n"},
    WriteCase{"bytes after a zero byte kept", bytes("[S]\r\nk=1\r\nx\0y\r\n", 16), "S", "k", "2",
              bytes("[S]\r\nk=2\r\nx\0y\r\n", 16)},
    WriteCase{"section appended after a zero byte", bytes("[S]\r\nx\0y", 8), "T", "k", "v",
              bytes("[S]\r\nx\0y\r\n[T]\r\nk=v\r\n", 20)},
    WriteCase{"invalid and odd bytes kept", "\x81\r\n[S]\r\n\x1a\x80\xff\r\nk=1\r\n", "S", "k", "2",
              "\x81\r\n[S]\r\n\x1a\x80\xff\r\nk=2\r\n"},
    WriteCase{"leading control bytes of names trimmed", std::nullopt, "\t S", " \x01k", "v", "[S]\r\nk=v\r\n"}),
    caseName<WriteCase>);

struct RefusedCase {
    const char *name;
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// Each case starts from the same "[S]\r\nk=1\r\n" file, so an unchanged file proves nothing was
// written.
class IniRefusedWrites : public testing::TestWithParam<RefusedCase> {};

// Each of these would write lines that read back as something else: another
// section, another key, or a value cut short.
TEST_P(IniRefusedWrites, LeaveTheFileUntouched)
{
    const RefusedCase &c = GetParam();
    IniFile file;
    const QByteArray before = "[S]\r\nk=1\r\n";
    file.write(before);
    const Result written = writeIniValue(file.path(), c.section, c.key, c.value);
    EXPECT_FALSE(written.ok());
    // The message must contain the platform form of the path, so a user can tell which file was
    // refused.
    EXPECT_TRUE(written.message().contains(platformPath(file.path()))) << written.message().toStdString();
    EXPECT_EQ(file.content(), before);
}

// "section ending in a lone lead byte" is refused because, as the reading case "invalid lead byte
// swallows bracket" shows, the ']' written after 0x81 would be taken as its trail byte and the
// header would never close. "key like a header" would start a new section on read-back.
INSTANTIATE_TEST_SUITE_P(Rules, IniRefusedWrites, testing::Values(
    RefusedCase{"empty section", "", "k", "v"},
    RefusedCase{"blank section", " \t", "k", "v"},
    RefusedCase{"empty key", "S", "", "v"},
    RefusedCase{"line break in value", "S", "k", "v\r\n[X]\r\nk=2"},
    RefusedCase{"line feed in value", "S", "k", "a\nb"},
    RefusedCase{"carriage return in value", "S", "k", "a\rb"},
    RefusedCase{"zero byte in value", "S", "k", bytes("a\0b", 3)},
    RefusedCase{"line feed in section", "S\nT", "k", "v"},
    RefusedCase{"closing bracket in section", "a]b", "k", "v"},
    RefusedCase{"equals in key", "S", "a=b", "v"},
    RefusedCase{"key like a header", "S", "[T]", "v"},
    RefusedCase{"line feed in key", "S", "a\nb", "v"},
    RefusedCase{"section ending in a lone lead byte", "S\x81", "k", "v"},
    RefusedCase{"key ending in a lone lead byte", "S", "k\x81", "v"}),
    caseName<RefusedCase>);

// Unlike "S\x81", the section "\x81]" is accepted, because its ']' is already paired with 0x81.
// The header written for it reads back through the rule shown by "trail byte equal to bracket".
TEST(IniWriting, GbkTrailByteEqualToBracketIsNoBracket)
{
    IniFile file;
    ASSERT_TRUE(writeIniValue(file.path(), "\x81]", "k", "v").ok());
    EXPECT_EQ(readIniValue(file.path(), "\x81]", "k"), "v");
}

TEST(IniWriting, FailureNamesTheFileAndKeepsIt)
{
    IniFile file;
    // The folder under "missing" does not exist, so the write fails before any file can appear.
    const QByteArray missingFolder = file.folder() + "/missing/settings.ini";
    const Result intoMissingFolder = writeIniValue(missingFolder, "S", "k", "v");
    EXPECT_FALSE(intoMissingFolder.ok());
    EXPECT_TRUE(intoMissingFolder.message().contains(platformPath(missingFolder)));

    // A folder where the file should be: nothing readable, so nothing is
    // replaced.
    ASSERT_TRUE(QDir().mkpath(platformPath(file.path())));
    EXPECT_FALSE(writeIniValue(file.path(), "S", "k", "v").ok());
    // The directory must still be there after the failed write.
    EXPECT_TRUE(QFileInfo(platformPath(file.path())).isDir());
}

// Written key by key in the item editor's order into a missing file, the
// three items give exactly the bytes of the reference file.
TEST(IniWriting, EditorKeysReproduceTheReferenceFile)
{
    IniFile file;
    // Six keys in the order the editor writes them. The file bytes depend on this order, because
    // each new key is appended after the last key line of its section.
    const QByteArray keys[] = {gbk("初始时段"), gbk("初始费用"), gbk("最小单位"),
                               gbk("超时单价"), gbk("状态"), gbk("开始时间")};
    const struct {
        const char *name;
        const char *values[6];
    } items[] = {
        {"A01", {"240", "70", "30", "20", "使用中", "2025/07/04 14:03:09"}},
        {"大厅1号", {"240", "70", "30", "20", "空闲中", "无"}},
        {"包间-豪华", {"120", "50", "15", "40", "空闲中", "无"}},
    };
    // Items are written one after another into a missing file, so the first write creates it and
    // each item adds its own section at the end.
    for (const auto &item : items) {
        for (int k = 0; k < 6; ++k)
            ASSERT_TRUE(writeIniValue(file.path(), gbk(item.name), keys[k], gbk(item.values[k])).ok());
    }
    EXPECT_EQ(file.content(), fixtureBytes("ROOMSETTING.ini"));

    // The fixture is read directly as well, so a byte-for-byte mismatch above cannot hide a
    // reading difference.
    const IniSnapshot snapshot = IniSnapshot::fromContent(fixtureBytes("ROOMSETTING.ini"));
    for (const auto &item : items) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(item.values[k]);
            // "?" is a default that none of the stored values use, so a missing key shows up as a
            // mismatch.
            EXPECT_EQ(readIniValue(file.path(), gbk(item.name), keys[k], "?"), gbk(item.values[k]));
            EXPECT_EQ(snapshot.value(gbk(item.name), keys[k], "?"), gbk(item.values[k]));
        }
    }
}

// Changing a value and then writing the old one back must restore the fixture byte for byte, which
// shows that a replacement touches only the value of that line.
TEST(IniWriting, RewritingAValueLeavesTheRestOfTheReferenceFile)
{
    IniFile file;
    file.write(fixtureBytes("ROOMSETTING.ini"));
    const QByteArray original = file.content();
    ASSERT_TRUE(writeIniValue(file.path(), gbk("大厅1号"), gbk("状态"), gbk("使用中")).ok());
    ASSERT_TRUE(writeIniValue(file.path(), gbk("大厅1号"), gbk("状态"), gbk("空闲中")).ok());
    EXPECT_EQ(file.content(), original);
}

// ---- A command's writes at once ---------------------------------------------

// The key sequences of the commands, each in the order its single writes
// would go: start timing, the return to idle (checkout), the switch of a
// running use from one item to another, and the item editor's add or modify.
enum class Command { StartTiming, ReturnToIdle, Switch, AddOrModify };

// Builds the writes for one command, in the order single writes would go. `target` is used only by
// Switch.
QList<IniWrite> commandWrites(Command command, const QByteArray &item, const QByteArray &target)
{
    using namespace storedtext;
    const QList<QByteArray> tariffKeys = {kInitialPeriodKey, kInitialFeeKey, kMinimumUnitKey, kOvertimePriceKey};
    // Shared tail of three commands: status to idle, then start time to the none marker.
    const QList<IniWrite> toIdle = {{item, kStatusKey, kIdle}, {item, kStartTimeKey, kNone}};
    switch (command) {
    case Command::StartTiming:
        return {{item, kStatusKey, kInUse}, {item, kStartTimeKey, "2025/07/04 15:04:05"}};
    case Command::ReturnToIdle:
        return toIdle;
    case Command::Switch: {
        // The target takes the source's six values, the source the target's
        // tariff, then the source goes idle: twelve writes.
        QList<IniWrite> writes;
        // Index order is the tariff keys first, then status at index 4 and start time at index 5;
        // the two appends below rely on these positions.
        const QList<QByteArray> sourceValues = {"120", "50", "15", "40", kInUse, "2025/07/04 14:03:09"};
        for (qsizetype k = 0; k < tariffKeys.size(); ++k)
            writes.append({target, tariffKeys[k], sourceValues[k]});
        writes.append({target, kStatusKey, sourceValues[4]});
        writes.append({target, kStartTimeKey, sourceValues[5]});
        const QList<QByteArray> targetTariff = {"240", "70", "30", "20"};
        for (qsizetype k = 0; k < tariffKeys.size(); ++k)
            writes.append({item, tariffKeys[k], targetTariff[k]});
        // 6 target writes + 4 source tariff writes + 2 idle writes = 12.
        return writes + toIdle;
    }
    case Command::AddOrModify: {
        QList<IniWrite> writes;
        const QList<QByteArray> tariff = {"90", "35", "10", "25"};
        for (qsizetype k = 0; k < tariffKeys.size(); ++k)
            writes.append({item, tariffKeys[k], tariff[k]});
        return writes + toIdle;
    }
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

struct CommandCase {
    const char *name;
    // When set, these bytes are written to both files before the command; nullopt leaves both
    // missing.
    std::optional<QByteArray> before;  // nullopt: no file
    QByteArray item;
    // Only the Switch command writes here; for the other commands it is ignored.
    QByteArray target;
};

// The files a command may meet: the sample, and files edited by hand or
// written elsewhere.
const CommandCase kCommandFiles[] = {
    {"sample", fixtureBytes("ROOMSETTING.ini"), gbk("大厅1号"), "A01"},
    {"sample to a new item", fixtureBytes("ROOMSETTING.ini"), "A01", gbk("新项目")},
    {"no file", std::nullopt, "A01", "B02"},
    {"duplicate sections", "[A01]\r\nk=1\r\n[B02]\r\n[a01]\r\n" + gbk("状态=使用中\r\n[B02]\r\n状态=空闲中\r\n"),
     "A01", "B02"},
    {"names and keys spelt otherwise", "[a01]\r\n " + gbk("状态 = 使用中 \r\n\t开始时间\t=x\r\n[ b02 ]\r\n初始时段=1\r\n"),
     "A01", "B02"},
    {"missing section", "[C03]\r\n" + gbk("状态=空闲中\r\n"), "A01", "B02"},
    {"carriage returns alone", "[A01]\r" + gbk("初始时段=240\r状态=使用中\r[B02]\r状态=空闲中\r"), "A01", "B02"},
    {"no final line end", "[A01]\r\n" + gbk("状态=使用中\r\n[B02]\r\n初始时段=1"), "A01", "B02"},
    {"mixed line ends and odd bytes", bytes("x\0y\n[A01]\n", 10) + gbk("状态=使用中\r开始时间=") + "\x81\n[B02]\r\n",
     "A01", "B02"},
};

class CommandWrites : public testing::TestWithParam<std::tuple<Command, CommandCase>> {};

// The command's single rewrite leaves exactly the bytes that its single
// writes leave one after another, on disk and in memory.
TEST_P(CommandWrites, OneRewriteEqualsTheSingleWritesInTurn)
{
    // Each parameter pairs one command with one starting file.
    const auto &[command, c] = GetParam();
    const QList<IniWrite> writes = commandWrites(command, c.item, c.target);

    // `one` receives the batch through `writeIniValues`, and `single` receives the same writes one
    // call at a time, both from the same starting bytes.
    IniFile one;
    IniFile single;
    if (c.before) {
        one.write(*c.before);
        single.write(*c.before);
    }
    ASSERT_TRUE(writeIniValues(one.path(), writes).ok());
    for (const IniWrite &write : writes)
        ASSERT_TRUE(writeIniValue(single.path(), write.section, write.key, write.value).ok());
    // Comparing the two files byte for byte shows that the batch keeps the order and placement
    // rules of single writes.
    EXPECT_EQ(one.content(), single.content());

    QByteArray content = c.before.value_or(QByteArray());
    // The in-memory batch must also reproduce the disk result.
    ASSERT_TRUE(applyIniWrites(content, writes).ok());
    EXPECT_EQ(content, single.content());
    // The last value written to each key is the one read back.
    QHash<QByteArray, QByteArray> last;
    for (const IniWrite &write : writes)
        last[write.section + '/' + write.key] = write.value;
    for (const IniWrite &write : writes)
        EXPECT_EQ(readIniValueIn(content, write.section, write.key), last.value(write.section + '/' + write.key));
}

std::string commandCaseName(const testing::TestParamInfo<std::tuple<Command, CommandCase>> &info)
{
    // Indexed by the enum's value, so this array must list the commands in the same order as
    // `Command` is declared.
    static const char *const commands[] = {"start_timing", "return_to_idle", "switch", "add_or_modify"};
    std::string name = std::string(commands[int(std::get<0>(info.param))]) + "_on_" + std::get<1>(info.param).name;
    // gtest allows only letters, digits and underscores in parameter names, and the file names
    // above contain spaces and hyphens, so every other character becomes '_'.
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// 4 commands × 9 starting files = 36 cases.
INSTANTIATE_TEST_SUITE_P(Commands, CommandWrites,
                         testing::Combine(testing::Values(Command::StartTiming, Command::ReturnToIdle,
                                                          Command::Switch, Command::AddOrModify),
                                          testing::ValuesIn(kCommandFiles)),
                         commandCaseName);

TEST(CommandWrites, OneRefusedWriteLeavesEverythingAsItWas)
{
    IniFile file;
    file.write(fixtureBytes("ROOMSETTING.ini"));
    // AddOrModify for A01 gives six writes: four tariff writes, then status and start time.
    QList<IniWrite> writes = commandWrites(Command::AddOrModify, "A01", {});
    // The refused write is inserted in the middle, at index 3, so valid writes come both before
    // and after it.
    writes.insert(3, {"A01", "k", "line\r\nbreak"});
    const Result written = writeIniValues(file.path(), writes);
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.message().contains(platformPath(file.path()))) << written.message().toStdString();
    // The whole batch is refused, so not even the three writes before the bad one may reach the
    // file.
    EXPECT_EQ(file.content(), fixtureBytes("ROOMSETTING.ini"));

    QByteArray content = fixtureBytes("ROOMSETTING.ini");
    // The in-memory path must also reject the batch before changing any byte, leaving the content
    // exactly as it was.
    EXPECT_FALSE(applyIniWrites(content, writes).ok());
    EXPECT_EQ(content, fixtureBytes("ROOMSETTING.ini"));
}

// ---- Bad input -----------------------------------------------------------

// Values that were written are read back whatever surrounds them.
void expectWriteThenRead(const QByteArray &before)
{
    IniFile file;
    file.write(before);
    ASSERT_TRUE(writeIniValue(file.path(), "Fresh", "key", "value").ok());
    ASSERT_TRUE(writeIniValue(file.path(), "Fresh", "other", "second").ok());
    EXPECT_EQ(readIniValue(file.path(), "fresh", "KEY"), "value");
    EXPECT_EQ(IniSnapshot::read(file.path()).value("FRESH", "other"), "second");
    const QByteArray after = file.content();
    EXPECT_TRUE(after.startsWith(before)) << "earlier bytes changed";
}

TEST(IniBadInput, RandomBytesNeitherCrashNorBreakTheRules)
{
    // Ten megabytes of noise, made only of bytes that never form a header
    // "[Fresh]", so the written section must be a new one at the end.
    QByteArray noise(10 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    quint32 state = 12345;
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u;
        // Each byte takes the top eight bits of the 32-bit state.
        byte = static_cast<char>(state >> 24);
    }
    const QByteArray fresh = QByteArrayLiteral("Fresh");
    // The premise of the test is checked on the generated bytes themselves, not assumed.
    EXPECT_FALSE(noise.contains("[" + fresh + "]"));
    expectWriteThenRead(noise);
}

TEST(IniBadInput, OddFilesKeepTheRules)
{
    const QByteArray megabyteLine(1024 * 1024, 'x');
    // The files cover one megabyte line with no line end, a huge value, a million lone CRs (so a
    // million empty lines), all zero bytes, all 0x81, a run of '[', keys with no header, unclosed
    // headers, and a header behind a 0x81.
    const QByteArray files[] = {
        megabyteLine,
        "[S]\r\nk=" + megabyteLine + "\r\n",
        QByteArray(1024 * 1024, '\r'),
        QByteArray(1024 * 1024, '\0'),
        QByteArray(1024 * 1024, '\x81'),
        QByteArray(100000, '['),
        "k=1\r\nj=2\r\n",
        "[Fresh\r\n[fresh\r\n",
        "\x81[Fresh]\r\n",
    };
    for (const QByteArray &before : files) {
        // Only the first 20 bytes are traced, to keep failure output short for the megabyte
        // inputs.
        SCOPED_TRACE(before.left(20).toStdString());
        expectWriteThenRead(before);
    }
}

// A reader never sees a partly written file while another thread rewrites it.
TEST(IniAtomicity, ReaderSeesOnlyWholeContents)
{
    IniFile file;
    const QByteArray small = "[S]\r\nk=small\r\n";
    // At about 200 KB a partial write would last long enough for the reader to catch it.
    const QByteArray large = "[S]\r\nk=large\r\n" + QByteArray(200000, 'x') + "\r\n";
    file.write(small);
    // These are shared with the reader thread, so they are atomics.
    std::atomic<bool> done = false;
    std::atomic<int> mixed = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        // The reader loops until the writer finishes. Any whole-file read or value that matches
        // neither content counts as mixed.
        while (!done) {
            const QByteArray seen = readWholeFile(file.path());
            if (seen != small && seen != large)
                ++mixed;
            const QByteArray value = readIniValue(file.path(), "S", "k", "missing");
            if (value != "small" && value != "large")
                ++mixed;
            ++reads;
        }
    });
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(writeWholeFile(file.path(), {i % 2 ? large : small}).ok());
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    // The reader must have run at least once; otherwise a mixed count of zero would prove nothing.
    EXPECT_GT(reads, 0);
}

#ifdef Q_OS_UNIX
// The settings file a killed writer leaves must be one of the contents it
// meant to write: every item with all its keys, each value one that was
// written, the last line complete.
void expectWholeSettings(const QByteArray &content)
{
    // Every line the writer produces ends in CR LF, so a file not ending that way was cut short.
    ASSERT_TRUE(content.endsWith("\r\n")) << "cut short";
    QList<QByteArray> sections;
    QHash<QByteArray, int> keyCount;
    QByteArray current;
    // Dropping the final LF and splitting on LF leaves every line ending in its CR, which is
    // checked and removed next.
    for (const QByteArray &line : content.chopped(1).split('\n')) {
        ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
        const QByteArray body = line.chopped(1);
        if (body.startsWith('[')) {
            // Strips the first and last byte, the two brackets, since headers here are written
            // without blanks or notes.
            current = body.mid(1, body.size() - 2);
            sections.append(current);
            continue;
        }
        const qsizetype equals = body.indexOf('=');
        ASSERT_GT(equals, 0) << body.toStdString();
        const QByteArray value = body.mid(equals + 1);
        // Valid values are "init" from setup or 'v' plus a number from 1 to 100000 from
        // `writeForever`. Anything else would be a mix of two writes.
        const bool written = value == "init" || (value.startsWith('v') && value.mid(1).toInt() > 0);
        EXPECT_TRUE(written) << body.toStdString();
        ++keyCount[current + '/' + body.left(equals)];
    }
    // S0, S1 and S2 were created in that order before any child ran. Section T may follow them, so
    // at most four sections appear.
    EXPECT_EQ(sections.mid(0, 3), (QList<QByteArray>{"S0", "S1", "S2"}));
    EXPECT_LE(sections.size(), 4);
    for (const char *section : {"S0", "S1", "S2"}) {
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(keyCount.value(section + QByteArray("/k") + QByteArray::number(k)), 1);
    }
}

[[noreturn]] void writeForever(const QByteArray &path, unsigned seed)
{
    // Varying the seed per round changes which write is in progress when the kill lands.
    for (unsigned i = seed;; ++i) {
        // `i % 100000 + 1` keeps the number between 1 and 100000, so it always passes the positive
        // check in `expectWholeSettings`.
        const QByteArray value = 'v' + QByteArray::number(i % 100000 + 1);
        // One step in four writes T/a and one removes T, so section T keeps appearing and
        // disappearing. The other two steps overwrite one of the 18 S keys.
        switch (i % 4) {
        case 0:
            (void)writeIniValue(path, "T", "a", value);
            break;
        case 1:
            (void)removeSection(path, "T");
            break;
        default:
            (void)writeIniValue(path, 'S' + QByteArray::number(i % 3), 'k' + QByteArray::number(i % 6),
                                value);
        }
    }
}

// A writer killed at any moment, as by a crash, never leaves a truncated or
// mixed settings file behind.
TEST(IniAtomicity, KilledWriterLeavesAWholeFile)
{
    IniFile file;
    // Creates S0 to S2 with six "init" keys each, the fixed layout that `expectWholeSettings`
    // expects.
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 6; ++k) {
            ASSERT_TRUE(writeIniValue(file.path(), 'S' + QByteArray::number(s), 'k' + QByteArray::number(k),
                                      "init").ok());
        }
    }
    quint32 random = 2024;
    // 200 rounds, each killing a fresh child at a different moment.
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never returns from `writeForever`, so it never runs the checks meant for the
        // parent.
        if (child == 0)
            writeForever(file.path(), unsigned(round) * 7919u);
        random = random * 1664525u + 1013904223u;
        // Sleeps between 500 and 12499 microseconds, chosen by the same kind of seeded step, so
        // kills land at varied points in a write.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + (random >> 8) % 12000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping the child makes sure it has stopped before the file is inspected.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        SCOPED_TRACE(round);
        expectWholeSettings(file.content());
        // Stops at the first bad round, so one broken file does not repeat its failure 200 times.
        if (testing::Test::HasFailure())
            return;
    }
    // A writer killed between naming its temporary file and the rename may
    // leave that file beside the settings file; nothing else appears.
    const QStringList files = QDir(platformPath(file.folder())).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("settings.ini")));
    // A leftover temporary file is allowed only if its name starts with settings.ini; anything
    // else in the folder fails.
    for (const QString &name : files)
        EXPECT_TRUE(name.startsWith(QStringLiteral("settings.ini"))) << name.toStdString();
}
#endif

} // namespace
