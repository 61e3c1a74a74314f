/*
 * Marks an item as running while holding the store lock. It refuses when the history already holds
 * a use of the same item with the same start text; otherwise it writes the status and start time
 * in one rewrite.
 */
#include "billing/start_timing.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "history/recorded_uses.h"

#include <QString>

Result recordStartTiming(const QByteArray &settingsPath, const QByteArray &itemName,
                         const QByteArray &startTime, const QByteArray &historyPath)
{
    const StoreLock lock(settingsPath);
    // The lock's own failure is returned unchanged, before anything is read or written.
    if (!lock.held())
        return lock.status();
    // An empty history path skips the same-second check.
    if (!historyPath.isEmpty()
        && RecordedUses::read(historyFilesOfUse(historyPath)).find(itemName, startTime))
        return Result::failure(QStringLiteral("项目“%1”刚在同一秒结过账，请过一秒再开始计时。")
                                       .arg(gbkToUnicode(itemName)));
    // Both keys in one rewrite: a running item without its start time would
    // be billed from the year 100.
    return writeIniValues(settingsPath, {{itemName, storedtext::kStatusKey, storedtext::kInUse},
                                         {itemName, storedtext::kStartTimeKey, startTime}});
}
