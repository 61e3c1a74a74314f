#include "history/recorded_uses.h"

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/texts.h"
#include "history/file_search.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kFieldSeparator("@");
constexpr qsizetype kMonthDigits = 6;  // yyyyMM

// A month as one number (year * 12 + month - 1), so that months are counted
// and compared as integers.
using MonthNumber = int;

MonthNumber monthNumber(int year, int month)
{
    return year * 12 + month - 1;
}

// The month file name's "yyyyMM", or nothing.
std::optional<MonthNumber> monthOfFileName(const QByteArray &fileName)
{
    if (fileName.size() < kMonthDigits)
        return std::nullopt;
    for (qsizetype i = 0; i < kMonthDigits; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9')
            return std::nullopt;
    }
    const int year = fileName.left(4).toInt();
    const int month = fileName.mid(4, 2).toInt();
    if (year < 1 || month < 1 || month > 12)
        return std::nullopt;
    return monthNumber(year, month);
}

std::optional<MonthNumber> monthOfDateTime(DateTime value)
{
    const std::optional<CalendarFields> fields = fieldsFromDateTime(value);
    if (!fields)
        return std::nullopt;
    return monthNumber(fields->year, fields->month);
}

// The earliest and latest of the start times that read, and whether any
// does not.
struct StartsOfUses {
    std::optional<DateTime> earliest;
    std::optional<DateTime> latest;
    bool anyUnreadable = false;
};

StartsOfUses startsOfUses(const QList<QByteArray> &startTimes)
{
    StartsOfUses starts;
    for (const QByteArray &startTime : startTimes) {
        const DateTime value = textToDateTime(startTime);
        if (value == MinDateTime || !monthOfDateTime(value))
            starts.anyUnreadable = true;
        else {
            starts.earliest = std::min(value, starts.earliest.value_or(value));
            starts.latest = std::max(value, starts.latest.value_or(value));
        }
    }
    return starts;
}

// Local date-time as the file system's time stamps give it.
std::optional<QDateTime> qtDateTime(DateTime value)
{
    const std::optional<CalendarFields> f = fieldsFromDateTime(value);
    if (!f)
        return std::nullopt;
    return QDateTime(QDate(f->year, f->month, f->day), QTime(f->hour, f->minute, f->second));
}

// A month file, historyPath's aside, that may hold a record of the uses. A
// copy of the program records into the file of the month it was started in:
// its checkouts are never in the file of a month after the checkout, but may
// be in one before the use's start (a copy started months ago). So: the files
// from the month of the earliest start through the current month (the latest
// of the clock's month, historyPath's and the latest start's, so a clock set
// back still reaches the files being written), and an earlier file only when
// it has been written to since the earliest start (a day's leeway for another
// desk's clock). A start that does not read gives the month before
// historyPath's.
class MonthFilesToSearch {
public:
    MonthFilesToSearch(MonthNumber written, const QList<QByteArray> &startTimes)
        : m_written(written),
          m_latest(std::max(written, monthOfDateTime(currentDateTime()).value_or(written))),
          m_starts(startsOfUses(startTimes))
    {
        if (m_starts.latest)
            m_latest = std::max(m_latest, monthOfDateTime(*m_starts.latest).value_or(m_latest));
        if (m_starts.earliest) {
            m_earliestMonth = monthOfDateTime(*m_starts.earliest);
            if (const std::optional<QDateTime> since = qtDateTime(*m_starts.earliest - 1.0))
                m_writtenSince = since;
        }
    }

    bool isEmpty() const { return !m_starts.earliest && !m_starts.anyUnreadable; }

    bool contains(MonthNumber month, const QByteArray &path) const
    {
        if (month == m_written || month > m_latest)
            return false;
        if (m_starts.anyUnreadable && month == m_written - 1)
            return true;
        if (!m_earliestMonth)
            return false;
        if (month >= *m_earliestMonth)
            return true;
        return !m_writtenSince || QFileInfo(platformPath(path)).lastModified() >= *m_writtenSince;
    }

private:
    MonthNumber m_written;
    MonthNumber m_latest;
    StartsOfUses m_starts;
    std::optional<MonthNumber> m_earliestMonth;
    std::optional<QDateTime> m_writtenSince;
};

// The month files of the folder named like historyPath's file (yyyyMM, then
// the same rest) that the search takes, newest first. The folder is listed
// once, however many months the search spans.
QList<QByteArray> monthFilesOfFolder(const QByteArray &folder, const QByteArray &restOfName,
                                     const MonthFilesToSearch &search)
{
    QList<QByteArray> names;
    findFiles(folder.isEmpty() ? QByteArray(".") : folder, QByteArray(kMonthDigits, '?') + restOfName,
              names, /*withFolder=*/false, /*sorted=*/false, /*intoSubfolders=*/false);
    std::map<MonthNumber, QByteArray, std::greater<>> files;
    for (const QByteArray &name : names) {
        const std::optional<MonthNumber> month = monthOfFileName(name);
        if (month && name.mid(kMonthDigits) == restOfName && search.contains(*month, folder + name))
            files.emplace(*month, folder + name);
    }
    QList<QByteArray> paths;
    for (const auto &[month, path] : files)
        paths.append(path);
    return paths;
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

QList<QByteArray> historyFilesOfUse(const QByteArray &historyPath, const QByteArray &startTime)
{
    return historyFilesOfUses(historyPath, {startTime});
}

QList<QByteArray> historyFilesOfUses(const QByteArray &historyPath, const QList<QByteArray> &startTimes)
{
    QList<QByteArray> paths{historyPath};
    const qsizetype separator = historyPath.lastIndexOf(kPathSeparator);
    const QByteArray folder = historyPath.left(separator + 1);
    const QByteArray fileName = historyPath.mid(separator + 1);
    const std::optional<MonthNumber> written = monthOfFileName(fileName);
    if (!written)
        return paths;
    const MonthFilesToSearch search(*written, startTimes);
    if (!search.isEmpty())
        paths += monthFilesOfFolder(folder, fileName.mid(kMonthDigits), search);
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
                // Every prefix ends in the separator: most lengths are ruled
                // out without hashing.
                if (text.size() - line < length || text[line + length - 1] != kFieldSeparator[0])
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
