#include "instance/single_instance.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test runs with a runtime folder of its own, private to the user as a
// login session makes it; the copies it starts inherit it.
class PrivateRuntimeFolder : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
    }

private:
    QTemporaryDir m_folder;
};

[[maybe_unused]] const auto *const kRuntime = testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

// One copy of the program (reduced to its claim) on a storage folder.
class Copy {
public:
    explicit Copy(const QString &folder, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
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

// The folder alone makes the claim: a second copy run with another home and
// another temporary folder (another login of the same user, a script) still
// finds the first.
TEST(SingleInstance, AnotherHomeOrTemporaryFolderFindsTheSameClaim)
{
    QTemporaryDir storage;
    QTemporaryDir otherHome;
    Copy first(storage.path());
    ASSERT_EQ(first.nextLine(), "first");

    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    elsewhere.insert(QStringLiteral("HOME"), otherHome.path());
    elsewhere.insert(QStringLiteral("TMPDIR"), otherHome.path());
    Copy second(storage.path(), elsewhere);
    EXPECT_EQ(second.nextLine(), "handed-over");
    EXPECT_EQ(first.nextLine(), "shown");
}

// The claim and its socket live in the user's private runtime folder, where
// no other user can put anything; a file left under the claim's name (by a
// crash, an older version, anyone) never stops a start.
TEST(SingleInstance, AFileLeftUnderTheClaimsNameDoesNotStopTheStart)
{
    QTemporaryDir storage;
    const QString name = singleInstanceName(QFile::encodeName(storage.path()));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(runtime).absolutePath()) << name.toStdString();
    for (const QByteArray &content : {QByteArray(), QByteArray("12345\nkoravel\nhost\n")}) {
        for (const QString &left : {name + QStringLiteral(".lock"),
                                    QDir::temp().filePath(QFileInfo(name).fileName() + QStringLiteral(".lock"))}) {
            QFile file(left);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << left.toStdString();
            file.write(content);
        }
        Copy first(storage.path());
        EXPECT_EQ(first.nextLine(), "first");
        Copy second(storage.path());
        EXPECT_EQ(second.nextLine(), "handed-over");
    }
    QFile::remove(QDir::temp().filePath(QFileInfo(name).fileName() + QStringLiteral(".lock")));
}

// A runtime folder others may enter is no place for the claim: a private one
// of the user's own takes its place.
TEST(SingleInstance, ARuntimeFolderOthersMayEnterIsNotUsed)
{
    QTemporaryDir open;
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                           | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString name = singleInstanceName(QFile::encodeName(open.path()));
    qputenv("XDG_RUNTIME_DIR", kept);

    const QString folder = QFileInfo(name).absolutePath();
    EXPECT_NE(folder, QDir(open.path()).absolutePath());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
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
