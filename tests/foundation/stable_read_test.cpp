#include "foundation/settings_reader.h"
#include "foundation/stable_read.h"

#include "foundation/files.h"
#include "foundation/stored_texts.h"
#include "tests/support/in_place_writer.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using Outcome = StableRead::Outcome;

// A settings file of `count` items, each with the given status.
QByteArray itemsFile(int count, const char *status)
{
    QByteArray content;
    for (int i = 0; i < count; ++i)
        content += "[R" + QByteArray::number(i) + "]\r\n" + gbk("状态=") + gbk(status) + "\r\n";
    return content;
}

// Sets the file's modification time back to a fixed moment, so that only the
// bytes tell two versions apart.
void setOldModificationTime(const QByteArray &path)
{
    const utimbuf times{1'700'000'000, 1'700'000'000};
    ASSERT_EQ(::utime(QFile::encodeName(platformPath(path)).constData(), &times), 0);
}

TEST(StableRead, ReadsWholeFilesAndTellsWhatElseItFound)
{
    ScratchFile file;
    EXPECT_EQ(readStableFile(file.path()).outcome, Outcome::Missing);
    EXPECT_EQ(readStableFile({}).outcome, Outcome::Missing);

    file.write(itemsFile(3, "空闲中"));
    StableRead read = readStableFile(file.path());
    EXPECT_EQ(read.outcome, Outcome::Read);
    EXPECT_EQ(read.content, itemsFile(3, "空闲中"));

    // Read at once after our own atomic replace, though the file is new.
    ASSERT_TRUE(writeWholeFile(file.path(), {itemsFile(2, "使用中")}));
    read = readStableFile(file.path());
    EXPECT_EQ(read.outcome, Outcome::Read);
    EXPECT_EQ(read.content, itemsFile(2, "使用中"));
}

TEST(StableRead, AFolderIsUnreadableWithAMessageNamingIt)
{
    ScratchFile file;
    ASSERT_TRUE(QDir().mkpath(platformPath(file.path())));
    const StableRead read = readStableFile(file.path());
    EXPECT_EQ(read.outcome, Outcome::Unreadable);
    EXPECT_TRUE(read.content.isEmpty());
    EXPECT_TRUE(read.failure.contains(QStringLiteral("ROOMSETTING.ini"))) << read.failure.toStdString();
    EXPECT_TRUE(read.failure.startsWith(QStringLiteral("无法读取文件"))) << read.failure.toStdString();
}

TEST(StableRead, AFileWithoutPermissionIsUnreadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    ScratchFile file;
    file.write(itemsFile(1, "空闲中"));
    ASSERT_EQ(::chmod(QFile::encodeName(platformPath(file.path())).constData(), 0), 0);
    const StableRead read = readStableFile(file.path());
    EXPECT_EQ(read.outcome, Outcome::Unreadable);
    EXPECT_TRUE(read.failure.contains(QStringLiteral("ROOMSETTING.ini")));
}

// Every read while another program rewrites the file in place either finds a
// whole version or says it could not; none returns a cut or mixed content.
TEST(StableRead, NeverReturnsAHalfWrittenFile)
{
    ScratchFile file;
    const QList<QByteArray> versions = {itemsFile(400, "使用中"), itemsFile(250, "空闲中")};
    file.write(versions[0]);
    int whole = 0;
    {
        InPlaceWriter writer(file.path(), versions, 400);
        while (writer.rewrites() < 10) {
            const StableRead read = readStableFile(file.path());
            ASSERT_NE(read.outcome, Outcome::Unreadable);
            ASSERT_NE(read.outcome, Outcome::Missing);
            if (read.outcome == Outcome::Read) {
                ASSERT_TRUE(versions.contains(read.content)) << read.content.size() << " bytes";
                ++whole;
            }
        }
    }
    // Once the writer is gone, the file settles.
    const StableRead last = readStableFile(file.path());
    EXPECT_EQ(last.outcome, Outcome::Read);
    EXPECT_TRUE(versions.contains(last.content));
    EXPECT_GT(whole, 0);
}

