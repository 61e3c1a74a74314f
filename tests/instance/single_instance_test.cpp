#include "instance/single_instance.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// One copy of the program (reduced to its claim) on a storage folder.
class Copy {
public:
    explicit Copy(const QString &folder)
    {
        m_process.setProgram(QStringLiteral(KORAVEL_PROBE_PATH));
        m_process.setArguments({folder});
        m_process.start();
    }
    ~Copy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // The next line it prints, or empty when none comes.
    QByteArray nextLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    bool exitsAlone() { return m_process.waitForFinished(10000) && m_process.exitCode() == 0; }
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

TEST(SingleInstance, ASecondCopyOnTheSameFolderHandsOverAndTheFirstShowsItself)
{
    QTemporaryDir storage;
    Copy first(storage.path());
    ASSERT_EQ(first.nextLine(), "first");

    // Another spelling of the same folder is the same folder.
    Copy second(storage.path() + QStringLiteral("/./"));
    EXPECT_EQ(second.nextLine(), "handed-over");
    EXPECT_TRUE(second.exitsAlone());
    EXPECT_EQ(first.nextLine(), "shown");

    Copy third(storage.path());
    EXPECT_EQ(third.nextLine(), "handed-over");
    EXPECT_EQ(first.nextLine(), "shown");
}

TEST(SingleInstance, CopiesOnDifferentFoldersRunSideBySide)
{
    QTemporaryDir one;
    QTemporaryDir two;
    Copy a(one.path());
    Copy b(two.path());
    EXPECT_EQ(a.nextLine(), "first");
    EXPECT_EQ(b.nextLine(), "first");
    EXPECT_NE(singleInstanceName(one.path().toUtf8()), singleInstanceName(two.path().toUtf8()));
}

TEST(SingleInstance, TheClaimOfACrashedCopyIsTakenOver)
{
    QTemporaryDir storage;
    {
        Copy crashed(storage.path());
        ASSERT_EQ(crashed.nextLine(), "first");
        crashed.crash();
    }
    Copy next(storage.path());
    EXPECT_EQ(next.nextLine(), "first");
    Copy after(storage.path());
    EXPECT_EQ(after.nextLine(), "handed-over");
}

} // namespace
