/*
 * Checks how storage paths are derived and how folders are created. directoryOfPath trims a path
 * to its folder, and ensureDirectory makes a chain of folders. startUpIn and startUp fix the
 * settings path and the monthly history path in the shared storagePaths(), and they clear
 * targetItemName(). The Documents folder comes from a user-dirs file written into a temporary
 * XDG_CONFIG_HOME, and setStorageFolderOverride replaces it until cleared. These tests change
 * process-wide state (the working directory, the environment and the stored paths), so each one
 * sets what it checks before checking it.
 */
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"

#include "tests/foundation/case_names.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Dereferences the optional result, so only valid dates may be passed.
    return *dateTimeFromFields({year, month, day, hour, minute, second});
}

struct FolderCase {
    const char *name;
    QByteArray path;
    // Expected folder, including its trailing separator.
    QByteArray folder;
};

class FolderOfPath : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfPath, KeepsUpToTheLastSeparator)
{
    EXPECT_EQ(directoryOfPath(GetParam().path), GetParam().folder);
}

// The cases trace one rule: drop one trailing separator, then keep everything up to and including
// the last remaining one. "/a/b//" becomes "/a/b/" and stays that way. "/" becomes empty once its
// only separator is dropped.
INSTANTIATE_TEST_SUITE_P(Rules, FolderOfPath, testing::Values(
    FolderCase{"file", "/home/me/Documents/History/202507.WD.txt", "/home/me/Documents/History/"},
    FolderCase{"trailing separator dropped first", "/a/b/", "/a/"},
    FolderCase{"only one trailing separator dropped", "/a/b//", "/a/b/"},
    FolderCase{"root file", "/x", "/"},
    FolderCase{"root", "/", ""},
    FolderCase{"no separator", "ROOMSETTING.ini", ""},
    FolderCase{"relative", "History/202507.WD.txt", "History/"},
    FolderCase{"empty", "", ""},
    FolderCase{"gbk names", gbk("/文档/历史/202507.WD.txt"), gbk("/文档/历史/")}),
    caseName<FolderCase>);

TEST(EnsureDirectory, CreatesEveryMissingFolder)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray deep = root + gbk("/一/b/c/");
    // Every missing level is made, an existing folder is accepted, and a path without a trailing
    // separator works too.
    EXPECT_TRUE(ensureDirectory(deep));
    EXPECT_TRUE(QFileInfo(platformPath(deep)).isDir());
    EXPECT_TRUE(ensureDirectory(deep)) << "an existing folder is fine";
    EXPECT_TRUE(ensureDirectory(root + "/x/y")) << "without a trailing separator";
    EXPECT_TRUE(QFileInfo(platformPath(root + "/x/y")).isDir());

    // A regular file in the way blocks both a path beneath it and the path itself.
    writeFileBytes(root + "/file", "x");
    EXPECT_FALSE(ensureDirectory(root + "/file/sub/"));
    EXPECT_FALSE(ensureDirectory(root + "/file"));
}

TEST(EnsureDirectory, ShortTextsCreateNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Of the relative paths, "a/" is refused and nothing is made, while "History/" and "r/s/t/"
    // are created. "/" is accepted and the empty text is refused.
    EXPECT_FALSE(ensureDirectory("a/"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("a")));
    EXPECT_TRUE(ensureDirectory("/"));
    EXPECT_FALSE(ensureDirectory(""));
    EXPECT_TRUE(ensureDirectory("History/"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("History")).isDir());
    EXPECT_TRUE(ensureDirectory("r/s/t/")) << "relative folders are made from the top";
}

TEST(StartUp, FixesThePathsForTheMonthOfStart)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // A leftover name is set first so that the test can see start-up clear it.
    targetItemName() = "left over";
    // The last second of July 2025 must still give 202507. The later run on 1 January 2026 gives
    // 202601.
    startUpIn(folder, at(2025, 7, 31, 23, 59, 59));
    EXPECT_EQ(storagePaths().settingsFilePath, folder + "ROOMSETTING.ini");
    EXPECT_EQ(storagePaths().historyFilePath, folder + "History/202507.WD.txt");
    EXPECT_TRUE(targetItemName().isEmpty());
    EXPECT_TRUE(QFileInfo(platformPath(folder + "History")).isDir());
    // Start-up creates the History folder but no settings file.
    EXPECT_FALSE(QFileInfo::exists(platformPath(storagePaths().settingsFilePath)))
            << "start-up creates no settings file";

    startUpIn(folder, at(2026, 1, 1));
    EXPECT_EQ(storagePaths().historyFilePath, folder + "History/202601.WD.txt");
}

