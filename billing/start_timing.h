#pragma once

#include "foundation/result.h"

#include <QByteArray>

// Records in the settings file that an item is in use since startTime (the
// text of startTimeText): "状态" = "使用中", then "开始时间" = startTime, in one
// atomic rewrite under the store lock, so the file never holds a running item
// without its start. A failure leaves the file as it was and names the file
// and the reason.
Result recordStartTiming(const QByteArray &settingsPath, const QByteArray &itemName,
                         const QByteArray &startTime);
