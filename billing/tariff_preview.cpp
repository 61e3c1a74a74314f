/*
 * Derives tariff previews from feeFor alone: a fixed table of totals, a scan for the first minute
 * whose total falls below an earlier one, and a minute-by-minute search for the next change of a
 * running fee. nextFeeChangeText turns that change into the hint the refresh pass shows. totalAt
 * is the single path to the fee rule here, and the GBK words and the yuan sign are converted once
 * and shared by every text.
 */
#include "billing/tariff_preview.h"

#include "foundation/codepage.h"
#include "foundation/datetime_format.h"
#include "foundation/numbers.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kMinutesPerDay = 24 * 60;

// Totals are whole yuan far inside a double's exact range.
QByteArray moneyText(Money total)
{
    // Static, so the conversion to GBK happens on first use only and every money text reuses it.
    static const QByteArray yuanSign = gbkFromUtf8("￥");
    return yuanSign + realToText(static_cast<double>(total));
}

Money totalAt(const Tariff &tariff, std::int64_t minutes)
{
    // The narrowing keeps every value for the callers here: findFeeInversion stays within a day of
    // minutes, and nextFeeChange never steps past the 32-bit maximum.
    return feeFor(tariff, static_cast<std::int32_t>(minutes)).total;
}

} // namespace

Tariff tariffFromTexts(const TariffTexts &texts)
{
    return Tariff{textToInt(texts.initialPeriod), textToInt(texts.initialFee),
                  textToInt(texts.minimumUnit), textToInt(texts.overtimePrice)};
}

QList<PreviewRow> tariffPreview(const Tariff &tariff)
{
    QList<PreviewRow> rows;
    rows.reserve(qsizetype(kPreviewMinutes.size()));
    for (const std::int32_t minutes : kPreviewMinutes)
        rows.append(PreviewRow{minutes, feeFor(tariff, minutes).total});
    return rows;
}

QByteArray previewDurationText(std::int32_t minutes)
{
    static const QByteArray hoursWord = gbkFromUtf8(" 小时");
    static const QByteArray minutesWord = gbkFromUtf8(" 分钟");
    // For example, 291 splits into 4 hours and 51 minutes, 60 gives hours alone and 30 gives
    // minutes alone.
    const std::int32_t hours = minutes / 60;
    const std::int32_t rest = minutes % 60;
    if (hours == 0)
        return intToText(rest) + minutesWord;
    if (rest == 0)
        return intToText(hours) + hoursWord;
    return intToText(hours) + hoursWord + ' ' + intToText(rest) + minutesWord;
}

std::optional<FeeInversion> findFeeInversion(const Tariff &tariff)
{
    // Tracks the highest total and the first minute it was reached, and equal totals keep the
    // earlier minute. For example, totals 10, 20, 20, 15 at minutes 0 to 3 give the shorter use at
    // minute 1 with 20 and the longer one at minute 3 with 15.
    Money highest = totalAt(tariff, 0);
    std::int32_t highestAt = 0;
    for (std::int32_t minutes = 1; minutes <= kInversionHorizonMinutes; ++minutes) {
        const Money total = totalAt(tariff, minutes);
        if (total < highest)
            return FeeInversion{highestAt, highest, minutes, total};
        if (total > highest) {
            highest = total;
            highestAt = minutes;
        }
    }
    return std::nullopt;
}

QByteArray feeInversionText(const FeeInversion &inversion)
{
    return gbkFromUtf8("注意：用得短反而收得多——使用 ") + previewDurationText(inversion.shorterMinutes)
            + gbkFromUtf8(" 收 ") + moneyText(inversion.shorterTotal) + gbkFromUtf8("，而使用 ")
            + previewDurationText(inversion.longerMinutes) + gbkFromUtf8(" 只收 ")
            + moneyText(inversion.longerTotal)
            + gbkFromUtf8("。最小单位不能整除 60 时会这样；仍可保存。");
}

std::optional<FeeChange> nextFeeChange(const Tariff &tariff, std::int32_t elapsedMinutes)
{
    const Money current = totalAt(tariff, elapsedMinutes);
    // Widened: the period may be the largest 32-bit value.
    const std::int64_t first = std::max<std::int64_t>(std::int64_t(elapsedMinutes) + 1,
                                                      std::int64_t(tariff.initialPeriod) + 1);
    // For example, 10 elapsed minutes with a 60-minute period step minutes 61 to 1501. With a
    // period at the 32-bit maximum, first exceeds last, so the loop does not run and nullopt is
    // returned.
    const std::int64_t last = std::min<std::int64_t>(first + kMinutesPerDay,
                                                     std::numeric_limits<std::int32_t>::max());
    for (std::int64_t minutes = first; minutes <= last; ++minutes) {
        const Money total = totalAt(tariff, minutes);
        if (total != current)
            return FeeChange{static_cast<std::int32_t>(minutes), total};
    }
    return std::nullopt;
}

QByteArray nextFeeChangeText(const Tariff &tariff, const ZonedDateTime &start, const ZonedDateTime &now,
                             std::int32_t elapsedMinutes)
{
    const std::optional<FeeChange> change = nextFeeChange(tariff, elapsedMinutes);
    // Converted once: the refresh pass asks for a hint every second.
    static const QByteArray noChange = gbkFromUtf8("费用不再变化");
    static const QByteArray rise = gbkFromUtf8("下次加费：");
    static const QByteArray fall = gbkFromUtf8("下次降费：");
    static const QByteArray from = gbkFromUtf8(" 起 ");
    if (!change)
        return noChange;
    // False only when the new total is below the current one, the case findFeeInversion warns of.
    const bool rises = change->total > feeFor(tariff, elapsedMinutes).total;
    // The change falls at the start plus atMinute whole minutes, counted in 64-bit seconds so
    // large minute counts cannot overflow. The date is shown whenever either moment has no
    // calendar fields.
    const DateTime at = zonedDateTimeAfter(start, std::int64_t(change->atMinute) * 60).local;
    const std::optional<CalendarFields> atFields = fieldsFromDateTime(at);
    const std::optional<CalendarFields> nowFields = fieldsFromDateTime(now.local);
    const bool sameDay = atFields && nowFields && atFields->year == nowFields->year
            && atFields->month == nowFields->month && atFields->day == nowFields->day;
    const QByteArray when = sameDay
            ? formatDateTime(at, {}, QByteArrayLiteral("hh:mm:ss"), true)
            : formatDateTime(at, QByteArrayLiteral("yyyy/MM/dd"), QByteArrayLiteral(" hh:mm:ss"), true);
    return (rises ? rise : fall) + when + from + moneyText(change->total);
}
