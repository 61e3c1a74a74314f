#pragma once

#include "billing/refresh_pass.h"
#include "foundation/settings_reader.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <functional>
#include <optional>

// The live refresh: once a second, just after each whole second of the clock,
// for as long as it runs, it takes the rows of the item list, computes
// durations, fees and counts on a thread of its own and hands the results
// back; a pass over a list where no row runs hands nothing back when it would
// change nothing shown. Each pass looks at the store's items
// (Store::lookAtItems: stably, so a settings file that another program is
// rewriting in place is never seen half-written) and compares their bytes
// with the last ones; tariffs and start times are read
// again only for rows or files that changed. When the file cannot be read,
// the last good values are used (before the loop's first good read, the
// content the rows were read from; without either no pass is shown). Taking and applying happen on the thread of `context` (the GUI
// thread), so the list is only ever touched there; the loop's thread waits
// while `context`'s thread is busy, and never the other way round.
class Store;

class RefreshLoop : public QThread {
    Q_OBJECT
public:
    using TakeRows = std::function<RefreshRows()>;
    using ApplyResult = std::function<void(std::uint64_t generation, const RefreshPassResult &)>;

    // `take` and `apply` run on context's thread. The loop must be stopped
    // before context or the store is destroyed (context usually owns the
    // loop).
    RefreshLoop(Store &store, QObject *context, TakeRows take, ApplyResult apply);
    // Stops the loop first (see stopAndWait).
    ~RefreshLoop() override;

    // Asks the loop to stop and serves the calling thread's events (not user
    // input) until it has, so a pass waiting for that thread can finish.
    // Returns at once when the loop is not running. Call from context's thread.
    void stopAndWait();

    // The period of the passes, in milliseconds.
    static constexpr int kPeriodMs = 1000;

protected:
    void run() override;

private:
    bool runPass();
    // True when the pass's result would change nothing on screen: no row
    // runs, and the last result handed over was of the same rows and counts.
    bool changesNothingShown(std::uint64_t generation, const RefreshPassResult &result);
    void pauseUntilNextSecond();

    Store &m_store;
    QObject *m_context;
    TakeRows m_take;
    ApplyResult m_apply;
    // Used on the loop's thread only.
    SettingsReader m_settings;
    RefreshMemo m_memo;
    // The last result handed over while no row ran.
    struct IdlePass {
        std::uint64_t generation = 0;
        QByteArray itemCount;
        QByteArray idleCount;
        QByteArray inUseCount;
        bool operator==(const IdlePass &) const = default;
    };
    std::optional<IdlePass> m_lastIdlePass;
    // Guards the pause, so that a stop always wakes it.
    QMutex m_pauseMutex;
    QWaitCondition m_wake;
};
