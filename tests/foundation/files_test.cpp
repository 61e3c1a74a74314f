/*
 * Tests the file layer: line reading through OpenFile, fileExists with wildcards, whole-file
 * writes and reads, appending, and GBK paths turned into Unicode by platformPath. On Unix it then
 * runs every way a data file is opened against a symbolic link placed at the file's name, which
 * must be refused with its target untouched. It also runs them through a data folder that is
 * itself a link, which must work. Folder wraps a QTemporaryDir and hands out byte paths inside it.
 */
#include "foundation/files.h"

#include "foundation/stable_read.h"
#include "foundation/store_lock.h"
#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Takes an explicit size so zero bytes inside the literal survive; QByteArray(const char *) would
// stop at the first one.
QByteArray bytes(const char *s, qsizetype size) { return QByteArray(s, size); }

// Temporary folder removed along with the object; paths come back as bytes in the file-name
// encoding.
class Folder {
public:
    // The name "" gives the folder path with a trailing slash, so a GBK name can be appended to
    // it.
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }
    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    QStringList entries() const
    {
        // Hidden entries count too, so a leftover temporary file whose name starts with a dot is
        // seen.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

// ---- readTextLine ----------------------------------------------------------

struct LineCase {
    const char *name;
    QByteArray content;
    QList<QByteArray> lines;  // read while isAtEndOfFile() is false
};

class TextLines : public testing::TestWithParam<LineCase> {};

TEST_P(TextLines, ReadsLinesUntilTheEnd)
{
    const LineCase &c = GetParam();
    Folder folder;
    writeFileBytes(folder.path("f.txt"), c.content);
    OpenFile file = openFile(folder.path("f.txt"), OpenFile::Access::Read);
    ASSERT_TRUE(file.isOpen());
    QList<QByteArray> lines;
    // The size bound stops after one line too many, so a reader that never reaches the end fails
    // instead of hanging.
    while (!file.isAtEndOfFile() && lines.size() <= c.lines.size())
        lines.append(file.readTextLine());
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(file.isAtEndOfFile());
}

// 511 bytes put the next byte at offset 511 and the one after it at 512.
const QByteArray k511(511, 'a');

// LF ends a line, and one CR before it is dropped. A lone CR stays unless it ends the file. A zero
// byte or byte 1A ends the reading and drops what follows. A lead byte such as 81 takes the next
// byte as its trail whatever it is, so an LF, zero or 1A right after it does not act. An empty
// file gives no line.
INSTANTIATE_TEST_SUITE_P(Rules, TextLines, testing::Values(
    LineCase{"crlf lines", "a\r\nbc\r\n", {"a", "bc"}},
    LineCase{"last line without line end", "a\r\nbc", {"a", "bc"}},
    LineCase{"line feeds alone", "a\n\nb\n", {"a", "", "b"}},
    LineCase{"one carriage return dropped", "a\r\r\n", {"a\r"}},
    LineCase{"lone carriage return inside", "a\rb\r\n", {"a\rb"}},
    LineCase{"carriage return at the end", "a\r", {"a"}},
    LineCase{"zero byte stops", bytes("ab\0cd\r\nx\r\n", 10), {"ab"}},
    LineCase{"zero byte first", bytes("\0ab\r\n", 5), {}},
    LineCase{"end-of-text byte stops", "ab\x1a" "cd\r\n", {"ab"}},
    LineCase{"lead byte takes a line feed", "\x81\nx\ny\n", {"\x81\nx", "y"}},
    LineCase{"lead byte takes a zero byte", bytes("\x81\0x\n", 4), {bytes("\x81\0x", 3)}},
    LineCase{"lead byte takes an end-of-text byte", "\x81\x1ax\n", {"\x81\x1ax"}},
    LineCase{"lead byte at the end", "ab\x81", {"ab\x81"}},
    LineCase{"gbk text", gbk("大厅\r\n包间\r\n"), {gbk("大厅"), gbk("包间")}},
    LineCase{"lead byte across a block edge", k511 + "\x81\nz\n", {k511 + "\x81\nz"}},
    LineCase{"line feed at a block edge", k511 + "\n" + "z", {k511, "z"}},
    LineCase{"line longer than blocks", QByteArray(2000, 'x') + "\r\ny", {QByteArray(2000, 'x'), "y"}},
    LineCase{"empty file", "", {}}),
    caseName<LineCase>);

// isAtEndOfFile leaves the position alone, and openFile with no access given allows writing.
// writeText adds no line end, and writing nothing succeeds.
TEST(TextLines, EndTestDoesNotMoveAndWritesGoAtTheEnd)
{
    Folder folder;
    writeFileBytes(folder.path("f.txt"), "ab\r\n");
    OpenFile file = openFile(folder.path("f.txt"));
    ASSERT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isAtEndOfFile());
    EXPECT_FALSE(file.isAtEndOfFile());
    file.seekToEnd();
    EXPECT_TRUE(file.isAtEndOfFile());
    EXPECT_TRUE(file.writeText("cd"));
    EXPECT_TRUE(file.writeText(""));
    file.close();
    EXPECT_EQ(readFileBytes(folder.path("f.txt")), "ab\r\ncd");
}

