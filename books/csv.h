#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Tables written as CSV files (RFC 4180) for spreadsheet programs: fields
// separated by commas, every row ended by CR LF, a field holding a comma, a
// quote, CR or LF enclosed in quotes with its quotes doubled. The text is
// UTF-8 behind a byte-order mark, which is what makes spreadsheet programs on
// Windows read the Chinese texts as such. A text that a spreadsheet would take
// for a formula (one starting with "=", "+", "-", "@", a tab or CR) is
// written behind a "'", which shows it as text; a plain number ("-5", "12",
// "0.25") stays as it is.

// The field as it goes into a row.
QByteArray csvField(const QString &text);

// The whole file: the mark, then each row.
QByteArray csvDocument(const QList<QStringList> &rows);

// Writes csvDocument(rows) atomically to the file (a Unicode path, as a save
// dialog gives it): the file holds the whole table or stays as it was. A path
// that GBK cannot name is refused, since the program's files are opened by
// GBK paths. The message of a failure names the file and the reason.
Result writeCsvFile(const QString &path, const QList<QStringList> &rows);
