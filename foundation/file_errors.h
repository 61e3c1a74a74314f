#pragma once

#include <QString>

// Why a file operation failed, in the operator's words. Every failure message
// about a data file takes its reason from here, never from the platform's or
// Qt's own (English) error text.

enum class FileErrorKind {
    NoSpace,             // the device is full (or the user's quota is used up)
    NoPermission,        // the user may not read or write there
    ReadOnlyFileSystem,  // the device is mounted read-only
    IsFolder,            // the path names a folder, not a file
    Missing,             // the file, or a folder on its path, does not exist
    SymbolicLink,        // the name is a symbolic link, which data files never are
    OtherIo,             // anything else
};

// The kind of a C library error number (errno); unknown numbers are OtherIo.
FileErrorKind fileErrorKindOfErrno(int errorNumber);

// The kind of a failure on the file at path, from the error number saved
// right after the failing call. When that number tells nothing (0 or an
// unknown one), what the path itself shows decides: a folder is IsFolder, a
// missing folder on the way is Missing.
FileErrorKind classifyFileFailure(int savedErrorNumber, const QString &path);

// The reason as a short Chinese phrase without final punctuation, e.g.
// "磁盘空间不足".
QString fileErrorReason(FileErrorKind kind);

// "<what> <path>：<reason>。" with the path in the platform's notation.
QString describeFileFailure(const QString &what, const QString &path, FileErrorKind kind);

// The same for a call on path that has just failed, its kind taken from errno
// before anything else can change it.
QString describeLastFileFailure(const QString &what, const QString &path);