// With either access a missing file stays missing, counts as at end, reads an empty line and
// refuses writes. An empty path and a default OpenFile also count as at end.
TEST(TextLines, MissingFileIsNeitherCreatedNorRead)
{
    Folder folder;
    for (OpenFile::Access access : {OpenFile::Access::Read, OpenFile::Access::ReadWrite}) {
        OpenFile file = openFile(folder.path("missing.txt"), access);
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(file.isAtEndOfFile());
        EXPECT_EQ(file.readTextLine(), "");
        EXPECT_FALSE(file.writeText("x"));
    }
    EXPECT_FALSE(QFileInfo::exists(platformPath(folder.path("missing.txt"))));
    EXPECT_TRUE(openFile("").isAtEndOfFile());
    EXPECT_TRUE(OpenFile().isAtEndOfFile());
}

// ---- fileExists ----------------------------------------------------------------

struct ExistsCase {
    const char *name;
    const char *path;  // inside a folder holding 202507.WD.txt, 202508.WD.txt, a[1].txt and sub/
    bool expected;
};

class FileExistence : public testing::TestWithParam<ExistsCase> {};

TEST_P(FileExistence, MatchesEntriesWithWildcards)
{
    const ExistsCase &c = GetParam();
    Folder folder;
    writeFileBytes(folder.path("202507.WD.txt"), "x");
    writeFileBytes(folder.path("202508.WD.txt"), "");
    writeFileBytes(folder.path("a[1].txt"), "");
    ASSERT_TRUE(QDir().mkpath(platformPath(folder.path("sub"))));
    EXPECT_EQ(fileExists(folder.path(c.path)), c.expected);
}

// A folder and an empty file both exist. '*' and '?' are wildcards, and '?' needs exactly one
// character; brackets are plain characters, not a class. "*.TXT" finds nothing next to the
// lowercase names. A wildcard under a missing folder, or under the empty folder sub, matches
// nothing.
INSTANTIATE_TEST_SUITE_P(Rules, FileExistence, testing::Values(
    ExistsCase{"file", "202507.WD.txt", true},
    ExistsCase{"empty file", "202508.WD.txt", true},
    ExistsCase{"folder", "sub", true},
    ExistsCase{"missing", "202509.WD.txt", false},
    ExistsCase{"star", "*.WD.txt", true},
    ExistsCase{"star alone", "*", true},
    ExistsCase{"star matches nothing", "*.TXT", false},
    ExistsCase{"question marks", "2025??.WD.txt", true},
    ExistsCase{"question mark needs a character", "2025???.WD.txt", false},
    ExistsCase{"brackets are literal", "a[1].txt", true},
    ExistsCase{"brackets with a wildcard", "a[1]*", true},
    ExistsCase{"brackets are no class", "a1*", false},
    ExistsCase{"wildcard in a missing folder", "none/*", false},
    ExistsCase{"wildcard inside a folder", "sub/*", false}),
    caseName<ExistsCase>);

TEST(FileExistence, EmptyPathIsNoFile)
{
    EXPECT_FALSE(fileExists(""));
}

// ---- Whole files -----------------------------------------------------------------

TEST(WholeFiles, WriteJoinsBlocksAndReplacesTheContent)
{
    Folder folder;
    const QByteArray path = folder.path("f.txt");
    // Blocks are written in order as one concatenation, the empty and zero-byte blocks included.
    ASSERT_TRUE(writeWholeFile(path, {"ab", "", gbk("中文"), bytes("\0z", 2)}).ok());
    EXPECT_EQ(readWholeFile(path), "ab" + gbk("中文") + bytes("\0z", 2));
    // One empty block leaves the file in place but empty; the same call below creates a new empty
    // file.
    ASSERT_TRUE(writeWholeFile(path, {""}).ok());
    EXPECT_TRUE(QFileInfo::exists(platformPath(path)));
    EXPECT_EQ(readWholeFile(path), "");
    ASSERT_TRUE(writeWholeFile(folder.path("new.txt"), {""}).ok());
    EXPECT_TRUE(QFileInfo::exists(platformPath(folder.path("new.txt"))));
    // Only the two written files remain, so the write's temporary is gone.
    EXPECT_EQ(folder.entries(), (QStringList{QStringLiteral("f.txt"), QStringLiteral("new.txt")}))
            << "no temporary file stays behind";
}

