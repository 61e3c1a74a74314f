/*
 * Works out when a running use should be warned that its initial period is ending or over, and
 * what the warning says. alertPhaseFor picks the phase from the seconds left; alertMinutesFor and
 * alertHintText turn that phase into the row's GBK hint. AlertAnnouncer::observe is called once
 * per refresh pass with every running use and gives only the warnings that use has not had yet.
 * Because observe rebuilds its map on each call, phaseOf reports only what the latest pass saw.
 */
#include "billing/alert_phase.h"

#include "foundation/codepage.h"

#include <algorithm>

AlertPhase alertPhaseFor(std::int64_t elapsedSeconds, std::int32_t periodMinutes,
                         const AlertSettings &settings)
{
    if (!settings.enabled)
        return AlertPhase::None;
    const std::int64_t secondsLeft = std::int64_t(periodMinutes) * 60 - elapsedSeconds;
    // Exactly 0 seconds left is not overtime: a 240-minute period at 14400 elapsed seconds still
    // gives EndingSoon when the lead is above 0.
    if (secondsLeft < 0)
        return AlertPhase::Overtime;
    if (settings.leadMinutes > 0 && secondsLeft <= std::int64_t(settings.leadMinutes) * 60)
        return AlertPhase::EndingSoon;
    return AlertPhase::None;
}

std::int64_t alertMinutesFor(std::int64_t elapsedSeconds, std::int32_t periodMinutes, AlertPhase phase)
{
    const std::int64_t secondsLeft = std::int64_t(periodMinutes) * 60 - elapsedSeconds;
    // Rounded up: 30 seconds left are "1 minute left", not 0.
    const auto minutesBegun = [](std::int64_t seconds) { return std::max<std::int64_t>(1, (seconds + 59) / 60); };
    switch (phase) {
    case AlertPhase::EndingSoon:
        return minutesBegun(secondsLeft);
    case AlertPhase::Overtime:
        return minutesBegun(-secondsLeft);
    case AlertPhase::None:
        break;
    }
    return 0;
}

QByteArray alertHintText(AlertPhase phase, std::int64_t minutes)
{
    // Converted once: the refresh pass asks for a hint every second.
    static const QByteArray left = gbkFromUtf8("还剩 ");
    static const QByteArray over = gbkFromUtf8("已超时 ");
    static const QByteArray unit = gbkFromUtf8(" 分钟");
    if (phase == AlertPhase::None)
        return {};
    return (phase == AlertPhase::EndingSoon ? left : over) + QByteArray::number(minutes) + unit;
}

QList<AlertNotice> AlertAnnouncer::observe(const QList<AlertObservation> &running)
{
    QList<AlertNotice> notices;
    QHash<UseKey, UseState> stillRunning;
    stillRunning.reserve(running.size());
    for (const AlertObservation &use : running) {
        const UseKey key{use.itemName, use.startTime};
        PhaseBits warned = m_uses.value(key).warned;
        // EndingSoon maps to bit 2 and Overtime to bit 4, so a use already warned as ending soon
        // is still warned once more when it goes into overtime.
        const PhaseBits bit = PhaseBits(1u << unsigned(use.phase));
        if (use.phase != AlertPhase::None && !(warned & bit)) {
            warned |= bit;
            notices.append(AlertNotice{use.itemName, use.phase});
        }
        // Uses in the None phase are kept too, so phaseOf can answer for them and any earlier
        // warned bits survive.
        stillRunning.insert(key, UseState{warned, use.phase});
    }
    m_uses = std::move(stillRunning);
    return notices;
}

AlertPhase AlertAnnouncer::phaseOf(const QByteArray &itemName, const QByteArray &startTime) const
{
    return m_uses.value(UseKey{itemName, startTime}).phase;
}
