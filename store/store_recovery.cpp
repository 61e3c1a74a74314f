/*
 * Carries out the start-up recovery of the settings file. Under the store lock it deletes leftover
 * rewrite temporaries, reads the settled settings, finds the running items whose use already has a
 * history record, and returns them all to idle in one rewrite. The report collects what was
 * removed and returned, and recoveryMessage turns it into the text shown to the operator.
 */
#include "store/store_recovery.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stable_read.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "history/recorded_uses.h"
#include "store/item_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace {

QStringList removeRewriteTemporaries(const QByteArray &settingsPath)
{
    const QFileInfo settings(platformPath(settingsPath));
    QDir folder = settings.absoluteDir();
    QStringList removed;
    // The glob only narrows the listing; isRewriteTemporaryName decides. Hidden and System are
    // included so such leftovers are still listed where the platform marks them that way.
    const QStringList names = folder.entryList({settings.fileName() + QStringLiteral(".*.tmp")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // A file that cannot be removed stays on disk and is left out of the returned list, so the
        // report names only what is actually gone.
        if (isRewriteTemporaryName(name, settings.fileName()) && folder.remove(name))
            removed.append(name);
    }
    return removed;
}

// Returns the names of items with status "使用中" whose name and start-time pair has a history
// record, in file order and without duplicates; empty when nothing runs or no record is found.
QList<QByteArray> runningItemsWithRecord(const QByteArray &settingsContent,
                                         const QByteArray &historyPath)
{
    const SettingsSnapshot settings = settingsSnapshotFromContent(settingsContent);
    QList<std::pair<QByteArray, QByteArray>> running;
    QList<QByteArray> startTimes;
    for (const QByteArray &name : settings.itemNames) {
        if (settings.values.value(name, storedtext::kStatusKey) == storedtext::kInUse) {
            running.append({name, settings.values.value(name, storedtext::kStartTimeKey)});
            // startTimes keeps the same order as running, so one history read covers every month
            // any running item could need.
            startTimes.append(running.last().second);
        }
    }
    if (running.isEmpty())
        return {};
    // Every file that can hold a record of any of them, each read once.
    const RecordedUses recorded = RecordedUses::read(historyFilesOfUses(historyPath, startTimes));
    if (recorded.isEmpty())
        return {};
    // found[i] answers for running[i].
    const QList<bool> found = recorded.recorded(running);
    // A name listed twice is returned to idle once.
    QList<QByteArray> recordedRunning;
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < running.size(); ++i) {
        if (found[i] && !seen.contains(running[i].first)) {
            seen.insert(running[i].first);
            recordedRunning.append(running[i].first);
        }
    }
    return recordedRunning;
}

} // namespace

RecoveryReport recoverStore(const QByteArray &settingsPath, const QByteArray &historyPath)
{
    RecoveryReport report;
    const StoreLock lock(settingsPath);
    if (!lock.held()) {
        report.result = lock.status();
        return report;
    }
    // Under the lock no rewrite of ours is under way, so every such file is
    // a leftover.
    report.removedTemporaryFiles = removeRewriteTemporaries(settingsPath);

    QByteArray content;
    // A read failure is kept in the report and nothing is rewritten.
    if (report.result = readSettledFile(settingsPath, content); !report.result)
        return report;
    const QList<QByteArray> items = runningItemsWithRecord(content, historyPath);
    if (items.isEmpty())
        return report;
    QList<IniWrite> writes;
    for (const QByteArray &name : items)
        writes.append(returnToIdleWrites(name));
    // Every item's idle writes go into one rewrite, so either all the items are returned to idle
    // or none are.
    report.result = writeIniValuesOver(settingsPath, std::move(content), writes);
    // returnedToIdle is filled only after the rewrite succeeds, so a failed rewrite reports no
    // items as changed.
    if (report.result)
        report.returnedToIdle = items;
    return report;
}

QString recoveryMessage(const RecoveryReport &report)
{
    // A failure is told even when items were found, because the items were left as they were.
    if (!report.result)
        return QStringLiteral("检查上次未完成的结账时出错，项目保持原样：\n") + report.result.message();
    if (report.returnedToIdle.isEmpty())
        return {};
    QStringList names;
    for (const QByteArray &name : report.returnedToIdle)
        names.append(QStringLiteral("“") + gbkToUnicode(name) + QStringLiteral("”"));
    return QStringLiteral("上次结账时程序意外中断：以下项目的结账记录已经保存，但项目仍显示为使用中，"
                          "现已恢复为空闲（没有重复记录）：\n")
            + names.join(QStringLiteral("、"));
}
