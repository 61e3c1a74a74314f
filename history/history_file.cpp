#include "history/history_file.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "foundation/texts.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kFieldSeparator("@");

// A zero byte would end the reading of the whole file there, and a CR or LF
// would split the record: either way later records would be lost or garbled.
bool isSingleLine(const QByteArray &line)
{
    return !line.contains('\0') && !line.contains('\r') && !line.contains('\n');
}

// True when the file has content whose last line is not closed by CR LF.
bool endsInsideALine(const QByteArray &path)
{
    QFile file(platformPath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    if (file.size() < kLineEnd.size() || !file.seek(file.size() - kLineEnd.size()))
        return true;
    return file.read(kLineEnd.size()) != kLineEnd;
}

} // namespace

QByteArray HistoryRecord::toLine() const
{
    QByteArray line;
    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
        if (i > 0)
            line += kFieldSeparator;
        line += fields[i];
    }
    return line;
}

bool historyFileExists(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(platformPath(path));
    return info.exists() && !info.isDir();
}

Result appendHistoryLineTo(const QByteArray &path, const QByteArray &line)
{
    const QString shownPath = platformPath(path);
    if (!isSingleLine(line))
        return Result::failure(
                QStringLiteral("历史记录含有换行符或空字符，未写入文件 %1。").arg(shownPath));
    // The folder may have been removed while the program was running.
    const QByteArray folder = directoryOfPath(path);
    if (!folder.isEmpty() && !ensureDirectory(folder))
        return Result::failure(
                QStringLiteral("无法创建历史记录文件夹 %1，记录未写入。").arg(platformPath(folder)));
    const QByteArray bytes = (endsInsideALine(path) ? kLineEnd : QByteArray()) + line + kLineEnd;
    return appendToFile(path, bytes);
}

QList<QByteArray> historyLines(const QByteArray &bytes)
{
    // Found byte by byte rather than by characters: neither CR nor LF is ever
    // the trail byte of a GBK character, and a line torn after a lead byte
    // must not swallow the CR LF that closes it (and the record appended
    // after it).
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf(kLineEnd); end >= 0; end = bytes.indexOf(kLineEnd, start)) {
        lines.append(bytes.sliced(start, end - start));
        start = end + kLineEnd.size();
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

HistoryLine readHistoryLine(const QByteArray &line)
{
    // A zero byte is a character of one byte like any other below 0x80, so
    // it never moved a line end: damage stays within its own line.
    HistoryLine read;
    const qsizetype zero = line.indexOf('\0');
    read.damaged = zero >= 0;
    if (zero != 0)
        read.record = splitText(zero < 0 ? line : line.left(zero), kFieldSeparator);
    return read;
}

HistoryReading readHistoryBytes(const QByteArray &bytes)
{
    HistoryReading reading;
    const QList<QByteArray> lines = historyLines(bytes);
    reading.records.reserve(lines.size());
    for (const QByteArray &line : lines) {
        HistoryLine read = readHistoryLine(line);
        if (read.damaged)
            ++reading.unreadableLines;
        if (read.record)
            reading.records.append(std::move(*read.record));
    }
    return reading;
}

QList<QList<QByteArray>> readHistoryFile(const QByteArray &path)
{
    return readHistoryBytes(readWholeFile(path)).records;
}
