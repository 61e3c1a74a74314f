#include "billing/refresh_pass.h"

#include "billing/duration.h"
#include "billing/fee.h"
#include "billing/tariff_preview.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"

namespace {

const QByteArray kUnreadable("\xce\xde\xb7\xa8\xca\xb6\xb1\xf0");  // 无法识别

// The fee cell's hint and the alert phase of a use with a readable start.
void addOutlook(RefreshRowTexts &texts, const Tariff &tariff, DateTime start, DateTime now,
                double seconds, std::int32_t minutes, const AlertSettings &alerts)
{
    texts.feeHint = nextFeeChangeText(tariff, start, now, minutes);
    texts.alertPhase = alertPhaseFor(static_cast<std::int64_t>(seconds), tariff.initialPeriod, alerts);
}

RefreshRowTexts runningRowTexts(const RefreshRow &row, const IniSnapshot &settings, DateTime now,
                                const AlertSettings &alerts)
{
    const DateTime start = textToDateTime(row.startTime);
    // Counted from the year 100 the figures would only mislead.
    if (start == MinDateTime)
        return {true, kUnreadable, kUnreadable};
    const double seconds = timeDifference(now, start, TimeUnit::Seconds);
    const QByteArray duration = listDurationText(splitDuration(realToInt(seconds)));
    // Minutes are truncated from the same difference as the seconds, so the
    // fee never runs ahead of the duration shown beside it.
    const std::int32_t minutes = realToInt(seconds / 60.0);
    const Tariff tariff = readTariff(settings, row.name);
    RefreshRowTexts texts;
    texts.running = true;
    texts.duration = duration;
    texts.fee = feeText(tariff, minutes);
    addOutlook(texts, tariff, start, now, seconds, minutes, alerts);
    return texts;
}

} // namespace

RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, const IniSnapshot &settings,
                                     DateTime now, const AlertSettings &alerts)
{
    RefreshPassResult result;
    result.rows.reserve(rows.size());
    std::int32_t idle = 0;
    for (const RefreshRow &row : rows) {
        if (row.status == storedtext::kIdle)
            ++idle;
        if (row.status == storedtext::kInUse)
            result.rows.append(runningRowTexts(row, settings, now, alerts));
        else
            result.rows.append(RefreshRowTexts{});
    }
    const auto count = std::int32_t(rows.size());
    result.itemCount = intToText(count);
    result.idleCount = intToText(idle);
    result.inUseCount = realToText(double(count) - double(idle));
    return result;
}
