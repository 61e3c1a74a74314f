/*
 * Turns a failed file call into a Chinese message for the operator. The error number saved after
 * the call is mapped to a FileErrorKind, and what the path shows decides when that number says
 * nothing. Each kind has a fixed reason phrase, which describeFileFailure joins with the action
 * and the path in native notation.
 */
#include "foundation/file_errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

FileErrorKind fileErrorKindOfErrno(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileErrorKind::NoSpace;
    case EACCES:
    case EPERM:
        return FileErrorKind::NoPermission;
    case EROFS:
        return FileErrorKind::ReadOnlyFileSystem;
    case EISDIR:
        return FileErrorKind::IsFolder;
    case ENOENT:
    case ENOTDIR:
        return FileErrorKind::Missing;
    case ELOOP:
        // What an open without following a link at the name reports for one.
        return FileErrorKind::SymbolicLink;
    default:
        return FileErrorKind::OtherIo;
    }
}

FileErrorKind classifyFileFailure(int savedErrorNumber, const QString &path)
{
    const FileErrorKind kind = fileErrorKindOfErrno(savedErrorNumber);
    if (kind != FileErrorKind::OtherIo)
        return kind;
    // Qt does not always leave the system's number behind (a refused open of
    // a folder, for one); the path itself then tells the common cases.
    const QFileInfo info(path);
    // A path that names a folder gives IsFolder even when the saved number is 0.
    if (info.isDir())
        return FileErrorKind::IsFolder;
    // For "/a/b/c.dat" this checks "/a/b": a missing parent folder gives Missing.
    if (!info.absoluteDir().exists())
        return FileErrorKind::Missing;
    return FileErrorKind::OtherIo;
}

QString fileErrorReason(FileErrorKind kind)
{
    switch (kind) {
    case FileErrorKind::NoSpace:
        return QStringLiteral("磁盘空间不足");
    case FileErrorKind::NoPermission:
        return QStringLiteral("没有访问权限");
    case FileErrorKind::ReadOnlyFileSystem:
        return QStringLiteral("所在磁盘为只读，不能写入");
    case FileErrorKind::IsFolder:
        return QStringLiteral("该路径是一个文件夹，不是文件");
    case FileErrorKind::Missing:
        return QStringLiteral("文件或文件夹不存在");
    case FileErrorKind::SymbolicLink:
        return QStringLiteral("这是一个符号链接，不是数据文件本身，为安全起见不予读写");
    case FileErrorKind::OtherIo:
        // OtherIo leaves the switch so that it shares the general phrase below.
        break;
    }
    return QStringLiteral("读写出错");
}

QString describeFileFailure(const QString &what, const QString &path, FileErrorKind kind)
{
    return QStringLiteral("%1 %2：%3。").arg(what, QDir::toNativeSeparators(path), fileErrorReason(kind));
}

QString describeLastFileFailure(const QString &what, const QString &path)
{
    // errno is read first, because QFileInfo and the string work that follow may overwrite it.
    const int errorNumber = errno;
    return describeFileFailure(what, path, classifyFileFailure(errorNumber, path));
}
