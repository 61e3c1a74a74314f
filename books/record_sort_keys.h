#pragma once

#include "history/history_file.h"

#include <QByteArray>

#include <optional>

// The order in which the history list sorts a column: times chronologically,
// durations by their length, money by its amount, by what each text shows.
// Names, and any text a column's order cannot read, sort as text.

// The value a field's text sorts by, or nullopt for a text field or a text
// that does not read. Times give their date-time; the used, overtime and
// initial durations and the minimum unit their seconds ("未超时" 0); the fees
// and the overtime price their yuan. Readings are lenient, as befits an
// order: the leading number of a text in the column's form counts.
std::optional<double> recordSortKey(HistoryRecord::Field field, const QByteArray &text);
