#include "billing/refresh_pass.h"

#include "billing/duration.h"
#include "billing/fee.h"
#include "billing/tariff_preview.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"

namespace {

const QByteArray kUnreadable("\xce\xde\xb7\xa8\xca\xb6\xb1\xf0");  // 无法识别

// The moment a start-time text denotes; an unreadable one is not looked up
// in the zone's rules, it shows no figures anyway.
ZonedDateTime startMoment(const QByteArray &startTime)
{
    const DateTime start = textToDateTime(startTime);
    return start == MinDateTime ? ZonedDateTime(MinDateTime, 0) : ZonedDateTime(start);
}

} // namespace

bool RefreshMemo::covers(const QList<RefreshRow> &rows) const
{
    if (rows.size() != m_rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].status == storedtext::kInUse && !m_rows[i].remembers(rows[i]))
            return false;
    }
    return true;
}

RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, const IniSnapshot &settings,
                                     const ZonedDateTime &now, const AlertSettings &alerts)
{
    RefreshMemo fresh;
    return computeRefreshPass(rows, settings, now, fresh, alerts);
}

RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, const IniSnapshot &settings,
                                     const ZonedDateTime &now, RefreshMemo &memo, const AlertSettings &alerts)
{
    RefreshPassResult result;
    result.rows.reserve(rows.size());
    // Reserved first: a plain resize would round thousands of rows up to
    // the next power of two and keep that while the list lives.
    memo.m_rows.reserve(rows.size());
    memo.m_rows.resize(rows.size());
    std::int32_t idle = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RefreshRow &row = rows[i];
        if (row.status == storedtext::kIdle)
            ++idle;
        if (row.status != storedtext::kInUse) {
            result.rows.append(RefreshRowTexts{});
            continue;
        }
        RefreshMemo::Row &known = memo.m_rows[i];
        if (!known.remembers(row)) {
            known = RefreshMemo::Row{};
            known.filled = true;
            known.name = row.name;
            known.startText = row.startTime;
            known.start = startMoment(row.startTime);
            known.tariff = readTariff(settings, row.name);
        }
        // Counted from the year 100 the figures would only mislead.
        if (known.start.local == MinDateTime) {
            result.rows.append({true, kUnreadable, kUnreadable});
            continue;
        }
        const double seconds = elapsedSeconds(known.start, now);
        // Minutes are truncated from the same difference as the seconds, so
        // the fee never runs ahead of the duration shown beside it.
        const std::int32_t minutes = realToInt(seconds / 60.0);
        if (!known.hasFee || known.minutes != minutes) {
            known.hasFee = true;
            known.minutes = minutes;
            known.fee = feeText(known.tariff, minutes);
            known.feeHint = nextFeeChangeText(known.tariff, known.start, now, minutes);
        }
        RefreshRowTexts texts{true, listDurationText(splitDuration(realToInt(seconds))), known.fee};
        texts.feeHint = known.feeHint;
        const auto wholeSeconds = static_cast<std::int64_t>(seconds);
        texts.alertPhase = alertPhaseFor(wholeSeconds, known.tariff.initialPeriod, alerts);
        // The hint's text changes once a minute: made again only then.
        const std::int64_t alertMinutes = alertMinutesFor(wholeSeconds, known.tariff.initialPeriod, texts.alertPhase);
        if (known.alertPhase != texts.alertPhase || known.alertMinutes != alertMinutes) {
            known.alertPhase = texts.alertPhase;
            known.alertMinutes = alertMinutes;
            known.alertHint = alertHintText(texts.alertPhase, alertMinutes);
        }
        texts.alertHint = known.alertHint;
        result.rows.append(texts);
    }
    const auto count = std::int32_t(rows.size());
    result.itemCount = intToText(count);
    result.idleCount = intToText(idle);
    result.inUseCount = realToText(double(count) - double(idle));
    return result;
}

RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, SettingsReader &settings,
                                     const ZonedDateTime &now, RefreshMemo &memo, const AlertSettings &alerts)
{
    if (settings.changed())
        memo.clear();
    static const IniSnapshot kNothingToLookUp;
    const IniSnapshot &values = memo.covers(rows) ? kNothingToLookUp : settings.snapshot().values;
    RefreshPassResult result = computeRefreshPass(rows, values, now, memo, alerts);
    settings.dropSnapshot();
    return result;
}
