#pragma once

#include <QString>

// An exclusive kernel lock on a file that stays in place. The lock belongs to
// the open file (not to the process or the thread), so a second opening of the
// same file, in this process or another, is refused while it is held; the
// kernel frees it when the file is closed or its holder dies, so the file
// itself never needs to be removed and no lock can outlive its holder.
//
// The file is created when missing (its content is never used) and opened
// without following a symbolic link at its own name.
class FileLock {
public:
    enum class Outcome {
        Held,    // the lock is ours until release() or destruction
        Busy,    // another holder kept it for the whole wait
        Failed,  // the file could not be opened or locked: see errorNumber()
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock of the file at path, waiting up to waitMilliseconds (0:
    // one try) for another holder to let go. A new file gets the permissions
    // `mode` less the umask. Releases a lock held before.
    Outcome take(const QString &path, int waitMilliseconds, int mode = 0666);
    void release();

    bool held() const;
    // The system's error number of the last Failed take (ELOOP: a symbolic
    // link at the name).
    int errorNumber() const { return m_error; }

private:
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    int m_error = 0;
};
