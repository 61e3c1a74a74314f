#include "foundation/settings_reader.h"
#include "foundation/stable_read.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "tests/support/in_place_writer.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <functional>
#include <QFile>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs body as a user who may not take a lease on the file (not its owner,
// no privilege), as on a share or on a file another user wrote: in a child
// process that gives up the superuser's rights when the test has them. The
// body's answer is the child's exit code.
int asOtherUser(const QByteArray &folder, const std::function<int()> &body)
{
    if (::geteuid() == 0 && ::chmod(folder.constData(), 0755) != 0)
        return 100;
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            _exit(101);
        _exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 102;
    return WEXITSTATUS(status);
}

// The distance between a file's time stamp and the clock tells nothing about
// writers at work: a file stamped ahead of the clock (a clock set back, a
// share whose clock runs fast) or far behind it reads at once.
TEST(StableRead, AFileStampedAheadOfTheClockReadsAtOnce)
{
    struct StampCase {
        const char *name;
        qint64 aheadSeconds;
    };
    for (const StampCase &stamp : {StampCase{"10 minutes ahead", 600}, StampCase{"1 second ahead", 1},
                                   StampCase{"a day ahead", 86400}, StampCase{"just now", 0},
                                   StampCase{"an hour ago", -3600}}) {
        SCOPED_TRACE(stamp.name);
        ScratchFile file;
        file.write(itemsFile(3, "空闲中"));
        const time_t when = ::time(nullptr) + stamp.aheadSeconds;
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(QFile::encodeName(platformPath(file.path())).constData(), &times), 0);
        const int answer = asOtherUser(file.folder(), [&] {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 3; ++i) {
                const StableRead read = readStableFile(file.path());
                if (read.outcome != Outcome::Read)
                    return 1 + int(read.outcome);
                if (read.content != itemsFile(3, "空闲中"))
                    return 10;
            }
            QByteArray content;
            if (!readSettledFile(file.path(), content) || content != itemsFile(3, "空闲中"))
                return 11;
            return timer.elapsed() < 500 ? 0 : 12;
        });
        EXPECT_EQ(answer, 0) << "1+outcome: not read; 12: too slow";
    }
}

// Rewrites the file in place (truncate, then 4 KB pieces) again and again,
// keeping it open all the while, for as long as the object lives.
class RestlessWriter {
public:
    RestlessWriter(const QByteArray &path, QList<QByteArray> versions)
        : m_fd(::open(QFile::encodeName(platformPath(path)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)),
          m_versions(std::move(versions)), m_thread([this] { run(); })
    {
    }
    ~RestlessWriter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
private:
    void run()
    {
        for (qsizetype turn = 0; !m_stop; ++turn) {
            const QByteArray &version = m_versions[turn % m_versions.size()];
            if (::ftruncate(m_fd, 0) != 0)
                return;
            for (qsizetype at = 0; at < version.size(); at += 4096) {
                const auto piece = size_t(std::min<qsizetype>(4096, version.size() - at));
                if (::pwrite(m_fd, version.constData() + at, piece, at) != ssize_t(piece))
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
    }

    int m_fd;
    QList<QByteArray> m_versions;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A rewrite never starts from a file another program keeps changing: after
// about a second it gives up, says so, and writes nothing.
TEST(SettledRead, AFileThatKeepsChangingMakesTheRewriteFailAndWritesNothing)
{
    ScratchFile file;
    const QList<QByteArray> versions = {itemsFile(300, "使用中"), itemsFile(200, "空闲中")};
    file.write(versions[0]);
    for (const bool leases : {true, false}) {
        SCOPED_TRACE(leases ? "kernel tells about writers" : "no lease to be had");
        QByteArray after;
        int answer = 0;
        {
            RestlessWriter writer(file.path(), versions);
            auto rewrite = [&] {
                QElapsedTimer timer;
                timer.start();
                const Result written = writeIniValues(file.path(), {{"NEW", "key", "value"}});
                if (written)
                    return 1;
                if (!written.message().contains(QStringLiteral("另一个程序"))
                    || !written.message().contains(QStringLiteral("ROOMSETTING.ini")))
                    return 2;
                return timer.elapsed() >= 900 && timer.elapsed() < 3000 ? 0 : 3;
            };
            answer = leases ? rewrite() : asOtherUser(file.folder(), rewrite);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(answer, 0) << "1: written; 2: message; 3: not about a second";
        after = file.content();
        EXPECT_TRUE(versions.contains(after)) << after.size() << " bytes";
        EXPECT_FALSE(after.contains("[NEW]"));
    }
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
