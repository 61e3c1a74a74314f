#pragma once

#include "database/database_uri.h"
#include "foundation/result.h"
#include "store/sql_rows.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Moving a venue's data between a files store (a data folder: ROOMSETTING.ini
// and History/yyyyMM.WD.txt) and a database, both ways, byte for byte: a
// folder imported and exported again gives the same bytes.

// What a transfer moved, for its closing line.
struct TransferCounts {
    qsizetype items = 0;
    qsizetype runningUses = 0;
    qsizetype months = 0;
    qsizetype records = 0;
    // Month lines that cannot be read as records, kept as their bytes.
    qsizetype unreadableLines = 0;
    // Second records of a use already recorded (a use billed twice by two
    // copies on a shared folder): kept as their bytes, so they are exported
    // as they were but never taken for the use's record.
    qsizetype repeatedRecords = 0;
    // Sections the settings file's reader never reaches (a repeated name).
    qsizetype repeatedItems = 0;
    // Files of the History folder that are not named by a month (yyyyMM.WD.txt).
    qsizetype skippedFiles = 0;
};

// The counts as the closing line says them, in Chinese.
QString transferSummary(const TransferCounts &counts);

// A line of progress for the operator, in Chinese.
using TransferProgress = std::function<void(const QString &line)>;

// Copies the data folder (GBK path, ending in the separator or not) into the
// database in one transaction, after bringing its tables up to date. Refused,
// with nothing written, when the database already holds items or records, or
// when a text of the folder is not GBK. Reports progress as it reads and writes.
Result importFilesStore(const DatabaseUri &uri, const QByteArray &folder, const TransferProgress &progress,
                        TransferCounts &counts);

// Inserts the items and running uses of the rows into the tables, on an open
// connection and inside the caller's transaction; the first failure stops it.
Result insertSettingsRows(QSqlDatabase &database, const SettingsRows &rows);

// Writes the database's data as a files store into the folder, which must
// not hold a settings file or month files yet (they would be overwritten):
// ROOMSETTING.ini and History/yyyyMM.WD.txt for every month, in the exact
// bytes the files store writes. Every file is written atomically.
Result exportFilesStore(const DatabaseUri &uri, const QByteArray &folder, const TransferProgress &progress,
                        TransferCounts &counts);
