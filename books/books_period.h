#pragma once

#include "books/takings.h"

class HistorySource;

#include <QByteArray>
#include <QList>

// The periods the books are kept for, and the months of the history each one
// reads. Every month is read through a HistorySource, by the month files'
// reading rules; the functions taking a source may run on any thread.
// A record counts by the day its checkout ended, whatever file holds it: a
// month counts the checkouts that ended in it, a year those that ended in
// it, a day those that ended on it. Where a business day is given that
// starts at dayStartHour:00 (1..23), days, months and years are made of
// business days: a checkout that ended before that hour counts to the day
// before (dayOfDateTimeText); 0 keeps the calendar days. A copy of the program records into the
// file of the month it was started in, which may be months before the
// checkout (and is never after it), so a period reads every month file up to
// its last month.

struct BooksPeriod {
    enum class Kind { Month, Year, Day };
    Kind kind = Kind::Month;
    CalendarDay start;  // year; year and month; or the whole day
    bool operator==(const BooksPeriod &) const = default;
};

// The history file of a month: folder + yyyyMM + ".WD.txt". The folder ends
// in the separator.
QByteArray monthFilePath(const QByteArray &historyFolder, int year, int month);

// The history month of a year and month, as a HistorySource names it:
// "202507.WD".
QByteArray historyMonthName(int year, int month);

// The month (day 0) of a history month named "yyyyMM.WD"; nullopt for any
// other name.
std::optional<CalendarDay> monthOfHistoryName(const QByteArray &month);

// The month of a history file named yyyyMM.WD.txt (any folder), day 0; nullopt
// for any other name.
std::optional<CalendarDay> monthOfHistoryFile(const QByteArray &path);

// The months of the source named "yyyyMM.WD" (other names skipped), newest
// first, as day 0 of each.
QList<CalendarDay> monthsWithHistory(HistorySource &source);

// The months that hold checkouts, newest first, as day 0 of each: every
// month of the source, and every month in which a record of any month ended
// (a use recorded in the file of the month it started in may end in a later
// month that has no file). Reads every month: call it off the GUI thread.
// Months that cannot be read add only themselves.
QList<CalendarDay> monthsWithCheckouts(HistorySource &source, int dayStartHour = 0);

// The months the period reads: every month of the source (as
// monthsWithHistory finds them) that is not after the period's last month
// (with business days, the month after it: its first night may close the
// period's last business day), oldest first, as the source names them.
QList<QByteArray> historyMonthsOf(const BooksPeriod &period, HistorySource &source, int dayStartHour = 0);

// Reads the period's months by the history reading rules (readHistoryLine)
// and adds up the checkouts that ended within the period. Lines left out:
// those of the period that do not read as a checkout, and every damaged line
// (one the history window reports as unreadable) of the period; a line whose
// end day does not read belongs to the periods that include its file's month.
// A month that cannot be read adds nothing. A source that sums its records
// itself (HistorySource::tallyRecords) gives the same books faster; it sums
// by calendar days, so business days read the months instead.
Books tallyPeriod(const BooksPeriod &period, HistorySource &source, int dayStartHour = 0);