TEST(StartUp, EmptyFolderMeansTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // An empty folder gives bare relative paths, and History is created in the working directory.
    startUpIn("", at(2025, 7, 4));
    EXPECT_EQ(storagePaths().settingsFilePath, "ROOMSETTING.ini");
    EXPECT_EQ(storagePaths().historyFilePath, "History/202507.WD.txt");
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/History")).isDir());
}

// The Documents folder comes from the user's XDG folder settings.
class DocumentsFolder : public testing::Test {
protected:
    // Makes the platform report the folder; "$CONFIG" stands for the
    // temporary configuration folder.
    QString reportDocumentsAs(const QString &folder)
    {
        // $CONFIG is replaced as plain text so that cases can name paths inside the temporary
        // configuration folder.
        const QString documents = QString(folder).replace(QStringLiteral("$CONFIG"), m_config.path());
        QFile dirs(m_config.path() + QStringLiteral("/user-dirs.dirs"));
        // A failed open only records a failure, and the test goes on.
        if (!dirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ADD_FAILURE() << "cannot write user-dirs.dirs";
        // A single XDG_DOCUMENTS_DIR line in UTF-8 is what the platform's user-dirs lookup reads.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        return documents;
    }
    // Points the configuration folder at the temporary one for this test only.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }
    // Restores the value that m_oldConfig captured at construction, before SetUp changed it.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldConfig); }

    QTemporaryDir m_config;
    QByteArray m_oldConfig = qgetenv("XDG_CONFIG_HOME");
};

// A name GBK cannot hold keeps its place as question marks; exactly one
// separator ends the folder.
TEST_F(DocumentsFolder, EndsInOneSeparatorAndIsGbk)
{
    // The expected paths are the GBK bytes of the configuration path. The emoji has no GBK form
    // and comes out as a question mark.
    const QByteArray config = unicodeToGbk(m_config.path());
    const struct {
        const char *name;
        QString reported;
        QByteArray expected;
    } cases[] = {
        {"unencodable characters", QStringLiteral("$CONFIG/文档😀x"), config + gbk("/文档?x/")},
        {"plain", QStringLiteral("$CONFIG/Documents"), config + "/Documents/"},
        {"root already ends in the separator", QStringLiteral("/"), "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString documents = reportDocumentsAs(c.reported);
        EXPECT_EQ(documentsFolderPath(), c.expected);
        // Only "/" exists beforehand. The other reported folders must still be absent afterwards,
        // so documentsFolderPath never creates them.
        EXPECT_EQ(QFileInfo::exists(documents), documents == QStringLiteral("/"))
                << "the folder is only asked for, not made";
    }
}

TEST_F(DocumentsFolder, StartUpUsesIt)
{
    reportDocumentsAs(QStringLiteral("$CONFIG/Documents"));
    startUp();
    // documentsFolderPath already ends in one separator, so file names are appended directly.
    EXPECT_EQ(storagePaths().settingsFilePath, documentsFolderPath() + "ROOMSETTING.ini");
    EXPECT_TRUE(storagePaths().historyFilePath.startsWith(documentsFolderPath() + "History/"));
    EXPECT_TRUE(documentsFolderPath().endsWith('/'));
}

TEST_F(DocumentsFolder, AnOverrideReplacesItUntilTakenAway)
{
    reportDocumentsAs(QStringLiteral("$CONFIG/Documents"));
    QTemporaryDir other;
    const QByteArray folder = unicodeToGbk(other.path()) + gbk("/第二场地/");
    // The override is used exactly as given, including its GBK folder name. startUp creates
    // History inside it.
    setStorageFolderOverride(folder);
    EXPECT_EQ(storageFolderPath(), folder);
    startUp();
    EXPECT_EQ(storagePaths().settingsFilePath, folder + "ROOMSETTING.ini");
    EXPECT_TRUE(storagePaths().historyFilePath.startsWith(folder + "History/"));
    EXPECT_TRUE(QFileInfo(platformPath(folder + "History")).isDir());

    // Setting an empty override removes it, and the paths return to the Documents folder.
    setStorageFolderOverride({});
    EXPECT_EQ(storageFolderPath(), documentsFolderPath());
    startUp();
    EXPECT_EQ(storagePaths().settingsFilePath, documentsFolderPath() + "ROOMSETTING.ini");
}

} // namespace
