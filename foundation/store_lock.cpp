#include "foundation/store_lock.h"

#include "foundation/file_errors.h"
#include "foundation/files.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A command holds the lock for milliseconds; a lock this old whose holder
// cannot be checked (another computer on a shared folder) was left by a
// crash.
constexpr int kStaleMilliseconds = 30000;

QString failureMessage(const QLockFile &lock, int errorNumber, const QString &path)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("数据文件正被另一个程序修改（锁文件 %1），请稍后再试。").arg(path);
    case QLockFile::PermissionError:
        return describeFileFailure(QStringLiteral("无法创建锁文件"), path, FileErrorKind::NoPermission);
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return describeFileFailure(QStringLiteral("无法创建锁文件"), path,
                               classifyFileFailure(errorNumber, path));
}

// QLockFile creates its file and then writes the holder's details into it; a
// holder killed in between leaves an empty file, which QLockFile cannot tell
// from a live lock until the stale time has passed. Such a file is removed
// when no process holds its native lock and it is old enough that no live
// holder can still be about to write it. Only that very file goes: a lock
// made anew under the same name in the meantime is left alone.
bool removeAbandonedEmptyLock(const QString &path)
{
#ifdef Q_OS_UNIX
    constexpr qint64 kCreationWindowNanoseconds = 100'000'000;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_size == 0) {
        const qint64 modified = qint64(opened.st_mtim.tv_sec) * 1'000'000'000 + opened.st_mtim.tv_nsec;
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        removed = now - modified >= kCreationWindowNanoseconds && ::stat(name.constData(), &named) == 0
                && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev
                && ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Polls in short steps, so an abandoned empty lock is cleared soon after
// it can be told apart.
bool acquire(QLockFile &lock, const QString &path, int waitMilliseconds)
{
    constexpr int kStepMilliseconds = 50;
    const QDeadlineTimer deadline(waitMilliseconds);
    for (;;) {
        const int step = int(std::min<qint64>(kStepMilliseconds, deadline.remainingTime()));
        if (lock.tryLock(std::max(step, 0)))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        if (removeAbandonedEmptyLock(path))
            continue;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace

QByteArray storeLockPath(const QByteArray &settingsPath)
{
    return settingsPath + ".lock";
}

StoreLock::StoreLock(const QByteArray &settingsPath, int waitMilliseconds)
{
    const QString path = platformPath(storeLockPath(settingsPath));
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(kStaleMilliseconds);
    errno = 0;
    if (!acquire(*m_lock, path, waitMilliseconds))
        m_status = Result::failure(failureMessage(*m_lock, errno, path));
}

StoreLock::~StoreLock() = default;
