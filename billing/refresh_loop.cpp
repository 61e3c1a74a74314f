#include "billing/refresh_loop.h"

#include "foundation/datetime.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <algorithm>

namespace {

// How often a stop serves the GUI thread's events while it waits for the
// loop; only ever while the window is closing.
constexpr int kStopCheckMs = 20;
// A pass starts this long after the whole second, so that the clock it reads
// has surely turned to the new second.
constexpr qint64 kAfterSecondMs = 5;

} // namespace

RefreshLoop::RefreshLoop(Store &store, QObject *context, TakeRows take, ApplyResult apply)
    : m_store(store), m_context(context), m_take(std::move(take)), m_apply(std::move(apply))
{
}

RefreshLoop::~RefreshLoop()
{
    stopAndWait();
}

void RefreshLoop::stopAndWait()
{
    {
        // Under the pause's lock, so the wake cannot fall between the loop's
        // look at the flag and its wait.
        QMutexLocker lock(&m_pauseMutex);
        requestInterruption();
        m_wake.wakeAll();
    }
    // Waiting without serving events would deadlock against a pass that is
    // waiting for this thread to hand it the rows. User input stays queued:
    // nothing the operator does may start while the window is going away.
    while (!wait(QDeadlineTimer(kStopCheckMs)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void RefreshLoop::run()
{
    while (!isInterruptionRequested() && runPass())
        pauseUntilNextSecond();
}

bool RefreshLoop::runPass()
{
    RefreshRows rows;
    const bool taken = QMetaObject::invokeMethod(
        m_context, [&] { rows = m_take(); }, Qt::BlockingQueuedConnection);
    if (!taken || isInterruptionRequested())
        return taken;
    // A file that cannot be read or keeps changing leaves the last good
    // values in use; the next pass reads it again.
    (void)m_settings.apply(m_store.lookAtItems(m_settings.content()));
    // The store lost before this loop's first read (a server gone away just
    // after the window read its list): the bytes the rows were read from are
    // the last good values, so the running rows tick on all the same.
    if (!m_settings.hasRead() && !rows.settingsContent.isEmpty()) {
        StableRead shown;
        shown.outcome = StableRead::Outcome::Read;
        shown.content = rows.settingsContent;
        (void)m_settings.apply(std::move(shown));
    }
    m_settings.shareBytesWith(rows.settingsContent);
    // Without one whole read yet, every fee would be that of no tariff.
    if (!m_settings.hasRead())
        return true;
    const RefreshPassResult result =
        computeRefreshPass(rows.rows, m_settings, currentZonedDateTime(), m_memo, rows.alerts);
    if (changesNothingShown(rows.generation, result))
        return true;
    // Queued, not blocking: the GUI thread writes the texts when it gets to
    // them, and texts still queued when the context goes away are dropped
    // with it.
    QMetaObject::invokeMethod(
        m_context, [apply = m_apply, generation = rows.generation, result] { apply(generation, result); },
        Qt::QueuedConnection);
    return true;
}

bool RefreshLoop::changesNothingShown(std::uint64_t generation, const RefreshPassResult &result)
{
    // A row that does not run has nothing to write; a list where none runs
    // shows the same counts pass after pass, so the GUI thread need not be
    // woken for them once it has them.
    const bool anyRunning = std::any_of(result.rows.cbegin(), result.rows.cend(),
                                        [](const RefreshRowTexts &row) { return row.running; });
    if (anyRunning) {
        m_lastIdlePass.reset();
        return false;
    }
    const IdlePass pass{generation, result.itemCount, result.idleCount, result.inUseCount};
    if (m_lastIdlePass == pass)
        return true;
    m_lastIdlePass = pass;
    return false;
}

void RefreshLoop::pauseUntilNextSecond()
{
    // Aligned to the clock rather than a fixed pause after the pass, so the
    // passes never drift across a second: the seconds shown advance by one.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 wakeAtMs = (nowMs / kPeriodMs + 1) * kPeriodMs + kAfterSecondMs;
    QMutexLocker lock(&m_pauseMutex);
    for (;;) {
        const qint64 remainingMs = wakeAtMs - QDateTime::currentMSecsSinceEpoch();
        // A clock set back would otherwise hold the passes for as long.
        if (isInterruptionRequested() || remainingMs <= 0 || remainingMs > kPeriodMs + kAfterSecondMs)
            return;
        m_wake.wait(&m_pauseMutex, QDeadlineTimer(remainingMs, Qt::PreciseTimer));
    }
}
