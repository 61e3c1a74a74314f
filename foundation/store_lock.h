#pragma once

#include "foundation/file_lock.h"
#include "foundation/result.h"

#include <QByteArray>

// The right to change the files of one storage folder, held by one process at
// a time. Every read-modify-write of the settings file (and a checkout's
// look-up and append of its record) happens while holding it, so two copies of
// the program on the same folder never write over each other's changes.
//
// The lock is a kernel lock on a file beside the settings file (settings path
// + ".lock"), which is created when missing and never removed: the kernel
// frees the lock when its holder ends, however it ends, so no lock is ever
// left behind and none is ever taken from a live holder. The file is never
// opened through a symbolic link at its name.
class StoreLock {
public:
    static constexpr int kWaitMilliseconds = 5000;

    // Waits up to waitMilliseconds for the lock of the folder of settingsPath.
    explicit StoreLock(const QByteArray &settingsPath, int waitMilliseconds = kWaitMilliseconds);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Success while the lock is held; otherwise why it could not be had
    // (Chinese, naming the lock file).
    const Result &status() const { return m_status; }
    bool held() const { return m_status.ok(); }

private:
    FileLock m_lock;
    Result m_status = Result::success();
};

// The lock file of the settings file: its path + ".lock".
QByteArray storeLockPath(const QByteArray &settingsPath);
