#include "books/books_period.h"

#include "history/file_search.h"
#include "history/history_file.h"

#include <algorithm>

namespace {

const QByteArray kMonthFileSuffix(".WD.txt");

CalendarDay monthBefore(CalendarDay day)
{
    return day.month == 1 ? CalendarDay{day.year - 1, 12, 0} : CalendarDay{day.year, day.month - 1, 0};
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

QList<QByteArray> historyFilesOf(const BooksPeriod &period, const QByteArray &historyFolder)
{
    QList<CalendarDay> months;
    switch (period.kind) {
    case BooksPeriod::Kind::Month:
        months = {period.start};
        break;
    case BooksPeriod::Kind::Year:
        for (int month = 1; month <= 12; ++month)
            months.append(CalendarDay{period.start.year, month, 0});
        break;
    case BooksPeriod::Kind::Day:
        months = {monthBefore(period.start), {period.start.year, period.start.month, 0}};
        break;
    }
    QList<QByteArray> files;
    for (const CalendarDay &month : months) {
        const QByteArray path = monthFilePath(historyFolder, month.year, month.month);
        if (historyFileExists(path))
            files.append(path);
    }
    return files;
}

Books tallyPeriod(const BooksPeriod &period, const QByteArray &historyFolder)
{
    BooksTally tally;
    if (period.kind == BooksPeriod::Kind::Day)
        tally.restrictToDay(period.start);
    for (const QByteArray &path : historyFilesOf(period, historyFolder))
        tally.addRecords(readHistoryFile(path));
    return tally.result();
}
