#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Reads the amounts of a checkout back from the texts of its history record,
// GBK bytes as stored. Only the forms that the bill writes are read; any other
// text (a foreign or damaged line) gives nullopt, never a guess.

// A money text: an optional "￥", an optional "-", 1 to 15 decimal digits,
// then " 元" and nothing else: '￥100 元' -> 100, '70 元' -> 70, '-5 元' -> -5.
// Every fee of the bill is whole yuan.
std::optional<std::int64_t> parseMoneyText(QByteArrayView text);

// A used-duration text: whole hours, " 时 ", minutes, " 分 ", seconds, " 秒",
// each number an optional "-" and 1 to 13 digits, minutes and seconds below
// 60, the parts of one duration never of opposite signs. Gives the seconds:
// '5 时 22 分 31 秒' -> 19351, '0 时 -1 分 -30 秒' -> -90.
std::optional<std::int64_t> parseDurationText(QByteArrayView text);