TEST(WholeFiles, FailedWritesAreReportedWithTheFile)
{
    Folder folder;
    EXPECT_FALSE(writeWholeFile("", {"x"}).ok());

    const QByteArray inMissingFolder = folder.path("none/f.txt");
    // A file in a missing folder is not created, and the message names the path in native form.
    const Result missing = writeWholeFile(inMissingFolder, {"x"});
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message().contains(QDir::toNativeSeparators(platformPath(inMissingFolder))))
            << missing.message().toStdString();

    ASSERT_TRUE(QDir().mkpath(platformPath(folder.path("dir"))));
    // Writing onto a folder fails and leaves it a folder.
    EXPECT_FALSE(writeWholeFile(folder.path("dir"), {"x"}).ok());
    EXPECT_TRUE(QFileInfo(platformPath(folder.path("dir"))).isDir());
}

// Missing files and an empty path read as empty bytes, just like an empty file, since
// readWholeFile returns no status.
TEST(WholeFiles, UnreadableFilesReadAsEmpty)
{
    Folder folder;
    EXPECT_EQ(readWholeFile(""), "");
    EXPECT_EQ(readWholeFile(folder.path("missing")), "");
}

TEST(WholeFiles, ContentForRewriteTellsMissingFromUnreadable)
{
    Folder folder;
    QByteArray content = "stale";
    // A missing file counts as success with empty content, and the old "stale" value is cleared; a
    // folder or an empty path is a failure.
    EXPECT_TRUE(readFileForRewrite(folder.path("missing"), content).ok());
    EXPECT_EQ(content, "");
    writeFileBytes(folder.path("f"), "abc");
    EXPECT_TRUE(readFileForRewrite(folder.path("f"), content).ok());
    EXPECT_EQ(content, "abc");
    ASSERT_TRUE(QDir().mkpath(platformPath(folder.path("dir"))));
    EXPECT_FALSE(readFileForRewrite(folder.path("dir"), content).ok());
    EXPECT_FALSE(readFileForRewrite("", content).ok());
}

// ---- Appending ---------------------------------------------------------------------

TEST(Appending, CreatesThenAddsAtTheEnd)
{
    Folder folder;
    const QByteArray path = folder.path("h.txt");
    // The first append creates the file; appending nothing changes nothing.
    ASSERT_TRUE(appendToFile(path, "one\r\n").ok());
    ASSERT_TRUE(appendToFile(path, "").ok());
    // Zero bytes are appended as they are.
    ASSERT_TRUE(appendToFile(path, bytes("tw\0o\r\n", 6)).ok());
    EXPECT_EQ(readFileBytes(path), "one\r\n" + bytes("tw\0o\r\n", 6));
}

TEST(Appending, FailureNamesTheFile)
{
    Folder folder;
    const QByteArray path = folder.path("none/h.txt");
    // Appending does not create the missing folder, and the failure names the native path.
    const Result appended = appendToFile(path, "x");
    EXPECT_FALSE(appended.ok());
    EXPECT_TRUE(appended.message().contains(QDir::toNativeSeparators(platformPath(path))));
    EXPECT_FALSE(appendToFile("", "x").ok());
}

TEST(Paths, GbkPathsBecomeUnicode)
{
    // platformPath reads the path bytes as GBK.
    EXPECT_EQ(platformPath(gbk("/文档/ROOMSETTING.ini")), QStringLiteral("/文档/ROOMSETTING.ini"));
    Folder folder;
    // path("") ends in '/', so the GBK name lands inside the folder and shows as Unicode in the
    // listing.
    ASSERT_TRUE(writeWholeFile(folder.path("") + gbk("包间.txt"), {"x"}).ok());
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("包间.txt")});
}

} // namespace

