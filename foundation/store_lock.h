#pragma once

#include "foundation/result.h"

#include <QByteArray>

#include <memory>

class QLockFile;

// The right to change the files of one storage folder, held by one process at
// a time. Every read-modify-write of the settings file (and a checkout's
// look-up and append of its record) happens while holding it, so two copies of
// the program on the same folder never write over each other's changes.
//
// The lock is a file beside the settings file (settings path + ".lock"). A
// lock left by a process that has died, or older than any command can take,
// is recovered.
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
    std::unique_ptr<QLockFile> m_lock;
    Result m_status = Result::success();
};

// The lock file of the settings file: its path + ".lock".
QByteArray storeLockPath(const QByteArray &settingsPath);
