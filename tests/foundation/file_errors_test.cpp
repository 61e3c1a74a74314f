/*
 * Checks how file failures become messages. Each errno value maps to a FileErrorKind, and each
 * kind maps to one fixed Chinese reason. Failed writes, appends and reads for rewrite carry that
 * reason and the path in native form, and no Latin letter outside the path. When the error number
 * is 0, classifyFileFailure looks at the path instead.
 */
#include "foundation/file_errors.h"

#include "foundation/files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

namespace {

// An errno value, the kind it maps to, and the reason text for that kind.
struct ErrnoCase {
    int errorNumber;
    FileErrorKind kind;
    const char *reason;  // UTF-8
};

class FileErrorKindTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(FileErrorKindTest, EachErrorNumberHasItsChineseReason)
{
    const ErrnoCase c = GetParam();
    // The number is mapped to a kind first, and the reason comes from the kind alone.
    EXPECT_EQ(fileErrorKindOfErrno(c.errorNumber), c.kind);
    EXPECT_EQ(fileErrorReason(c.kind), QString::fromUtf8(c.reason));
}

// Several numbers share a kind: ENOSPC and EDQUOT, EACCES and EPERM, ENOENT and ENOTDIR. EIO and 0
// fall back to OtherIo.
INSTANTIATE_TEST_SUITE_P(
        Errors, FileErrorKindTest,
        testing::Values(ErrnoCase{ENOSPC, FileErrorKind::NoSpace, "磁盘空间不足"},
                        ErrnoCase{EDQUOT, FileErrorKind::NoSpace, "磁盘空间不足"},
                        ErrnoCase{EACCES, FileErrorKind::NoPermission, "没有访问权限"},
                        ErrnoCase{EPERM, FileErrorKind::NoPermission, "没有访问权限"},
                        ErrnoCase{EROFS, FileErrorKind::ReadOnlyFileSystem, "所在磁盘为只读，不能写入"},
                        ErrnoCase{EISDIR, FileErrorKind::IsFolder, "该路径是一个文件夹，不是文件"},
                        ErrnoCase{ENOENT, FileErrorKind::Missing, "文件或文件夹不存在"},
                        ErrnoCase{ENOTDIR, FileErrorKind::Missing, "文件或文件夹不存在"},
                        ErrnoCase{ELOOP, FileErrorKind::SymbolicLink,
                                  "这是一个符号链接，不是数据文件本身，为安全起见不予读写"},
                        ErrnoCase{EIO, FileErrorKind::OtherIo, "读写出错"},
                        ErrnoCase{0, FileErrorKind::OtherIo, "读写出错"}));

// The message is the program's own words and the path: once the path is taken
// out, no letter of an English error text is left.
void expectWhollyChinese(const QString &message, const QByteArray &path)
{
    QString rest = message;
    // Strips the path in the native-separator form the messages use before looking for letters.
    rest.remove(QDir::toNativeSeparators(platformPath(path)));
    EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << message.toStdString();
}

TEST(FileFailureMessages, NameTheFileAndTheReasonInChinese)
{
    ScratchFile scratch;
    // A folder named like an ini file, so writing to that name hits a folder.
    const QByteArray folderPath = scratch.folder() + "/folder.ini";
    ASSERT_TRUE(QDir().mkpath(platformPath(folderPath)));
    const QByteArray missingPath = scratch.folder() + "/missing/ROOMSETTING.ini";
    const QByteArray linkPath = scratch.folder() + "/link.ini";
    writeFileBytes(scratch.folder() + "/target.ini", "x");
    // A symbolic link to a regular file, for the link rows.
    ASSERT_TRUE(QFile::link(platformPath(scratch.folder() + "/target.ini"), platformPath(linkPath)));

    struct Case {
        Result result;
        QByteArray path;
        const char *reason;
    };
    QByteArray content;
    // Each operation runs while the array is built; a row keeps only its Result, the path to look
    // for and a fragment of the expected reason. On Linux every write to /dev/full fails with
    // ENOSPC, which gives the no-space reason.
    const Case cases[] = {
        {writeWholeFile(folderPath, {"x"}), folderPath, "文件夹"},
        {writeWholeFile(missingPath, {"x"}), missingPath, "不存在"},
        {appendToFile(missingPath, "x"), missingPath, "不存在"},
        {appendToFile(folderPath, "x"), folderPath, "文件夹"},
        {readFileForRewrite(folderPath, content), folderPath, "文件夹"},
        {appendToFile("/dev/full", "x"), "/dev/full", "磁盘空间不足"},
        {writeWholeFile(linkPath, {"x"}), linkPath, "符号链接"},
        {appendToFile(linkPath, "x"), linkPath, "符号链接"},
        {readFileForRewrite(linkPath, content), linkPath, "符号链接"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.result.ok());
        EXPECT_TRUE(c.result.message().contains(QString::fromUtf8(c.reason)))
                << c.result.message().toStdString();
        EXPECT_TRUE(c.result.message().contains(QDir::toNativeSeparators(platformPath(c.path))));
        expectWhollyChinese(c.result.message(), c.path);
    }
}

// With number 0, an existing folder gives IsFolder and a path under a missing folder gives
// Missing. A new file in an existing folder gives nothing more specific than OtherIo.
TEST(FileFailureMessages, ClassifiesByThePathWhenTheNumberTellsNothing)
{
    ScratchFile scratch;
    const QString folder = platformPath(scratch.folder());
    EXPECT_EQ(classifyFileFailure(0, folder), FileErrorKind::IsFolder);
    EXPECT_EQ(classifyFileFailure(0, folder + QStringLiteral("/no/such.ini")), FileErrorKind::Missing);
    EXPECT_EQ(classifyFileFailure(0, folder + QStringLiteral("/new.ini")), FileErrorKind::OtherIo);
    // A known number wins over what the path shows.
    EXPECT_EQ(classifyFileFailure(ENOSPC, folder), FileErrorKind::NoSpace);
}

} // namespace
