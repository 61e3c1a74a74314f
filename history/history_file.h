#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

// The monthly history files: one line per checkout, eleven fields joined by
// "@", each line ended by CR LF, GBK text. Lines are only ever added at the
// end of a file.

// One checkout, the fields in file order.
struct HistoryRecord {
    enum Field {
        ItemName,          // A01
        StartTime,         // 2025/07/04 14:03:09
        EndTime,           // 2025/07/04 19:25:40
        UsedDuration,      // 5 时 22 分 31 秒
        InitialPeriod,     // 4 小时 0 分
        OvertimeDuration,  // 1 时 22 分, or 未超时
        MinimumUnit,       // 30 分钟
        OvertimePrice,     // 20 元 / 小时
        InitialFee,        // 70 元
        OvertimeFee,       // 30 元
        TotalFee,          // ￥100 元
        FieldCount
    };
    std::array<QByteArray, FieldCount> fields;

    // The fields joined by "@", without line end.
    QByteArray toLine() const;
    bool operator==(const HistoryRecord &) const = default;
};

// True when an entry of that name exists and is not a folder.
bool historyFileExists(const QByteArray &path);

// Appends the line and CR LF at the end of the file, in one write flushed to
// disk before returning; creates the file, and its folder when that has been
// removed. Earlier lines are never touched; when the file does not end with
// CR LF (a line cut short by someone else), a CR LF goes first so that the new
// record stands on a line of its own. A line holding a zero byte, CR or LF is
// refused, since it would not read back as one record. On failure nothing has
// been written and the message names the file and the reason.
Result appendHistoryLineTo(const QByteArray &path, const QByteArray &line);

// One line of a month file read: the fields of its record, and whether the
// line was damaged. A line holding a zero byte is damaged and read only up to
// its first zero byte: a record of that part, none when the part is empty.
// An empty line is a record without fields; an empty last field is dropped.
struct HistoryLine {
    std::optional<QList<QByteArray>> record;
    bool damaged = false;
};
HistoryLine readHistoryLine(const QByteArray &line);

// How a month file reads: its records in file order, each a list of its
// fields, and the number of lines that could not be read in full.
struct HistoryReading {
    QList<QList<QByteArray>> records;
    qsizetype unreadableLines = 0;
};

// The lines of a month file's bytes: every CR LF ends one, also right after a
// lead byte (neither CR nor LF is ever a trail byte), so a line torn after a
// lead byte never takes the next line into it. The text after the last CR LF
// is a last line when not empty.
QList<QByteArray> historyLines(const QByteArray &bytes);

// The plain reading of a month file's bytes: each line of historyLines by
// readHistoryLine, in file order; a damaged line counts as unreadable, and
// the lines after it read normally. Kept simple on purpose: the fast reader
// (history_records.h) must give the same records.
HistoryReading readHistoryBytes(const QByteArray &bytes);

// The records of the file by readHistoryBytes. A missing or unreadable file
// gives no records.
QList<QList<QByteArray>> readHistoryFile(const QByteArray &path);
