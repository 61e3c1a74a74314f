#pragma once

#include "foundation/result.h"
#include "store/item_commands.h"

#include <QByteArray>

// Records in the settings file that an item is in use since startTime (the
// text of startTimeText): "状态" = "使用中", then "开始时间" = startTime, in one
// atomic rewrite under the store lock, so the file never holds a running item
// without its start. A failure leaves the file as it was and names the file
// and the reason. Refused, with nothing written, when the item is no longer
// as the operator saw it or is running already: its running use would lose
// its start time.
//
// A use is known by item and start-time text, so a use started in the same
// second as the item's last recorded one would pass for checked out at its
// own checkout. With a history path, such a start is refused (the operator
// starts again a second later); the record is looked for where checkOutItem
// looks for it.
Result recordStartTiming(const QByteArray &settingsPath, const SeenItem &seen,
                         const QByteArray &startTime, const QByteArray &historyPath = {});

// The refusal of a start in the same second as the item's last recorded use.
Result startInRecordedSecondRefused(const QByteArray &name);
