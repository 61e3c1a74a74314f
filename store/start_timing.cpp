#include "store/start_timing.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/stable_read.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "history/recorded_uses.h"

#include <QString>

#include <utility>

Result startInRecordedSecondRefused(const QByteArray &name)
{
    return Result::failure(QStringLiteral("项目“%1”刚在同一秒结过账，请过一秒再开始计时。")
                                   .arg(gbkToUnicode(name)));
}

Result recordStartTiming(const QByteArray &settingsPath, const SeenItem &seen,
                         const QByteArray &startTime, const QByteArray &historyPath)
{
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return lock.status();
    QByteArray content;
    if (Result read = readSettledFile(settingsPath, content); !read)
        return read;
    // Started by another desk since the list showed it idle: writing our
    // start would replace the start time that desk's bill counts from.
    if (const QString change = changeSinceSeen(IniSnapshot::fromContent(content), seen,
                                               /*mustBeStopped=*/true);
        !change.isEmpty())
        return refusedAsChanged(change);
    if (!historyPath.isEmpty()
        && RecordedUses::read(historyFilesOfUse(historyPath, startTime)).find(seen.name, startTime))
        return startInRecordedSecondRefused(seen.name);
    // Both keys in one rewrite: a running item without its start time would
    // be billed from the year 100.
    return writeIniValuesOver(settingsPath, std::move(content),
                              {{seen.name, storedtext::kStatusKey, storedtext::kInUse},
                               {seen.name, storedtext::kStartTimeKey, startTime}});
}
