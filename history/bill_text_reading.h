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

// The other figures of a bill, read only in the whole-number forms the bill
// writes them in (a tariff typed as "070" or a period of 1.5 hours gives
// nullopt): the initial period '4 小时 0 分' -> 14400 seconds, the overtime
// '1 时 22 分' -> 4920 seconds or '未超时' -> 0, the minimum unit '30 分钟' ->
// 1800 seconds, the overtime price '20 元 / 小时' -> 20 yuan.
std::optional<std::int64_t> parsePeriodText(QByteArrayView text);
std::optional<std::int64_t> parseOvertimeText(QByteArrayView text);
std::optional<std::int64_t> parseMinimumUnitText(QByteArrayView text);
std::optional<std::int64_t> parseHourlyPriceText(QByteArrayView text);
