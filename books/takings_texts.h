#pragma once

#include <QByteArray>

#include <cstdint>

// The texts in which the books show their figures, GBK.

// Whole hours and the minutes left, seconds dropped: 19351 -> '5 时 22 分',
// -90 -> '0 时 -1 分'.
QByteArray hoursAndMinutesText(std::int64_t seconds);

// Hours with two decimals, rounded half away from zero: 19351 -> '5.38'.
QByteArray decimalHoursText(std::int64_t seconds);

// Hundredths as a number with two decimals: 8550 -> '85.50', -5 -> '-0.05'.
QByteArray centsText(std::int64_t cents);

// Tenths as a number with one decimal: 125 -> '12.5', -5 -> '-0.5'.
QByteArray permilleText(std::int64_t permille);
