#include "foundation/file_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// A command holds the store for milliseconds: polling this often costs
// nothing and hands the lock on soon after it is let go.
constexpr int kPollMilliseconds = 5;

} // namespace

FileLock::~FileLock()
{
    release();
}

#ifndef _WIN32

namespace {

// One try at the lock of the open file: true when taken, false with errno
// EAGAIN / EWOULDBLOCK / EACCES when another holder has it.
bool tryLock(int fd)
{
#ifdef F_OFD_SETLK
    // Open-file-description locks: owned by this opening, never shared with
    // another opening in the same process (as process-owned fcntl locks
    // are), and freed when the last descriptor of it closes.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    whole.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
    // flock locks belong to the opening as well.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

bool isBusy(int errorNumber)
{
    return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == EACCES;
}

} // namespace

FileLock::Outcome FileLock::take(const QString &path, int waitMilliseconds, int mode)
{
    release();
    m_error = 0;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        m_error = errno;
        return Outcome::Failed;
    }
    const QDeadlineTimer deadline(std::max(waitMilliseconds, 0));
    for (;;) {
        if (tryLock(fd)) {
            m_fd = fd;
            return Outcome::Held;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (!isBusy(error)) {
            m_error = error;
            ::close(fd);
            return Outcome::Failed;
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            return Outcome::Busy;
        }
        QThread::msleep(ulong(std::min<qint64>(kPollMilliseconds, deadline.remainingTime())));
    }
}

void FileLock::release()
{
    // Closing the only descriptor of the opening frees its lock.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileLock::held() const
{
    return m_fd >= 0;
}

#else

FileLock::Outcome FileLock::take(const QString &path, int waitMilliseconds, int)
{
    release();
    m_error = 0;
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()),
                                      GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
        return Outcome::Failed;
    }
    const QDeadlineTimer deadline(std::max(waitMilliseconds, 0));
    for (;;) {
        OVERLAPPED start {};
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
            m_handle = file;
            return Outcome::Held;
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION) {
            m_error = EIO;
            ::CloseHandle(file);
            return Outcome::Failed;
        }
        if (deadline.hasExpired()) {
            ::CloseHandle(file);
            return Outcome::Busy;
        }
        QThread::msleep(ulong(std::min<qint64>(kPollMilliseconds, deadline.remainingTime())));
    }
}

void FileLock::release()
{
    if (m_handle)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

bool FileLock::held() const
{
    return m_handle != nullptr;
}

#endif
