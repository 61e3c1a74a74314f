#pragma once

#include "foundation/ini.h"
#include "foundation/result.h"
#include "history/history_file.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The item-store commands behind the windows. Each is all or nothing: it
// holds the store lock (StoreLock) from its read to its write, applies all of
// its key changes in memory by writeIniValue's rules and replaces the settings
// file once, atomically. A failure leaves the file as it was and says why,
// naming the item and the file.

// The four tariff texts of an item as the operator typed them (GBK), in the
// order they are stored.
struct TariffTexts {
    QByteArray initialPeriod;
    QByteArray initialFee;
    QByteArray minimumUnit;
    QByteArray overtimePrice;
};

// Refuses a name that the settings file cannot hold faithfully: empty, with
// leading or trailing blanks, containing "[", "]", "|", "@", "=", a line break
// or a character GBK cannot encode. The message names the character.
Result checkItemName(const QString &name);

// The range of every tariff value the editor accepts.
inline constexpr int kTariffMinimum = 0;
inline constexpr int kTariffMaximum = 99999;

// Refuses a tariff text that is not plain decimal digits of a value within
// kTariffMinimum..kTariffMaximum. The message names the key of the value and
// the range.
Result checkTariffTexts(const TariffTexts &tariff);

// Refuses what addItem refuses, without writing: a name checkItemName
// refuses, a name that already exists (matched as section look-ups match,
// without regard to ASCII case) and tariff texts checkTariffTexts refuses.
Result checkNewItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff);

// Creates the item with the tariff, idle, after checkNewItem (under the lock);
// nothing is written when that refuses. The writes are the four tariff keys,
// then status idle, then start time "无".
Result addItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff);

// Rewrites the tariff of an existing item and leaves it idle, with the writes
// of addItem. Refuses tariff texts checkTariffTexts refuses; nothing is
// written then.
Result modifyItem(const QByteArray &settingsPath, const QByteArray &name, const TariffTexts &tariff);

// Removes the item's section (removeSection) under the lock.
Result removeItem(const QByteArray &settingsPath, const QByteArray &name);

// The writes that end a use: status idle, then start time "无".
QList<IniWrite> returnToIdleWrites(const QByteArray &name);

// returnToIdleWrites in one rewrite under the lock; also how a use whose
// start time cannot be read ends without a bill.
Result returnItemToIdle(const QByteArray &settingsPath, const QByteArray &name);

// The names of the items whose status is exactly "空闲中", in file order.
QList<QByteArray> listIdleItems(const QByteArray &settingsPath);

// Moves a running use from source to target: the target takes the source's
// four tariff values, status and start time; the source takes the target's
// former tariff and goes back to idle. The writes are the target's six keys,
// the source's four tariff keys, then the source's return to idle.
Result switchItem(const QByteArray &settingsPath, const QByteArray &source, const QByteArray &target);

// How far a checkout got.
enum class CheckoutStep {
    Done,                  // the record is stored and the item is idle
    RecordNotStored,       // nothing changed: the item is still running
    RecordStoredItemBusy,  // the record is stored but the item is still marked running
    AlreadyRecorded,       // the use had its record already: none added, the item is idle
};
struct CheckoutOutcome {
    CheckoutStep step = CheckoutStep::Done;
    QString message;  // for the operator; empty when Done
};

// Ends the use of the item: appends the record to the history file first and
// only when it is stored puts the item back to idle, so that no checkout is
// ever lost and no running item turns idle without its record. Idempotent:
// when the use (item name and the record's start time) already has a record
// in historyFilesOfUse(historyPath), nothing is appended, the item is only put
// back to idle and the message tells what was recorded then.
CheckoutOutcome checkOutItem(const QByteArray &settingsPath, const QByteArray &historyPath,
                             const QByteArray &itemName, const HistoryRecord &record);
