#include "foundation/stable_read.h"

#include "foundation/file_errors.h"
#include "foundation/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <optional>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Two looks at a file this far apart that find the same stamp and the same
// bytes show it at rest, where the kernel cannot tell about writers. A script
// that truncates and refills the file writes its pieces far closer together,
// even on a machine so busy that it holds the script up now and then.
constexpr qint64 kQuietNs = 100'000'000;
// How long a read waits in all for the file to settle, and the pause between
// two tries while it keeps changing.
constexpr qint64 kLongestWaitNs = kQuietNs + 50'000'000;
constexpr qint64 kShortestPauseNs = 2'000'000;
// How long a rewrite waits for a writer at work to finish before it gives up.
constexpr qint64 kSettleWaitNs = 1'000'000'000;

StableRead unreadable(const QByteArray &path, FileErrorKind kind)
{
    return {StableRead::Outcome::Unreadable, {},
            describeFileFailure(QStringLiteral("无法读取文件"), platformPath(path), kind), false};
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

// By native path, the stamp of the file when it last held a whole version:
// as this program's last atomic replace left it, or as a stable read found
// it. The change time moves with every write, and no program can set it, so
// a file found with that very stamp again is still that whole version.
struct OwnWrites {
    QMutex mutex;
    QHash<QByteArray, Stamp> stamps;
};

OwnWrites &ownWrites()
{
    static OwnWrites writes;
    return writes;
}

void noteWholeStamp(const QByteArray &nativePath, const Stamp &stamp)
{
    OwnWrites &writes = ownWrites();
    QMutexLocker lock(&writes.mutex);
    writes.stamps.insert(nativePath, stamp);
}

bool isKnownWhole(const QByteArray &nativePath, const Stamp &stamp)
{
    OwnWrites &writes = ownWrites();
    QMutexLocker lock(&writes.mutex);
    const auto found = writes.stamps.constFind(nativePath);
    return found != writes.stamps.cend() && *found == stamp;
}

// Whether any process (this one included) holds the file open for writing,
// as the kernel tells by refusing a read lease. A script rewriting the file
// in place holds it open from its truncation to its last piece, however long
// the machine holds it up in between.
enum class Writers { None, Some, Unknown };

Writers openWriters(int fd)
{
#ifdef F_SETLEASE
    // A writer opening the file in the instant the lease is held breaks it;
    // the kernel then signals this process with SIGURG, which is ignored
    // unless handled, instead of SIGIO, which would end it.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return Writers::Unknown;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return Writers::None;
    }
    // Leases need the file to be ours and a file system that has them.
    return errno == EAGAIN ? Writers::Some : Writers::Unknown;
#else
    Q_UNUSED(fd);
    return Writers::Unknown;
#endif
}

// One read of the whole file between two looks at its stamp and writers.
struct Attempt {
    int error = 0;  // errno of a failed open, stat or read
    bool isFolder = false;
    bool consistent = false;  // same stamp before and after, exactly its size read
    Writers writers = Writers::Unknown;  // Some when there were before or after
    Stamp stamp;
    QByteArray bytes;
};

bool readAll(int fd, qsizetype expected, QByteArray &bytes)
{
    // One byte more than expected, so that growth during the read shows.
    // Allocated at that size: resize() would round a large file up to the
    // next power of two, and the content is kept while the list lives.
    bytes = QByteArray(expected + 1, Qt::Uninitialized);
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
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        attempt.error = errno;
        return attempt;
    }
    Stamp before;
    struct stat info {};
    const Writers writersBefore = openWriters(fd);
    if (::fstat(fd, &info) != 0 || !stampOf(fd, before)) {
        attempt.error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        attempt.isFolder = true;
    } else if (!readAll(fd, qsizetype(before.size), attempt.bytes)) {
        attempt.error = errno;
    } else if (stampOf(fd, attempt.stamp)) {
        attempt.consistent = attempt.stamp == before && attempt.bytes.size() == before.size;
        const Writers writersAfter = openWriters(fd);
        attempt.writers = writersBefore == Writers::Some || writersAfter == Writers::Some
                                  ? Writers::Some
                                  : std::max(writersBefore, writersAfter);
    }
    ::close(fd);
    return attempt;
}

