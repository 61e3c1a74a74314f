#include "billing/fee.h"

#include "foundation/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The charge for the minutes after the last whole hour: started minimum
// units, each worth the hourly price shared out over the units of an hour.
// A unit of 0 makes both quotients infinite, which counts as no unit at a
// price of 0; the 0.999999 (rather than a true ceiling) is part of the rule.
double leftoverMinutesCharge(const Tariff &tariff, std::int32_t minutes)
{
    const double unit = tariff.minimumUnit;
    const std::int32_t units = floorToInt(minutes / unit + 0.999999);
    const double unitPrice = tariff.overtimePrice / (60.0 / unit);
    return units * unitPrice;
}

// Whole yuan of a real amount, cut toward zero. Amounts of any stored tariff
// stay far inside 64 bits; the clamp only keeps the conversion defined.
std::int64_t wholeYuan(double amount)
{
    constexpr double kLimit = 9.0e18;
    if (!std::isfinite(amount))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(amount, -kLimit, kLimit)));
}

// Overtime is split into days, hours and minutes of 64-bit whole minutes,
// so no stored tariff or length of use can wrap the amount around.
std::int64_t overtimeFee(const Tariff &tariff, std::int64_t overtimeMinutes)
{
    constexpr std::int64_t kMinutesPerDay = 24 * 60;
    const std::int64_t days = overtimeMinutes / kMinutesPerDay;
    const std::int64_t hours = overtimeMinutes % kMinutesPerDay / 60;
    const auto minutes = static_cast<std::int32_t>(overtimeMinutes % 60);
    const double price = tariff.overtimePrice;
    std::int64_t fee = 0;
    // Each step is cut to whole yuan before the next is added, in this order.
    if (days > 0)
        fee = wholeYuan(static_cast<double>(fee) + static_cast<double>(days) * price * 24.0);
    if (hours > 0)
        fee = wholeYuan(static_cast<double>(fee) + static_cast<double>(hours) * price);
    if (minutes > 0)
        fee = wholeYuan(static_cast<double>(fee) + leftoverMinutesCharge(tariff, minutes));
    return fee;
}

} // namespace

Fee feeFor(const Tariff &tariff, std::int32_t elapsedMinutes)
{
    if (elapsedMinutes <= tariff.initialPeriod)
        return Fee{0, static_cast<double>(tariff.initialFee)};
    // In 64 bits: elapsed minus period may exceed the 32-bit range.
    const std::int64_t overtimeMinutes =
            static_cast<std::int64_t>(elapsedMinutes) - tariff.initialPeriod;
    const std::int64_t fee = overtimeFee(tariff, overtimeMinutes);
    return Fee{fee, static_cast<double>(tariff.initialFee) + static_cast<double>(fee)};
}

QByteArray feeText(const Tariff &tariff, std::int32_t elapsedMinutes, int mode)
{
    const Fee fee = feeFor(tariff, elapsedMinutes);
    return mode == kTotalFeeMode ? realToText(fee.total)
                                 : QByteArray::number(static_cast<qlonglong>(fee.overtime));
}

QByteArray computeFee(const IniSnapshot &settings, std::int32_t elapsedMinutes,
                      const QByteArray &itemName, int mode)
{
    return feeText(readTariff(settings, itemName), elapsedMinutes, mode);
}

