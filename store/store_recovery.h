#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the start-up finishes of commands that a crash or power cut cut short.
// Each command replaces the settings file in one step, so only two traces can
// be left: a checkout whose record is stored but whose item is still marked
// running, and the temporary file of a rewrite that never reached its rename.

struct RecoveryReport {
    // Running items whose use already had its record; now idle (file order).
    QList<QByteArray> returnedToIdle;
    // Names of the temporary files removed from the settings file's folder.
    QStringList removedTemporaryFiles;
    // A failure to take the store lock or to rewrite the settings file; the
    // items are then left as they were.
    Result result = Result::success();
};

// Under the store lock: removes the temporary files that an interrupted
// atomic rewrite of the settings file left beside it (isRewriteTemporaryName:
// only files bearing the rewrite's own mark; no other file is touched), then
// returns to idle, in one rewrite, every item whose status is "使用中" and
// whose use (name and start-time text) has a record in
// historyFilesOfUses(historyPath, their start times): every month file that
// can hold one, each read once for all the items.
RecoveryReport recoverStore(const QByteArray &settingsPath, const QByteArray &historyPath);

// One message telling the operator which items were returned to idle, or why
// they could not be; empty when there is nothing to tell.
QString recoveryMessage(const RecoveryReport &report);
