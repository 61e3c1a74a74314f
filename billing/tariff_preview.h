#pragma once

#include "billing/fee.h"
#include "foundation/datetime.h"
#include "foundation/item_store.h"
#include "store/item_commands.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>

// What a tariff charges, seen ahead of time: a table of fees for typical
// durations, the warning when a shorter use costs more than a longer one,
// and the next minute at which a running use's fee changes. Every figure
// comes from feeFor, so none of these can disagree with the bill.

// The money type of the fee rule.
using Money = decltype(Fee::total);

// The tariff the fee rule reads from typed or stored texts: the leading
// number of each (textToInt), as readTariff reads the store.
Tariff tariffFromTexts(const TariffTexts &texts);

// The durations of the preview table, in minutes: 30 min, 1, 2, 3, 4, 5, 6
// and 8 hours.
inline constexpr std::array<std::int32_t, 8> kPreviewMinutes{30, 60, 120, 180, 240, 300, 360, 480};

struct PreviewRow {
    std::int32_t minutes = 0;
    Money total = 0;
    bool operator==(const PreviewRow &) const = default;
};

// The total fee of each of kPreviewMinutes, in that order.
QList<PreviewRow> tariffPreview(const Tariff &tariff);

// A duration as the preview names it (GBK): '30 分钟', '2 小时', '4 小时 51 分钟'.
QByteArray previewDurationText(std::int32_t minutes);

// A shorter use that costs more than a longer one.
struct FeeInversion {
    std::int32_t shorterMinutes = 0;
    Money shorterTotal = 0;
    std::int32_t longerMinutes = 0;
    Money longerTotal = 0;
    bool operator==(const FeeInversion &) const = default;
};

// The uses compared for inversions: every whole minute up to a day.
inline constexpr std::int32_t kInversionHorizonMinutes = 24 * 60;

// The first inversion within kInversionHorizonMinutes: longerMinutes is the
// first minute whose fee is lower than an earlier one, shorterMinutes the
// first minute at which that earlier, highest fee was reached. nullopt when
// the fee never falls within the horizon.
std::optional<FeeInversion> findFeeInversion(const Tariff &tariff);

// The warning the editor shows for an inversion (GBK), naming both durations
// and their fees.
QByteArray feeInversionText(const FeeInversion &inversion);

// The next change of a running use's total fee.
struct FeeChange {
    std::int32_t atMinute = 0;  // first elapsed whole minute with the new fee
    Money total = 0;            // the fee from then on
    bool operator==(const FeeChange &) const = default;
};

// The first whole minute after elapsedMinutes at which feeFor gives another
// total than at elapsedMinutes, found by stepping minute by minute. The fee
// rule charges the initial fee alone up to and including the initial period,
// so the steps start at the first minute beyond it when that is later. At
// most one day of minutes is stepped beyond that start (overtime at a price
// other than 0 changes the fee at least every hour); nullopt when the fee
// does not change within it, or the minutes leave the 32-bit range.
std::optional<FeeChange> nextFeeChange(const Tariff &tariff, std::int32_t elapsedMinutes);

// The fee cell's hint for a use started at `start`, `now` being the moment
// the elapsed minutes were taken from (GBK): '下次加费：19:33:09 起 ￥110',
// the local time of the moment the change falls on (by the zone's rules);
// '下次降费：…' when the rule charges less from then on; the date goes
// before the time when the change falls on another day than now
// ('2025/07/05 00:03:09'). '费用不再变化' when there is no change.
QByteArray nextFeeChangeText(const Tariff &tariff, const ZonedDateTime &start, const ZonedDateTime &now,
                             std::int32_t elapsedMinutes);
