#include "books/books_period.h"

#include "history/file_search.h"
#include "history/history_file.h"
#include "history/history_records.h"
#include "history/history_source.h"

#include <algorithm>
#include <utility>

namespace {

const QByteArray kMonthFileSuffix(".WD.txt");
const QByteArray kMonthSuffix(".WD");

// The last month (day 0) whose file can hold a record of the period: a
// record is in the file of the month its program started in, never after
// the month it ended in.
CalendarDay lastMonthOf(const BooksPeriod &period)
{
    const int month = period.kind == BooksPeriod::Kind::Year ? 12 : period.start.month;
    return CalendarDay{period.start.year, month, 0};
}

// The last month whose file can hold a record of the period, with days that
// start at the hour: a use started after midnight on the next month's 1st
// and ended before the hour belongs to the period's last business day.
CalendarDay lastFileMonthOf(const BooksPeriod &period, int dayStartHour)
{
    const CalendarDay last = lastMonthOf(period);
    if (dayStartHour == 0)
        return last;
    return last.month == 12 ? CalendarDay{last.year + 1, 1, 0} : CalendarDay{last.year, last.month + 1, 0};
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
                dayOfDateTimeText(records.field(record, *endTime).toByteArray(), tally.dayStartHour());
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

int dayNumber(CalendarDay day)
{
    return (day.year * 100 + day.month) * 100 + day.day;
}

CalendarDay dayOfNumber(int number)
{
    return CalendarDay{number / 10000, number / 100 % 100, number % 100};
}

// Reads the kept line as a month file's line of its month.
void tallyKeptLine(BooksTally &tally, const KeptHistoryLine &kept)
{
    tally.readingFileOfMonth(CalendarDay{kept.place.month / 100, kept.place.month % 100, 0});
    for (const QByteArray &line : historyLines(kept.bytes))
        tally.addLine(readHistoryLine(line));
}

// The books of a source's sums: groups and kept lines taken in history order,
// so that the items come in the order they first appear, as when the months
// are read. nullopt when a sum leaves the 64-bit range.
std::optional<Books> booksOfTallies(CalendarDay first, CalendarDay last, const RecordTallies &tallies)
{
    BooksTally tally;
    tally.restrictToDays(first, last);
    qsizetype kept = 0;
    for (const RecordGroup &group : tallies.groups) {
        for (; kept < tallies.keptLines.size() && tallies.keptLines[kept].place < group.first; ++kept)
            tallyKeptLine(tally, tallies.keptLines[kept]);
        const Takings sums{group.sums.checkouts, group.sums.totalFees, group.sums.initialFees,
                           group.sums.overtimeFees, group.sums.usedSeconds};
        if (!tally.addSummed(dayOfNumber(group.endDay), group.itemName, sums, group.unreadable))
            return std::nullopt;
    }
    for (; kept < tallies.keptLines.size(); ++kept)
        tallyKeptLine(tally, tallies.keptLines[kept]);
    return tally.result();
}

// The books of a source that sums its records itself, by calendar days;
// nullopt when it does not, or a sum leaves the 64-bit range.
std::optional<Books> booksSummedBySource(const BooksPeriod &period, HistorySource &source)
{
    const auto [first, last] = daysOf(period);
    const CalendarDay lastMonth = lastMonthOf(period);
    const TallyDays days{dayNumber(first), dayNumber(last), lastMonth.year * 100 + lastMonth.month};
    if (const std::optional<RecordTallies> tallies = source.tallyRecords(days))
        return booksOfTallies(first, last, *tallies);
    return std::nullopt;
}

} // namespace

QByteArray historyMonthName(int year, int month)
{
    return QByteArray::number(year).rightJustified(4, '0')
           + QByteArray::number(month).rightJustified(2, '0') + kMonthSuffix;
}

QByteArray monthFilePath(const QByteArray &historyFolder, int year, int month)
{
    return historyFolder + historyMonthName(year, month) + ".txt";
}

std::optional<CalendarDay> monthOfHistoryName(const QByteArray &name)
{
    const QByteArray tag = name.chopped(qMin<qsizetype>(kMonthSuffix.size(), name.size()));
    if (!name.endsWith(kMonthSuffix) || tag.size() != 6
        || !std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int month = tag.mid(4).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    return CalendarDay{tag.left(4).toInt(), month, 0};
}

std::optional<CalendarDay> monthOfHistoryFile(const QByteArray &path)
{
    if (!path.endsWith(kMonthFileSuffix))
        return std::nullopt;
    return monthOfHistoryName(fileBaseName(path));
}

QList<CalendarDay> monthsWithHistory(HistorySource &source)
{
    QList<CalendarDay> months;
    for (const QByteArray &name : source.historyMonths()) {
        if (const std::optional<CalendarDay> month = monthOfHistoryName(name))
            months.append(*month);
    }
    std::sort(months.begin(), months.end(), std::greater<>());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

QList<CalendarDay> monthsWithCheckouts(HistorySource &source, int dayStartHour)
{
    QList<CalendarDay> months = monthsWithHistory(source);
    const QList<CalendarDay> fileMonths = months;
    for (const CalendarDay &fileMonth : fileMonths) {
        QByteArray bytes;
        if (!source.readHistoryMonth(historyMonthName(fileMonth.year, fileMonth.month), bytes).ok())
            continue;
        const HistoryRecords records = HistoryRecords::fromBytes(std::move(bytes));
        for (qsizetype record = 0; record < records.count(); ++record) {
            const std::optional<qsizetype> endTime = endTimeFieldIndex(records.fieldCount(record));
            if (!endTime)
                continue;
            const std::optional<CalendarDay> endDay =
                    dayOfDateTimeText(records.field(record, *endTime).toByteArray(), dayStartHour);
            if (endDay)
                months.append(CalendarDay{endDay->year, endDay->month, 0});
        }
    }
    std::sort(months.begin(), months.end(), std::greater<>());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

QList<QByteArray> historyMonthsOf(const BooksPeriod &period, HistorySource &source, int dayStartHour)
{
    const CalendarDay last = lastFileMonthOf(period, dayStartHour);
    QList<CalendarDay> months = monthsWithHistory(source);
    std::reverse(months.begin(), months.end());
    QList<QByteArray> names;
    for (const CalendarDay &month : months) {
        if (month <= last)
            names.append(historyMonthName(month.year, month.month));
    }
    return names;
}

Books tallyPeriod(const BooksPeriod &period, HistorySource &source, int dayStartHour)
{
    if (dayStartHour == 0) {
        if (std::optional<Books> books = booksSummedBySource(period, source))
            return std::move(*books);
    }
    const auto [first, last] = daysOf(period);
    BooksTally tally;
    tally.restrictToDays(first, last);
    tally.startDaysAt(dayStartHour);
    for (const QByteArray &name : historyMonthsOf(period, source, dayStartHour)) {
        if (const std::optional<CalendarDay> month = monthOfHistoryName(name))
            tally.readingFileOfMonth(*month);
        // A month that cannot be read counts as empty, as a missing file did.
        QByteArray bytes;
        if (!source.readHistoryMonth(name, bytes))
            bytes.clear();
        tallyFile(tally, bytes);
    }
    return tally.result();
}
