#include "foundation/store_lock.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#endif

namespace {

TEST(StoreLock, IsHeldByOneAtATimeAndFreedWithTheObject)
{
    ScratchFile settings;
    {
        const StoreLock first(settings.path());
        ASSERT_TRUE(first.held()) << first.status().message().toStdString();
        EXPECT_TRUE(QFile::exists(platformPath(storeLockPath(settings.path()))));
        const StoreLock second(settings.path(), 0);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.status().message().contains(QStringLiteral("请稍后再试")))
                << second.status().message().toStdString();
    }
    // The file stays: only the kernel's lock on it comes and goes.
    EXPECT_TRUE(QFile::exists(platformPath(storeLockPath(settings.path()))));
    EXPECT_TRUE(StoreLock(settings.path(), 0).held());
}

TEST(StoreLock, AFolderThatCannotHoldTheLockIsSaidInChinese)
{
    ScratchFile settings;
    const QByteArray missing = settings.folder() + "/missing/ROOMSETTING.ini";
    const StoreLock lock(missing, 0);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.status().message().contains(QStringLiteral("ROOMSETTING.ini.lock")));
    EXPECT_TRUE(lock.status().message().contains(QStringLiteral("不存在")))
            << lock.status().message().toStdString();
}

#ifdef Q_OS_UNIX
// Whatever a lock file holds and however old it looks, only a live holder of
// the kernel's lock keeps the store: a file left by a crash, by an older
// version of the program or by anyone else is no lock.
struct LeftLockFileCase {
    const char *name;
    QByteArray content;
    qint64 ageSeconds;  // negative: a time stamp in the future
};

class LeftLockFile : public testing::TestWithParam<LeftLockFileCase> {};

TEST_P(LeftLockFile, DoesNotKeepTheStore)
{
    ScratchFile settings;
    const QByteArray lockPath = storeLockPath(settings.path());
    writeFileBytes(lockPath, GetParam().content);
    const time_t stamp = ::time(nullptr) - GetParam().ageSeconds;
    const utimbuf times{stamp, stamp};
    ASSERT_EQ(::utime(lockPath.constData(), &times), 0);

    const StoreLock lock(settings.path(), 0);
    EXPECT_TRUE(lock.held()) << lock.status().message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
        Files, LeftLockFile,
        testing::Values(LeftLockFileCase{"EmptyJustMade", "", 0},
                        LeftLockFileCase{"EmptyOld", "", 3600},
                        LeftLockFileCase{"EmptyFromTheFuture", "", -600},
                        // What an older version wrote: the process number of
                        // a live process (the first one) on this very host.
                        LeftLockFileCase{"NamingALiveProcess", "1\nkoravel\n" + QSysInfo::machineHostName().toUtf8() + "\n", 0},
                        LeftLockFileCase{"Foreign", "not a lock\r\n", 5}),
        [](const auto &info) { return std::string(info.param.name); });

// A holder held up between opening the lock file and locking it (a page
// fault, SIGSTOP) still locks the very file the others lock: nobody removes
// it meanwhile, so there are never two holders.
TEST(StoreLock, AHolderStalledBeforeLockingNeverLosesTheFile)
{
    ScratchFile settings;
    const QByteArray lockPath = storeLockPath(settings.path());
    // The stalled holder: its file open, not yet locked, and old by now.
    const int stalled = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(stalled, 0);
    const utimbuf old{::time(nullptr) - 60, ::time(nullptr) - 60};
    ASSERT_EQ(::utime(lockPath.constData(), &old), 0);

    const StoreLock other(settings.path(), 300);
    ASSERT_TRUE(other.held()) << other.status().message().toStdString();

    struct stat opened {};
    struct stat named {};
    ASSERT_EQ(::fstat(stalled, &opened), 0);
    ASSERT_EQ(::stat(lockPath.constData(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino) << "the stalled holder's file was replaced";
    EXPECT_EQ(opened.st_dev, named.st_dev);

    // Waking up, the stalled holder finds the lock taken: the kernel's lock
    // on the same file keeps it out.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_NE(::fcntl(stalled, F_OFD_SETLK, &whole), 0);
    EXPECT_FALSE(StoreLock(settings.path(), 0).held());
    ::close(stalled);
}

pid_t forkChild(const std::function<void()> &body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    return child;
}

TEST(StoreLock, ALockLeftByAKilledProcessIsTakenOver)
{
    ScratchFile settings;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = forkChild([&] {
        const StoreLock lock(settings.path());
        char held = lock.held() ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
    });
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_FALSE(StoreLock(settings.path(), 0).held());

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(QFile::exists(platformPath(storeLockPath(settings.path()))));
    EXPECT_TRUE(StoreLock(settings.path(), 0).held());
}

// Two processes each changing their own keys by read-modify-write under the
// lock: neither loses the other's changes.
TEST(StoreLock, TwoWritersNeverUndoEachOther)
{
    ScratchFile settings;
    settings.write("[S]\r\n");
    constexpr int kRounds = 40;
    auto writer = [&](const char *section) {
        return forkChild([&settings, section] {
            for (int i = 0; i < kRounds; ++i) {
                const StoreLock lock(settings.path());
                QByteArray content;
                if (!lock.held() || !readFileForRewrite(settings.path(), content))
                    _exit(2);
                // A change made from what was read, as every command makes it.
                QList<IniWrite> writes{{section, 'k' + QByteArray::number(i), "v"}};
                if (!applyIniWrites(content, writes) || !writeWholeFile(settings.path(), {content}))
                    _exit(3);
            }
        });
    };
    const pid_t a = writer("A");
    const pid_t b = writer("B");
    for (const pid_t child : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const IniSnapshot after = IniSnapshot::read(settings.path());
    for (const char *section : {"A", "B"}) {
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(after.value(section, 'k' + QByteArray::number(i)), "v") << section << i;
    }
}
#endif

} // namespace
