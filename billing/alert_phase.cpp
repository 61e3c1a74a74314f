#include "billing/alert_phase.h"

AlertPhase alertPhaseFor(std::int64_t elapsedSeconds, std::int32_t periodMinutes,
                         const AlertSettings &settings)
{
    if (!settings.enabled)
        return AlertPhase::None;
    const std::int64_t secondsLeft = std::int64_t(periodMinutes) * 60 - elapsedSeconds;
    if (secondsLeft < 0)
        return AlertPhase::Overtime;
    if (settings.leadMinutes > 0 && secondsLeft <= std::int64_t(settings.leadMinutes) * 60)
        return AlertPhase::EndingSoon;
    return AlertPhase::None;
}

QList<AlertNotice> AlertAnnouncer::observe(const QList<AlertObservation> &running)
{
    QList<AlertNotice> notices;
    QHash<UseKey, UseState> stillRunning;
    stillRunning.reserve(running.size());
    for (const AlertObservation &use : running) {
        const UseKey key{use.itemName, use.startTime};
        PhaseBits warned = m_uses.value(key).warned;
        const PhaseBits bit = PhaseBits(1u << unsigned(use.phase));
        if (use.phase != AlertPhase::None && !(warned & bit)) {
            warned |= bit;
            notices.append(AlertNotice{use.itemName, use.phase});
        }
        stillRunning.insert(key, UseState{warned, use.phase});
    }
    m_uses = std::move(stillRunning);
    return notices;
}

AlertPhase AlertAnnouncer::phaseOf(const QByteArray &itemName, const QByteArray &startTime) const
{
    return m_uses.value(UseKey{itemName, startTime}).phase;
}