#endif

} // namespace

namespace {

StableRead readStableFileWithin(const QByteArray &path, const QByteArray &known, qint64 waitNs)
{
    if (path.isEmpty())
        return {StableRead::Outcome::Missing, {}, {}, false};
#ifdef Q_OS_WIN
    Q_UNUSED(waitNs);
    // No in-place writer is guarded against here: one plain read.
    StableRead result;
    if (!QFile::exists(platformPath(path)))
        return result;
    if (Result read = readFileForRewrite(path, result.content); !read)
        return {StableRead::Outcome::Unreadable, {}, read.message(), false};
    result.outcome = StableRead::Outcome::Read;
    return result;
#else
    const QByteArray nativePath = QFile::encodeName(platformPath(path));
    QElapsedTimer waited;
    waited.start();
    // The first of two looks that must agree, and when it was taken.
    std::optional<Attempt> firstLook;
    QElapsedTimer sinceFirstLook;
    for (;;) {
        Attempt current = attemptRead(nativePath);
        if (current.error == ENOENT || current.error == ENOTDIR)
            return {StableRead::Outcome::Missing, {}, {}, false};
        if (current.isFolder)
            return unreadable(path, FileErrorKind::IsFolder);
        if (current.error != 0)
            return unreadable(path, fileErrorKindOfErrno(current.error));
        const bool sameAsKnown = current.consistent && current.bytes == known;
        // Only what the file shows between looks decides, never how far its
        // time stamps lie from the clock: a clock set back, or a share whose
        // clock runs ahead, would otherwise keep a file "just written" for good.
        bool settled = false;
        qint64 pause = kShortestPauseNs;
        if (current.consistent && current.writers != Writers::Some) {
            const bool agreesWithFirstLook = firstLook && firstLook->stamp == current.stamp
                                             && firstLook->bytes == current.bytes;
            settled = current.writers == Writers::None || (sameAsKnown && !known.isEmpty())
                      || isKnownWhole(nativePath, current.stamp)
                      || (agreesWithFirstLook && sinceFirstLook.nsecsElapsed() >= kQuietNs);
            if (!agreesWithFirstLook) {
                firstLook = current;
                sinceFirstLook.start();
            }
            pause = kQuietNs - sinceFirstLook.nsecsElapsed();
        } else {
            firstLook.reset();
        }
        if (settled) {
            noteWholeStamp(nativePath, current.stamp);
            return {StableRead::Outcome::Read, std::move(current.bytes), {}, sameAsKnown};
        }
        pause = std::clamp(pause, kShortestPauseNs, kQuietNs);
        const qint64 left = waitNs - waited.nsecsElapsed();
        if (left <= 0)
            return {StableRead::Outcome::Unsettled, {}, {}, false};
        QThread::usleep(quint64(std::min(pause, left) / 1000));
    }
#endif
}

} // namespace

StableRead readStableFile(const QByteArray &path, const QByteArray &known)
{
    return readStableFileWithin(path, known, kLongestWaitNs);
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

Result readSettledFile(const QByteArray &path, QByteArray &content)
{
    // A rewrite may wait longer than the list for a writer to finish; a file
    // that keeps changing for that long is left alone, so that no rewrite
    // starts from a cut or mixed file.
    content.clear();
    StableRead read = readStableFileWithin(path, {}, kSettleWaitNs);
    switch (read.outcome) {
    case StableRead::Outcome::Read:
        content = std::move(read.content);
        return Result::success();
    case StableRead::Outcome::Missing:
        return Result::success();
    case StableRead::Outcome::Unreadable:
        return Result::failure(read.failure);
    case StableRead::Outcome::Unsettled:
        break;
    }
    return Result::failure(QStringLiteral("文件 %1 正在被另一个程序写入，本次操作没有做任何修改，请稍后再试。")
                                   .arg(QDir::toNativeSeparators(platformPath(path))));
}
