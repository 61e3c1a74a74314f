#include "foundation/stable_read.h"

#include "foundation/files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file untouched for this long is taken to have no writer at work. A script
// that truncates and refills the file writes its pieces far closer together.
constexpr qint64 kQuietNs = 30'000'000;
// Tries, and the longest pause between two, so that a file left alone after
// a write is surely found quiet before the tries run out.
constexpr int kTries = 8;
constexpr qint64 kLongestRetryNs = 10'000'000;

StableRead unreadable(const QByteArray &path, const QString &reason)
{
    // The reason as the rewrite path words it, so that the operator reads the
    // same message whichever of the two meets the file first.
    QByteArray ignored;
    const Result read = readFileForRewrite(path, ignored);
    QString message = read.message();
    if (message.isEmpty())
        message = QStringLiteral("无法读取文件 %1：%2")
                          .arg(QDir::toNativeSeparators(platformPath(path)), reason);
    return {StableRead::Outcome::Unreadable, {}, message};
}

#ifndef Q_OS_WIN

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;  // nanoseconds since the epoch
    qint64 changed = 0;
    bool operator==(const Stamp &) const = default;
};

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool stampOf(int fd, Stamp &stamp)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    stamp = {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
             nanoseconds(info.st_ctim)};
    return true;
}

bool stampOfPath(const QByteArray &nativePath, Stamp &stamp)
{
    struct stat info {};
    if (::stat(nativePath.constData(), &info) != 0)
        return false;
    stamp = {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
             nanoseconds(info.st_ctim)};
    return true;
}

// Nanoseconds until the file has been left alone for kQuietNs; 0 when it has.
qint64 untilQuiet(const Stamp &stamp)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 since = nanoseconds(now) - std::max(stamp.modified, stamp.changed);
    return std::max<qint64>(0, kQuietNs - since);
}

// The stamps our own atomic replaces left, by native path.
struct OwnWrites {
    QMutex mutex;
    QHash<QByteArray, Stamp> stamps;
};

OwnWrites &ownWrites()
{
    static OwnWrites writes;
    return writes;
}

bool isOwnWrite(const QByteArray &nativePath, const Stamp &stamp)
{
    OwnWrites &writes = ownWrites();
    QMutexLocker lock(&writes.mutex);
    const auto found = writes.stamps.constFind(nativePath);
    return found != writes.stamps.cend() && *found == stamp;
}

// One read of the whole file between two looks at its stamp.
struct Attempt {
    int error = 0;  // errno of a failed open, stat or read
    bool isFolder = false;
    bool consistent = false;  // same stamp before and after, exactly its size read
    Stamp stamp;
    QByteArray bytes;
};

bool readAll(int fd, qsizetype expected, QByteArray &bytes)
{
    // One byte more than expected, so that growth during the read shows.
    bytes.resize(expected + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return true;
}

Attempt attemptRead(const QByteArray &nativePath)
{
    Attempt attempt;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        attempt.error = errno;
        return attempt;
    }
    Stamp before;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !stampOf(fd, before)) {
        attempt.error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        attempt.isFolder = true;
    } else if (!readAll(fd, qsizetype(before.size), attempt.bytes)) {
        attempt.error = errno;
    } else if (stampOf(fd, attempt.stamp)) {
        attempt.consistent = attempt.stamp == before && attempt.bytes.size() == before.size;
    }
    ::close(fd);
    return attempt;
}

#endif

} // namespace

StableRead readStableFile(const QByteArray &path, const QByteArray &known)
{
    if (path.isEmpty())
        return {StableRead::Outcome::Missing, {}, {}};
#ifdef Q_OS_WIN
    // No in-place writer is guarded against here: one plain read.
    StableRead result;
    if (!QFile::exists(platformPath(path)))
        return result;
    if (Result read = readFileForRewrite(path, result.content); !read)
        return {StableRead::Outcome::Unreadable, {}, read.message()};
    result.outcome = StableRead::Outcome::Read;
    return result;
#else
    const QByteArray nativePath = QFile::encodeName(platformPath(path));
    qint64 pauseNs = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0)
            QThread::usleep(std::clamp<qint64>(pauseNs, 1'000'000, kLongestRetryNs) / 1000);
        Attempt current = attemptRead(nativePath);
        if (current.error == ENOENT || current.error == ENOTDIR)
            return {StableRead::Outcome::Missing, {}, {}};
        if (current.isFolder)
            return unreadable(path, QStringLiteral("这是一个文件夹"));
        if (current.error != 0)
            return unreadable(path, QString::fromLocal8Bit(std::strerror(current.error)));
        pauseNs = current.consistent ? untilQuiet(current.stamp) : 0;
        const bool settled = current.consistent
                             && (pauseNs == 0 || (!known.isEmpty() && current.bytes == known)
                                 || isOwnWrite(nativePath, current.stamp));
        if (settled)
            return {StableRead::Outcome::Read, std::move(current.bytes), {}};
    }
    return {StableRead::Outcome::Unsettled, {}, {}};
#endif
}

void noteWholeFileWritten(const QByteArray &path)
{
#ifndef Q_OS_WIN
    const QByteArray nativePath = QFile::encodeName(platformPath(path));
    Stamp stamp;
    const bool found = stampOfPath(nativePath, stamp);
    OwnWrites &writes = ownWrites();
    QMutexLocker lock(&writes.mutex);
    if (found)
        writes.stamps.insert(nativePath, stamp);
    else
        writes.stamps.remove(nativePath);
#else
    Q_UNUSED(path);
#endif
}
