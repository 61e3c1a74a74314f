#pragma once

#include "books/takings.h"

#include <QByteArray>
#include <QList>

// The periods the books are kept for, and the history files each one reads.
// A month is the records of its month file, a year those of its twelve month
// files; each record then counts for the day on which it ended, so a use that
// ran past midnight at the end of a month shows up as a day of the next month
// in the month whose file holds it. A day is the records that ended on it.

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

// The history files the period reads, those that exist. A day reads its
// month's file and the one before: a program started in the month before
// records into the file of the month it was started in.
QList<QByteArray> historyFilesOf(const BooksPeriod &period, const QByteArray &historyFolder);

// Reads the period's files with readHistoryFile and adds up their records.
Books tallyPeriod(const BooksPeriod &period, const QByteArray &historyFolder);
