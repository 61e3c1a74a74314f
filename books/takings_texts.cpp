#include "books/takings_texts.h"

#include "history/bill_texts.h"

namespace {

// value / 10^decimals written with that many decimals.
QByteArray fixedPointText(std::int64_t value, int decimals, std::int64_t scale)
{
    // Through unsigned: the magnitude of the smallest value has no signed form.
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    return (negative ? QByteArray("-") : QByteArray()) + QByteArray::number(magnitude / scale) + '.'
           + QByteArray::number(magnitude % scale).rightJustified(decimals, '0');
}

} // namespace

QByteArray hoursAndMinutesText(std::int64_t seconds)
{
    return QByteArray::number(seconds / 3600) + billtext::kHoursWord
           + QByteArray::number(seconds % 3600 / 60) + billtext::kMinutesWord;
}

QByteArray decimalHoursText(std::int64_t seconds)
{
    // Hundredths of an hour are 36 seconds; 18 rounds up.
    const std::int64_t half = seconds >= 0 ? 18 : -18;
    const std::int64_t hundredths = seconds / 36 + (seconds % 36 + half) / 36;
    return centsText(hundredths);
}

QByteArray centsText(std::int64_t cents)
{
    return fixedPointText(cents, 2, 100);
}

QByteArray permilleText(std::int64_t permille)
{
    return fixedPointText(permille, 1, 10);
}
