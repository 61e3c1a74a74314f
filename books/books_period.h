#pragma once

#include "books/takings.h"

#include <QByteArray>
#include <QList>

// The periods the books are kept for, and the history files each one reads.
// A record counts by the day its checkout ended, whatever file holds it: a
// month counts the checkouts that ended in it, a year those that ended in
// it, a day those that ended on it. A copy of the program records into the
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

// The month of a history file named yyyyMM.WD.txt (any folder), day 0; nullopt
// for any other name.
std::optional<CalendarDay> monthOfHistoryFile(const QByteArray &path);

// The months that have a history file in the folder ("yyyyMM.WD.txt", other
// names skipped), newest first, as day 0 of each.
QList<CalendarDay> monthsWithHistory(const QByteArray &historyFolder);

// The months that hold checkouts, newest first, as day 0 of each: every
// month with a history file, and every month in which a record of any file
// ended (a use recorded in the file of the month it started in may end in a
// later month that has no file). Reads every file: call it off the GUI
// thread. Files that cannot be read add only their own month.
QList<CalendarDay> monthsWithCheckouts(const QByteArray &historyFolder);

// The history files the period reads: every month file of the folder (as
// monthsWithHistory finds them) whose month is not after the period's last
// month, oldest first.
QList<QByteArray> historyFilesOf(const BooksPeriod &period, const QByteArray &historyFolder);

// Reads the period's files by the history reading rules (readHistoryLine)
// and adds up the checkouts that ended within the period. Lines left out:
// those of the period that do not read as a checkout, and every damaged line
// (one the history window reports as unreadable) of the period; a line whose
// end day does not read belongs to the periods that include its file's month.
Books tallyPeriod(const BooksPeriod &period, const QByteArray &historyFolder);
