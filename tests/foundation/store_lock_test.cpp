#include "foundation/store_lock.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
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
    EXPECT_FALSE(QFile::exists(platformPath(storeLockPath(settings.path()))));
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
