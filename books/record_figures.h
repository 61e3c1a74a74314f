#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

// A history export for spreadsheets: behind the eleven texts of each record
// as the list shows them, the same amounts as plain numbers that a
// spreadsheet can add up: the used and overtime durations in minutes, the
// initial, overtime and total fees in yuan. The titles carry the unit. A
// figure whose text does not read is left empty, never guessed.

// The titles of the figure columns, in their order:
// 使用时长(分钟), 超时时长(分钟), 初始费用(元), 超时费用(元), 总费用(元).
QStringList recordFigureTitles();

// The figures of one record's eleven shown texts (file order). The used
// duration reads as the bill writes it ('5 时 22 分 31 秒'), the overtime
// duration as '1 时 22 分' or '未超时' (0), the fees as '￥100 元' or '30 元';
// the initial fee is the total less the overtime fee, which is what the fee
// rule charged for it (its text shows the tariff as typed).
QStringList recordFigures(const QStringList &shownTexts);

// Seconds as minutes with at most two decimals, rounded half away from zero,
// trailing zeros dropped: 19351 -> "322.52", 120 -> "2", -90 -> "-1.5".
QString minutesText(std::int64_t seconds);

// The rows of a history export (the titles first, then one row per record)
// with the figure columns added at the end of each.
QList<QStringList> withRecordFigures(const QList<QStringList> &rows);
