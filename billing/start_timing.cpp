#include "billing/start_timing.h"

#include "foundation/ini.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"

#include <QString>

Result recordStartTiming(const QByteArray &settingsPath, const QByteArray &itemName,
                         const QByteArray &startTime)
{
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return lock.status();
    // Both keys in one rewrite: a running item without its start time would
    // be billed from the year 100.
    return writeIniValues(settingsPath, {{itemName, storedtext::kStatusKey, storedtext::kInUse},
                                         {itemName, storedtext::kStartTimeKey, startTime}});
}
