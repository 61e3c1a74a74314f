#include "foundation/files.h"

#include "foundation/codepage.h"
#include "foundation/file_errors.h"
#include "foundation/stable_read.h"
#include "foundation/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#ifdef Q_OS_WIN
#include <QSaveFile>
#endif

#include <cerrno>
#include <optional>

#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The mark of our temporary files: "<file name>.koravel-XXXXXX.tmp", the X
// letters and digits. Recovery removes files with this mark and no others.
const QLatin1StringView kTemporaryInfix(".koravel-");
const QLatin1StringView kTemporarySuffix(".tmp");
constexpr qsizetype kTemporaryRandomLength = 6;
const char kTemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Opens the file at its own name: a symbolic link there is refused (ELOOP)
// instead of followed, so no read or write ever reaches a file outside the
// data folder through one. Links among the folders on the way still count.
bool openAtOwnName(QFile &file, int flags, QIODevice::OpenMode mode)
{
#ifdef Q_OS_WIN
    Q_UNUSED(flags);
    return file.open(mode);
#else
    const QByteArray name = QFile::encodeName(file.fileName());
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // A folder opens for reading; it is no file to read all the same.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
#endif
}

constexpr qint64 kLineBlockSize = 512;
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = '\x1a';

bool isTextStop(char byte)
{
    return byte == '\0' || byte == kEndOfText;
}

// Qt's flush only hands the bytes to the operating system; a power cut can
// still lose them unless they are forced to the disk.
bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// A rename is only durable once the folder that holds the name is on disk.
void syncFolder(const QString &filePath)
{
#ifndef Q_OS_WIN
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(filePath);
#endif
}

// "*" and "?" as the directory search understands them: "*" any run of
// characters, "?" any one character; nothing else is special.
bool wildcardMatches(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starPattern = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starPattern = p++;
            starName = n;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString platformPath(const QByteArray &gbkPath)
{
    return gbkToUnicode(gbkPath);
}

bool fileExists(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    const QString fullPath = platformPath(path);
    const qsizetype separator = fullPath.lastIndexOf(QLatin1Char(kPathSeparator));
    const QString pattern = fullPath.mid(separator + 1);
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
        return entryExists(fullPath);

    const QDir folder(separator < 0 ? QStringLiteral(".") : fullPath.left(separator + 1));
    const QStringList names =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (wildcardMatches(pattern, name))
            return true;
    }
    return false;
}

Result readFileForRewrite(const QByteArray &path, QByteArray &content)
{
    content.clear();
    if (path.isEmpty())
        return Result::failure(QStringLiteral("无法读取文件：文件路径为空。"));
    QFile file(platformPath(path));
    errno = 0;
    if (!openAtOwnName(file, O_RDONLY, QIODevice::ReadOnly)) {
        if (errno == ENOENT)
            return Result::success();
        return Result::failure(describeLastFileFailure(QStringLiteral("无法读取文件"), file.fileName()));
    }
    content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result::failure(describeLastFileFailure(QStringLiteral("无法读取文件"), file.fileName()));
    return Result::success();
}