// ---- SettingsReader --------------------------------------------------------

TEST(SettingsReader, ParsesAgainOnlyWhenTheBytesChange)
{
    ScratchFile file;
    SettingsReader reader;
    // Missing: an empty store, read.
    ASSERT_TRUE(reader.update(file.path()));
    EXPECT_TRUE(reader.hasRead());
    EXPECT_TRUE(reader.changed());
    EXPECT_TRUE(reader.snapshot().itemNames.isEmpty());
    ASSERT_TRUE(reader.update(file.path()));
    EXPECT_FALSE(reader.changed());

    file.write(itemsFile(2, "空闲中"));
    setOldModificationTime(file.path());
    ASSERT_TRUE(reader.update(file.path()));
    EXPECT_TRUE(reader.changed());
    EXPECT_EQ(reader.snapshot().itemNames, QList<QByteArray>({"R0", "R1"}));
    ASSERT_TRUE(reader.update(file.path()));
    EXPECT_FALSE(reader.changed());

    // Same size and time stamp, other bytes: seen all the same.
    file.write(itemsFile(2, "使用中").replace(gbk("使用中"), gbk("维修中")));
    setOldModificationTime(file.path());
    ASSERT_TRUE(reader.update(file.path()));
    EXPECT_TRUE(reader.changed());
    EXPECT_EQ(reader.snapshot().values.value("R1", storedtext::kStatusKey), gbk("维修中"));
}

TEST(SettingsReader, KeepsTheLastGoodSnapshotWhileTheFileCannotBeRead)
{
    ScratchFile file;
    file.write(itemsFile(2, "使用中"));
    SettingsReader reader;
    ASSERT_TRUE(reader.update(file.path()));
    ASSERT_TRUE(QFile::remove(platformPath(file.path())));
    ASSERT_TRUE(QDir().mkpath(platformPath(file.path())));
    const Result failed = reader.update(file.path());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.message().contains(QStringLiteral("ROOMSETTING.ini")));
    EXPECT_FALSE(reader.changed());
    EXPECT_EQ(reader.snapshot().itemNames, QList<QByteArray>({"R0", "R1"}));
}

TEST(SettingsReader, AFileWithoutAnySectionIsAValidEmptyStore)
{
    ScratchFile file;
    file.write("just some text\r\nkey=value\r\n");
    SettingsReader reader;
    EXPECT_TRUE(reader.update(file.path()));
    EXPECT_TRUE(reader.hasRead());
    EXPECT_TRUE(reader.snapshot().itemNames.isEmpty());
}

TEST(SettingsReader, TwoReadersOfTheSameBytesKeepOneCopy)
{
    ScratchFile file;
    file.write(itemsFile(2, "使用中"));
    SettingsReader list;
    SettingsReader refresh;
    ASSERT_TRUE(list.update(file.path()));
    ASSERT_TRUE(refresh.update(file.path()));
    ASSERT_FALSE(refresh.content().isSharedWith(list.content()));

    refresh.shareBytesWith(list.content());
    EXPECT_TRUE(refresh.content().isSharedWith(list.content()));
    // Still read again and compared as before.
    ASSERT_TRUE(refresh.update(file.path()));
    EXPECT_FALSE(refresh.changed());
    EXPECT_EQ(refresh.snapshot().itemNames, QList<QByteArray>({"R0", "R1"}));

    // Other bytes are never taken.
    file.write(itemsFile(3, "使用中"));
    ASSERT_TRUE(refresh.update(file.path()));
    refresh.shareBytesWith(list.content());
    EXPECT_FALSE(refresh.content().isSharedWith(list.content()));
    EXPECT_EQ(refresh.snapshot().itemNames, QList<QByteArray>({"R0", "R1", "R2"}));
}

} // namespace
