/*
 * Takes the storage folder's lock in the constructor by locking the file at the settings path plus
 * ".lock", and turns any outcome other than Held into a Chinese failure status.
 */
#include "foundation/store_lock.h"

#include "foundation/file_errors.h"
#include "foundation/files.h"

namespace {

// Busy gets its own message naming the lock file; any other outcome is described from the error
// number as a failure to create the lock file.
QString failureMessage(FileLock::Outcome outcome, int errorNumber, const QString &path)
{
    if (outcome == FileLock::Outcome::Busy)
        return QStringLiteral("数据文件正被另一个程序修改（锁文件 %1），请稍后再试。").arg(path);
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
    const FileLock::Outcome outcome = m_lock.take(path, waitMilliseconds);
    // m_status starts as success, so only a take that does not end Held changes it.
    if (outcome != FileLock::Outcome::Held)
        m_status = Result::failure(failureMessage(outcome, m_lock.errorNumber(), path));
}

StoreLock::~StoreLock() = default;
