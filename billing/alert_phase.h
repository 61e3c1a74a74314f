#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>
#include <utility>

// The warning before a running use's initial period ends: when it is due,
// and which items have been told about already.

// What the operator chose (kept in the program's preferences).
struct AlertSettings {
    bool enabled = true;
    std::int32_t leadMinutes = 10;  // how long before the end the warning comes
    bool operator==(const AlertSettings &) const = default;
};

enum class AlertPhase {
    None,        // no warning (far from the end, disabled, or no readable start)
    EndingSoon,  // within leadMinutes of the end of the initial period, not past it
    Overtime,    // past the end of the initial period
};

// The phase of a use elapsedSeconds after its start under an initial period
// of periodMinutes. The period ends periodMinutes * 60 seconds after the
// start; that second itself still belongs to the period, as the fee rule
// charges no overtime for the period's last minute. Widened arithmetic, so
// any 32-bit period and lead are safe; a lead of 0 or less gives no
// EndingSoon phase. Disabled settings give None.
AlertPhase alertPhaseFor(std::int64_t elapsedSeconds, std::int32_t periodMinutes,
                         const AlertSettings &settings);

// The whole minutes a warning speaks of: for EndingSoon those left until the
// period ends, for Overtime those past its end, a minute begun counting as
// one (so neither phase ever says 0); 0 for None.
std::int64_t alertMinutesFor(std::int64_t elapsedSeconds, std::int32_t periodMinutes, AlertPhase phase);

// The row's hint in GBK: "还剩 N 分钟" while the period is ending, "已超时 N
// 分钟" in overtime (N from alertMinutesFor); empty for None.
QByteArray alertHintText(AlertPhase phase, std::int64_t minutes);

// One warning to give.
struct AlertNotice {
    QByteArray itemName;
    AlertPhase phase = AlertPhase::None;
    bool operator==(const AlertNotice &) const = default;
};

// One running use as a refresh pass saw it.
struct AlertObservation {
    QByteArray itemName;
    QByteArray startTime;  // tells a new use of the same item from the old one
    AlertPhase phase = AlertPhase::None;
};

// Remembers which phases each use has been warned of, so each use warns once
// per phase however many passes see it there, and the phase the last pass saw
// it in. A use that no pass reports any more (checked out, switched, list
// reloaded without it) is forgotten, so its next use warns afresh.
class AlertAnnouncer {
public:
    // The warnings due for these observations (every running use of one
    // pass), in their order; None phases give none.
    QList<AlertNotice> observe(const QList<AlertObservation> &running);
    // The phase the last observations gave the use; None for a use they did
    // not report.
    AlertPhase phaseOf(const QByteArray &itemName, const QByteArray &startTime) const;

private:
    using UseKey = std::pair<QByteArray, QByteArray>;  // item, start time
    using PhaseBits = quint8;                          // bit 1 << phase: warned of
    struct UseState {
        PhaseBits warned = 0;
        AlertPhase phase = AlertPhase::None;  // as last observed
    };
    // One entry per running use, made anew each pass: a small value, since
    // a venue of thousands of items passes every second.
    QHash<UseKey, UseState> m_uses;
};
