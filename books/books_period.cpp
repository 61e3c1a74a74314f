#include "books/books_period.h"

#include "history/file_search.h"
#include "foundation/files.h"
#include "history/history_file.h"
#include "history/history_records.h"

#include <algorithm>
#include <utility>

namespace {

const QByteArray kMonthFileSuffix(".WD.txt");

// The last month (day 0) whose file can hold a record of the period: a
// record is in the file of the month its program started in, never after
// the month it ended in.
CalendarDay lastMonthOf(const BooksPeriod &period)
{
    const int month = period.kind == BooksPeriod::Kind::Year ? 12 : period.start.month;
    return CalendarDay{period.start.year, month, 0};
}

// The first and last days whose checkouts the period counts.
std::pair<CalendarDay, CalendarDay> daysOf(const BooksPeriod &period)
{
    const CalendarDay &start = period.start;
    switch (period.kind) {
    case BooksPeriod::Kind::Month:
        return {{start.year, start.month, 1}, {start.year, start.month, 31}};
    case BooksPeriod::Kind::Year:
        return {{start.year, 1, 1}, {start.year, 12, 31}};
    case BooksPeriod::Kind::Day:
        break;
    }
    return {start, start};
}

// The record's fields, when its end day may count: a period reads every
// earlier month's file, whose records nearly all ended before it, so those
// are passed over on their end-time field alone.
std::optional<QList<QByteArray>> fieldsIfCounting(const BooksTally &tally, const HistoryRecords &records,
                                                  qsizetype record)
{
    const qsizetype count = records.fieldCount(record);
    if (const std::optional<qsizetype> endTime = endTimeFieldIndex(count)) {
        const std::optional<CalendarDay> endDay =
                dayOfDateTimeText(records.field(record, *endTime).toByteArray());
        if (endDay && !tally.countsDay(*endDay))
            return std::nullopt;
    }
    QList<QByteArray> fields;
    fields.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        fields.append(records.field(record, i).toByteArray());
    return fields;
}

void tallyFile(BooksTally &tally, const QByteArray &bytes)
{
    // The fast reading gives the same records as readHistoryLine, without a
    // copy of every field; a file with damaged lines goes line by line, as
    // those lines count apart.
    if (bytes.size() <= HistoryRecords::kMaxBytes) {
        const HistoryRecords records = HistoryRecords::fromBytes(bytes);
        if (records.unreadableLines() == 0) {
            for (qsizetype record = 0; record < records.count(); ++record) {
                if (const std::optional<QList<QByteArray>> fields = fieldsIfCounting(tally, records, record))
                    tally.addRecord(*fields);
            }
            return;
        }
    }
    for (const QByteArray &line : historyLines(bytes))
        tally.addLine(readHistoryLine(line));
}

} // namespace

QByteArray monthFilePath(const QByteArray &historyFolder, int year, int month)
{
    return historyFolder + QByteArray::number(year).rightJustified(4, '0')
           + QByteArray::number(month).rightJustified(2, '0') + kMonthFileSuffix;
}

std::optional<CalendarDay> monthOfHistoryFile(const QByteArray &path)
{
    const QByteArray baseName = fileBaseName(path);
    const QByteArray tag = baseName.chopped(qMin<qsizetype>(3, baseName.size()));
    if (!path.endsWith(kMonthFileSuffix) || !baseName.endsWith(".WD") || tag.size() != 6
        || !std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int month = tag.mid(4).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    return CalendarDay{tag.left(4).toInt(), month, 0};
}

QList<CalendarDay> monthsWithHistory(const QByteArray &historyFolder)
{
    QList<QByteArray> paths;
    findFiles(historyFolder, '*' + kMonthFileSuffix, paths, /*withFolder=*/false, /*sorted=*/false,
              /*intoSubfolders=*/false);
    QList<CalendarDay> months;
    for (const QByteArray &path : paths) {
        if (const std::optional<CalendarDay> month = monthOfHistoryFile(path))
            months.append(*month);
    }
    std::sort(months.begin(), months.end(), std::greater<>());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

QList<CalendarDay> monthsWithCheckouts(const QByteArray &historyFolder)
{
    QList<CalendarDay> months = monthsWithHistory(historyFolder);
    const QList<CalendarDay> fileMonths = months;
    for (const CalendarDay &fileMonth : fileMonths) {
        HistoryRecords records;
        if (!readHistoryRecords(monthFilePath(historyFolder, fileMonth.year, fileMonth.month), records).ok())
            continue;
        for (qsizetype record = 0; record < records.count(); ++record) {
            const std::optional<qsizetype> endTime = endTimeFieldIndex(records.fieldCount(record));
            if (!endTime)
                continue;
            const std::optional<CalendarDay> endDay =
                    dayOfDateTimeText(records.field(record, *endTime).toByteArray());
            if (endDay)
                months.append(CalendarDay{endDay->year, endDay->month, 0});
        }
    }
    std::sort(months.begin(), months.end(), std::greater<>());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

QList<QByteArray> historyFilesOf(const BooksPeriod &period, const QByteArray &historyFolder)
{
    const CalendarDay last = lastMonthOf(period);
    QList<CalendarDay> months = monthsWithHistory(historyFolder);
    std::reverse(months.begin(), months.end());
    QList<QByteArray> files;
    for (const CalendarDay &month : months) {
        if (month <= last)
            files.append(monthFilePath(historyFolder, month.year, month.month));
    }
    return files;
}

Books tallyPeriod(const BooksPeriod &period, const QByteArray &historyFolder)
{
    BooksTally tally;
    const auto [first, last] = daysOf(period);
    tally.restrictToDays(first, last);
    for (const QByteArray &path : historyFilesOf(period, historyFolder)) {
        if (const std::optional<CalendarDay> month = monthOfHistoryFile(path))
            tally.readingFileOfMonth(*month);
        tallyFile(tally, readWholeFile(path));
    }
    return tally.result();
}