QByteArray readWholeFile(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    QFile file(platformPath(path));
    if (!openAtOwnName(file, O_RDONLY, QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#ifndef Q_OS_WIN

namespace {

// A new, empty temporary file beside the file at filePath, made only by us
// (O_EXCL): its descriptor and its path; -1 with errno on failure.
int createTemporaryBeside(const QString &filePath, QByteArray &temporaryPath)
{
    const QByteArray base = QFile::encodeName(filePath);
    constexpr int kTries = 100;
    for (int tried = 0; tried < kTries; ++tried) {
        QByteArray name = base + QByteArray(kTemporaryInfix.data(), kTemporaryInfix.size());
        for (qsizetype i = 0; i < kTemporaryRandomLength; ++i)
            name += kTemporaryLetters[QRandomGenerator::system()->bounded(int(sizeof kTemporaryLetters) - 1)];
        name += QByteArray(kTemporarySuffix.data(), kTemporarySuffix.size());
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        done += wrote;
    }
    return true;
}

} // namespace

Result writeWholeFile(const QByteArray &path, std::initializer_list<QByteArray> blocks)
{
    if (path.isEmpty())
        return Result::failure(QStringLiteral("无法写入文件：文件路径为空。"));
    const QString filePath = platformPath(path);
    const QString what = QStringLiteral("无法写入文件");
    const QByteArray name = QFile::encodeName(filePath);

    // The rename below replaces the name itself, never a file a link there
    // points to; a link is refused all the same, as every other access to a
    // data file refuses it, rather than silently turned into a file.
    struct stat existing {};
    const bool exists = ::lstat(name.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode))
        return Result::failure(describeFileFailure(what, filePath, FileErrorKind::SymbolicLink));
    if (exists && S_ISDIR(existing.st_mode))
        return Result::failure(describeFileFailure(what, filePath, FileErrorKind::IsFolder));

    // The new content goes to a temporary file beside the old one and only
    // replaces it by a rename once it is complete and on disk; until then the
    // old bytes stay untouched, whatever fails.
    errno = 0;
    QByteArray temporary;
    const int fd = createTemporaryBeside(filePath, temporary);
    if (fd < 0)
        return Result::failure(describeLastFileFailure(what, filePath));
    auto failWith = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Result::failure(describeFileFailure(what, filePath, classifyFileFailure(error, filePath)));
    };
    // The file keeps its permissions across the rewrite.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return failWith(errno);
    for (const QByteArray &block : blocks) {
        if (!writeAll(fd, block))
            return failWith(errno);
    }
    if (::fsync(fd) != 0)
        return failWith(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return Result::failure(describeFileFailure(what, filePath, classifyFileFailure(error, filePath)));
    }
    if (::rename(temporary.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return Result::failure(describeFileFailure(what, filePath, classifyFileFailure(error, filePath)));
    }
    syncFolder(filePath);
    noteWholeFileWritten(path);
    return Result::success();
}

#else

Result writeWholeFile(const QByteArray &path, std::initializer_list<QByteArray> blocks)
{
    if (path.isEmpty())
        return Result::failure(QStringLiteral("无法写入文件：文件路径为空。"));
    const QString filePath = platformPath(path);
    const QString what = QStringLiteral("无法写入文件");
    errno = 0;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(describeLastFileFailure(what, filePath));
    auto failWith = [&] {
        const QString message = describeLastFileFailure(what, filePath);
        file.cancelWriting();
        return Result::failure(message);
    };
    for (const QByteArray &block : blocks) {
        if (file.write(block) != block.size())
            return failWith();
    }
    if (!file.flush() || !syncToDisk(file))
        return failWith();
    if (!file.commit())
        return Result::failure(describeLastFileFailure(what, filePath));
    noteWholeFileWritten(path);
    return Result::success();
}

#endif

bool isRewriteTemporaryName(const QString &name, const QString &fileName)
{
    const QString prefix = fileName + kTemporaryInfix;
    if (name.size() != prefix.size() + kTemporaryRandomLength + kTemporarySuffix.size()
        || !name.startsWith(prefix) || !name.endsWith(kTemporarySuffix))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + kTemporaryRandomLength; ++i) {
        if (!isAsciiLetterOrDigit(name[i]))
            return false;
    }
    return true;
}

Result appendToFile(const QByteArray &path, const QByteArray &bytes)
{
    const QString what = QStringLiteral("无法追加到文件");
    if (path.isEmpty())
        return Result::failure(QStringLiteral("无法追加到文件：文件路径为空。"));
    const QString filePath = platformPath(path);

    // Unbuffered, so the bytes go to the file in one write at its end, and a
    // write that falls short is seen as such instead of being retried later.
    errno = 0;
    QFile file(filePath);
    if (!openAtOwnName(file, O_WRONLY | O_APPEND | O_CREAT,
                       QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Result::failure(describeLastFileFailure(what, filePath));
    const qint64 sizeBefore = file.size();
    // A write that stops part-way (a full disk) would leave the start of the
    // bytes behind, to be glued to whatever is appended next; cutting the
    // file back keeps it as it was.
    auto failWith = [&] {
        const QString message = describeLastFileFailure(what, filePath);
        file.resize(sizeBefore);
        return Result::failure(message);
    };
    // A short write sets no error number; a second write of the rest would
    // tell why, but a short write on a local disk means it is full.
    const qint64 written = file.write(bytes);
    if (written >= 0 && written != bytes.size()) {
        file.resize(sizeBefore);
        return Result::failure(describeFileFailure(what, filePath, FileErrorKind::NoSpace));
    }
    if (written < 0)
        return failWith();
    if (!file.flush() || !syncToDisk(file))
        return failWith();
    file.close();
    return Result::success();
}

struct OpenFile::Private {
    QFile file;
    qint64 position = 0;

    // One byte at the given place, or nothing past the end.
    std::optional<char> byteAt(qint64 place)
    {
        char byte = 0;
        if (!file.seek(place) || file.read(&byte, 1) != 1)
            return std::nullopt;
        return byte;
    }
};

OpenFile::OpenFile() = default;
OpenFile::~OpenFile() = default;
OpenFile::OpenFile(OpenFile &&) noexcept = default;
OpenFile &OpenFile::operator=(OpenFile &&) noexcept = default;

bool OpenFile::isOpen() const
{
    return d && d->file.isOpen();
}

void OpenFile::seekToEnd()
{
    if (isOpen())
        d->position = d->file.size();
}

bool OpenFile::writeText(const QByteArray &text)
{
    if (!isOpen())
        return false;
    if (!d->file.seek(d->position))
        return false;
    const qint64 written = d->file.write(text);
    if (written != text.size()) {
        d->file.seek(d->position);
        return false;
    }
    d->position += written;
    return true;
}

QByteArray OpenFile::readTextLine()
{
    if (!isOpen() || !d->file.seek(d->position))
        return {};
    QByteArray block;
    qsizetype i = 0;
    bool lineFeedFound = false;
    // The block is refilled whenever the scan reaches its end, also between a
    // lead byte and its trail byte, so block edges never split a character.
    auto haveByte = [&](qsizetype index) {
        while (index >= block.size()) {
            const QByteArray more = d->file.read(kLineBlockSize);
            if (more.isEmpty())
                return false;
            block += more;
        }
        return true;
    };
    while (haveByte(i)) {
        const char byte = block[i];
        if (byte == kLineFeed) {
            lineFeedFound = true;
            break;
        }
        if (isTextStop(byte))
            break;
        i += (isLeadByte(byte) && haveByte(i + 1)) ? 2 : 1;
    }
    QByteArray line = block.left(i);
    d->position += i + (lineFeedFound ? 1 : 0);
    if (line.endsWith(kCarriageReturn))
        line.chop(1);
    return line;
}

bool OpenFile::isAtEndOfFile()
{
    if (!isOpen())
        return true;
    const std::optional<char> byte = d->byteAt(d->position);
    return !byte || isTextStop(*byte);
}

void OpenFile::close()
{
    if (d)
        d->file.close();
}

OpenFile openFile(const QByteArray &path, OpenFile::Access access)
{
    OpenFile opened;
    opened.d = std::make_unique<OpenFile::Private>();
    if (path.isEmpty())
        return opened;
    opened.d->file.setFileName(platformPath(path));
    const QIODevice::OpenMode mode =
            (access == OpenFile::Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite)
            | QIODevice::ExistingOnly | QIODevice::Unbuffered;
    openAtOwnName(opened.d->file, access == OpenFile::Access::Read ? O_RDONLY : O_RDWR, mode);
    return opened;
}
