#include "foundation/store_lock.h"

#include "foundation/file_errors.h"
#include "foundation/files.h"

#include <QLockFile>

#include <cerrno>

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
    if (!m_lock->tryLock(waitMilliseconds))
        m_status = Result::failure(failureMessage(*m_lock, errno, path));
}

StoreLock::~StoreLock() = default;