#ifdef Q_OS_UNIX
namespace {

// ---- Symbolic links --------------------------------------------------------------

// Every way the program opens a data file, and whether it went through.
struct LinkAccess {
    const char *name;
    std::function<bool(const QByteArray &path)> succeeds;
    // A failure message naming the path, when the access has one.
    std::function<QString(const QByteArray &path)> message;
};

// Reads count as successful only with non-empty content, since readWholeFile cannot report failure
// otherwise. The store lock row drops the five characters of ".lock" so the lock's own file lands
// on the link's name.
QList<LinkAccess> dataFileAccesses()
{
    // Empty text on success, the failure message otherwise.
    auto messageOf = [](Result result) { return result.ok() ? QString() : result.message(); };
    return {
        {"read whole", [](const QByteArray &p) { return !readWholeFile(p).isEmpty(); }, {}},
        {"read for rewrite",
         [](const QByteArray &p) {
             QByteArray content;
             return readFileForRewrite(p, content).ok() && !content.isEmpty();
         },
         [messageOf](const QByteArray &p) {
             QByteArray content;
             return messageOf(readFileForRewrite(p, content));
         }},
        {"stable read", [](const QByteArray &p) { return readStableFile(p).outcome == StableRead::Outcome::Read; },
         [](const QByteArray &p) { return readStableFile(p).failure; }},
        {"settled read",
         [](const QByteArray &p) {
             QByteArray content;
             return readSettledFile(p, content).ok() && !content.isEmpty();
         },
         [messageOf](const QByteArray &p) {
             QByteArray content;
             return messageOf(readSettledFile(p, content));
         }},
        {"open for reading", [](const QByteArray &p) { return openFile(p, OpenFile::Access::Read).isOpen(); }, {}},
        {"open for writing",
         [](const QByteArray &p) {
             // Success needs both an open file and a written line after moving to the end.
             OpenFile file = openFile(p);
             file.seekToEnd();
             return file.isOpen() && file.writeText("written\r\n");
         },
         {}},
        {"append", [](const QByteArray &p) { return appendToFile(p, "appended\r\n").ok(); },
         [messageOf](const QByteArray &p) { return messageOf(appendToFile(p, "appended\r\n")); }},
        {"rewrite", [](const QByteArray &p) { return writeWholeFile(p, {"rewritten\r\n"}).ok(); },
         [messageOf](const QByteArray &p) { return messageOf(writeWholeFile(p, {"rewritten\r\n"})); }},
        {"store lock", [](const QByteArray &p) { return StoreLock(p.chopped(5), 0).held(); },
         [](const QByteArray &p) { return StoreLock(p.chopped(5), 0).status().message(); }},
    };
}

// A link at a data file's own name is refused, whatever points where: the
// file it points to (outside the data folder) stays as it was.
TEST(SymbolicLinks, ALinkAtADataFileIsRefusedAndItsTargetUntouched)
{
    // Fresh folders for each access, so leftovers from one access cannot affect the next.
    for (const LinkAccess &access : dataFileAccesses()) {
        SCOPED_TRACE(access.name);
        Folder data;
        Folder elsewhere;
        const QByteArray target = elsewhere.path("other.txt");
        writeFileBytes(target, "[other]\r\nkey=value\r\n");
        // The store lock's file is the settings path + ".lock".
        const QByteArray link = data.path("ROOMSETTING.ini.lock");
        // POSIX symlink returns 0 on success; the link points outside the data folder.
        ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);

        EXPECT_FALSE(access.succeeds(link));
        EXPECT_EQ(readFileBytes(target), "[other]\r\nkey=value\r\n");
        EXPECT_TRUE(QFileInfo(platformPath(link)).isSymLink()) << "the link itself stays";
        // Only accesses that report a message are checked for the link's name and the
        // symbolic-link reason.
        if (access.message) {
            const QString message = access.message(link);
            EXPECT_TRUE(message.contains(QStringLiteral("ROOMSETTING.ini.lock"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("符号链接"))) << message.toStdString();
        }
        // Checked again because the message function runs the access a second time.
        EXPECT_EQ(readFileBytes(target), "[other]\r\nkey=value\r\n");
        EXPECT_EQ(elsewhere.entries(), QStringList{QStringLiteral("other.txt")});
        // The link is the only entry: no temporary or replacement file stays behind.
        EXPECT_EQ(data.entries(), QStringList{QStringLiteral("ROOMSETTING.ini.lock")}) << "no temporary left";
    }
}

// The data folder itself may be a link: files inside it are reached as usual.
TEST(SymbolicLinks, ALinkedDataFolderWorks)
{
    for (const LinkAccess &access : dataFileAccesses()) {
        SCOPED_TRACE(access.name);
        Folder real;
        Folder links;
        const QByteArray folderLink = links.path("data");
        // The link stands for the whole folder, not for a file in it.
        ASSERT_EQ(::symlink(real.root().constData(), folderLink.constData()), 0);
        writeFileBytes(real.path("ROOMSETTING.ini.lock"), "[A]\r\n");
        // Each access reaches a regular file through the linked folder.
        EXPECT_TRUE(access.succeeds(folderLink + "/ROOMSETTING.ini.lock"));
        // The file inside the real folder is still a regular file after the access.
        EXPECT_FALSE(QFileInfo(platformPath(real.path("ROOMSETTING.ini.lock"))).isSymLink());
    }
}

} // namespace
#endif
