#include "history/recorded_uses.h"

#include "foundation/files.h"
#include "foundation/texts.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <cstring>

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kFieldSeparator("@");
constexpr qsizetype kMonthDigits = 6;  // yyyyMM

// The month file name's "yyyyMM", or nothing.
std::optional<QDate> monthOfFileName(const QByteArray &fileName)
{
    if (fileName.size() < kMonthDigits)
        return std::nullopt;
    for (qsizetype i = 0; i < kMonthDigits; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9')
            return std::nullopt;
    }
    const QDate month(fileName.left(4).toInt(), fileName.mid(4, 2).toInt(), 1);
    if (!month.isValid())
        return std::nullopt;
    return month;
}

// The line starting at `start`, up to its CR LF or the end of the text, as
// the history reader reads it: a damaged line only up to its first zero byte.
QByteArray lineAt(QByteArrayView text, qsizetype start)
{
    const qsizetype end = text.indexOf(QByteArrayView(kLineEnd), start);
    const QByteArrayView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
    const qsizetype zero = line.indexOf('\0');
    return (zero < 0 ? line : line.first(zero)).toByteArray();
}

// Where the line after `from` begins: after the next CR LF (a bare line feed
// ends no line), or -1 at the last line.
qsizetype nextLineStart(QByteArrayView text, qsizetype from)
{
    const char *const data = text.data();
    for (qsizetype at = from; at < text.size();) {
        const void *const feed = std::memchr(data + at, '\n', size_t(text.size() - at));
        if (!feed)
            return -1;
        const qsizetype lineFeed = static_cast<const char *>(feed) - data;
        if (lineFeed > 0 && data[lineFeed - 1] == '\r')
            return lineFeed + 1;
        at = lineFeed + 1;
    }
    return -1;
}

// The prefix a record of the use starts with.
QByteArray prefixOfUse(const QByteArray &itemName, const QByteArray &startTime)
{
    return itemName + kFieldSeparator + startTime + kFieldSeparator;
}

// Where a line of the text starts with the prefix, or -1. A checkout scans a
// whole month of records, so the scan jumps from line end to line end and
// compares only the start of each line.
qsizetype findLineStartingWith(QByteArrayView text, const QByteArray &prefix)
{
    for (qsizetype line = 0; line >= 0 && line < text.size(); line = nextLineStart(text, line)) {
        if (text.size() - line >= prefix.size()
            && std::memcmp(text.data() + line, prefix.constData(), size_t(prefix.size())) == 0)
            return line;
    }
    return -1;
}

} // namespace

QList<QByteArray> historyFilesOfUse(const QByteArray &historyPath)
{
    QList<QByteArray> paths{historyPath};
    const qsizetype separator = historyPath.lastIndexOf(kPathSeparator);
    const QByteArray folder = historyPath.left(separator + 1);
    const QByteArray fileName = historyPath.mid(separator + 1);
    const std::optional<QDate> month = monthOfFileName(fileName);
    if (!month)
        return paths;
    const QDate previous = month->addMonths(-1);
    const QByteArray previousName =
            QByteArray::number(previous.year()).rightJustified(4, '0')
            + QByteArray::number(previous.month()).rightJustified(2, '0');
    paths.append(folder + previousName + fileName.mid(kMonthDigits));
    return paths;
}

RecordedUses::RecordedUses() = default;
RecordedUses::~RecordedUses() = default;
RecordedUses::RecordedUses(RecordedUses &&) noexcept = default;
RecordedUses &RecordedUses::operator=(RecordedUses &&) noexcept = default;

RecordedUses RecordedUses::read(const QList<QByteArray> &paths)
{
    RecordedUses uses;
    for (const QByteArray &path : paths) {
        File entry{path, std::make_unique<QFile>(platformPath(path)), {}};
        // Mapped rather than copied: a month can hold megabytes of records,
        // and only the starts of lines are looked at. History files only
        // grow, and only under the store lock the caller holds.
        if (!path.isEmpty() && entry.file->open(QIODevice::ReadOnly) && entry.file->size() > 0) {
            if (const uchar *bytes = entry.file->map(0, entry.file->size()))
                entry.content = QByteArrayView(reinterpret_cast<const char *>(bytes), entry.file->size());
        }
        uses.m_files.push_back(std::move(entry));
    }
    return uses;
}

std::optional<RecordOfUse> RecordedUses::find(const QByteArray &itemName,
                                              const QByteArray &startTime) const
{
    const QByteArray prefix = prefixOfUse(itemName, startTime);
    for (const File &file : m_files) {
        // A zero byte ends only the reading of its own line, so the whole
        // content is searched.
        const qsizetype at = findLineStartingWith(file.content, prefix);
        if (at >= 0)
            return RecordOfUse{file.path, splitText(lineAt(file.content, at), kFieldSeparator)};
    }
    return std::nullopt;
}

QList<bool> RecordedUses::recorded(const QList<std::pair<QByteArray, QByteArray>> &uses) const
{
    QList<bool> found(uses.size(), false);
    if (uses.isEmpty() || isEmpty())
        return found;
    // Every line start is looked up once per length of prefix wanted, rather
    // than every file searched once per use: thousands of running items
    // against a month of records would otherwise take minutes.
    QList<QByteArray> prefixes;
    prefixes.reserve(uses.size());
    QHash<QByteArrayView, QList<qsizetype>> usesOfPrefix;
    QList<qsizetype> lengths;
    for (qsizetype i = 0; i < uses.size(); ++i) {
        prefixes.append(prefixOfUse(uses[i].first, uses[i].second));
        usesOfPrefix[prefixes.last()].append(i);
        if (!lengths.contains(prefixes.last().size()))
            lengths.append(prefixes.last().size());
    }
    for (const File &file : m_files) {
        const QByteArrayView text = file.content;
        for (qsizetype line = 0; line >= 0 && line < text.size(); line = nextLineStart(text, line)) {
            for (const qsizetype length : lengths) {
                if (text.size() - line < length)
                    continue;
                const auto hit = usesOfPrefix.constFind(text.sliced(line, length));
                if (hit == usesOfPrefix.cend())
                    continue;
                for (const qsizetype use : *hit)
                    found[use] = true;
            }
        }
    }
    return found;
}

bool RecordedUses::isEmpty() const
{
    for (const File &file : m_files) {
        if (!file.content.isEmpty())
            return false;
    }
    return true;
}
