#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

// A period's checkouts added up where they are kept, for the books: plain
// figures that a source able to sum its records itself (a database) gives
// back, and that the books turn into their takings by their own rules.
//
// Days are yyyymmdd, months yyyymm. A record counts for the day its checkout
// ended, as the end time was written on the bill; it is taken only from the
// months up to lastMonth (a record is kept under the month its desk started
// in, never after the day it ended).

struct TallyDays {
    int firstDay = 0;   // yyyymmdd, the first day counted
    int lastDay = 0;    // yyyymmdd, the last day counted (day 31 for a month's end)
    int lastMonth = 0;  // yyyymm, the last month whose records are read
    bool operator==(const TallyDays &) const = default;
};

// Where a record is in the history: its month and its place in that month.
// Records read in this order are read as the month files would be.
struct RecordPlace {
    int month = 0;
    std::int64_t line = 0;
    auto operator<=>(const RecordPlace &) const = default;
};

struct RecordSums {
    std::int64_t checkouts = 0;
    std::int64_t totalFees = 0;
    std::int64_t initialFees = 0;   // each record's total less its overtime fee
    std::int64_t overtimeFees = 0;
    std::int64_t usedSeconds = 0;
    bool operator==(const RecordSums &) const = default;
};

// The typed records of one item that ended on one day. Those whose used
// duration, overtime fee or total fee does not read are not summed, only
// counted (unreadable).
struct RecordGroup {
    int endDay = 0;
    QByteArray itemName;  // GBK, as recorded
    RecordSums sums;
    std::int64_t unreadable = 0;
    RecordPlace first;    // the first summed record (the first record when none is)
    bool operator==(const RecordGroup &) const = default;
};

// A line kept as its bytes (it did not read as a record when it was stored):
// the books read it by the month files' rules.
struct KeptHistoryLine {
    RecordPlace place;
    QByteArray bytes;  // the line as the month file holds it, with its CR LF when it had one
    bool operator==(const KeptHistoryLine &) const = default;
};

// What a source sums for a period: every group of typed records that ended in
// it, and every kept line of the months read, each list in history order.
// A source gives this only when no running total of the period can leave the
// 64-bit range, however its records are added.
struct RecordTallies {
    QList<RecordGroup> groups;
    QList<KeptHistoryLine> keptLines;
};
