#pragma once

#include "foundation/ini.h"
#include "foundation/result.h"
#include "history/history_file.h"
#include "history/recorded_uses.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The item-store commands behind the windows. Each is all or nothing: it
// holds the store lock (StoreLock) from its read to its write, reads the
// settings file whole (readSettledFile), checks that the items it changes are
// still as the operator saw them, applies all of its key changes in memory by
// writeIniValue's rules and replaces the settings file once, atomically. A
// failure leaves the file as it was and says why, naming the item and the
// file; an item changed meanwhile (by another copy of the program on the same
// folder, another desk) is told in Chinese by what changed.

// What the operator saw of an item when choosing a command: its name and the
// status and start-time texts that the list or the command's window read.
struct SeenItem {
    QByteArray name;
    QByteArray status;
    QByteArray startTime;
};

// The item's status and start time as the settings hold them.
SeenItem seenItemIn(const IniSnapshot &settings, const QByteArray &name);

// What became of the item since the operator saw it, as the settings now
// hold it, in Chinese ("项目“A01”已被其他电脑结账。"): empty when it is still
// as seen and, with mustBeStopped, not running.
QString changeSinceSeen(const IniSnapshot &settings, const SeenItem &seen, bool mustBeStopped);
// The refusal of a command whose item changed: the change, then that nothing
// was changed.
Result refusedAsChanged(const QString &change);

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
// of addItem. Refuses tariff texts checkTariffTexts refuses, an item that is
// no longer as seen and an item that is running; nothing is written then.
Result modifyItem(const QByteArray &settingsPath, const SeenItem &seen, const TariffTexts &tariff);

// Removes the item's section (cutSection) in one rewrite under the lock;
// refuses, as modifyItem does, an item no longer as seen or running.
Result removeItem(const QByteArray &settingsPath, const SeenItem &seen);

// The writes that end a use: status idle, then start time "无".
QList<IniWrite> returnToIdleWrites(const QByteArray &name);

// returnToIdleWrites in one rewrite under the lock, for the item still as
// seen: how a use whose start time cannot be read ends without a bill.
Result returnItemToIdle(const QByteArray &settingsPath, const SeenItem &seen);

// The names of the items whose status is exactly "空闲中", in file order.
QList<QByteArray> listIdleItems(const QByteArray &settingsPath);
// The same on settings content already read (Store::readItems).
QList<QByteArray> idleItemsIn(const QByteArray &settingsContent);

// Moves a running use from source to target: the target takes the source's
// four tariff values, status and start time; the source takes the target's
// former tariff and goes back to idle. The writes are the target's six keys,
// the source's four tariff keys, then the source's return to idle. Refuses
// when the source is no longer as seen or the target is no longer idle. With
// a history path, also when the target already has a record of a use that
// started in the same second, in historyFilesOfUse of that start (the moved
// use would pass for checked out).
Result switchItem(const QByteArray &settingsPath, const SeenItem &source, const QByteArray &target,
                  const QByteArray &historyPath = {});

// How far a checkout got.
enum class CheckoutStep {
    Done,                  // the record is stored and the item is idle
    RecordNotStored,       // nothing changed: the item is still running
    RecordStoredItemBusy,  // the record is stored but the item is still marked running
    AlreadyRecorded,       // the use had its record already: none added, the item is idle
    ChangedElsewhere,      // nothing changed: the item no longer runs the use that was billed
};
struct CheckoutOutcome {
    CheckoutStep step = CheckoutStep::Done;
    QString message;  // for the operator; empty when Done
};

// Ends the use of the item that the bill was made for: seen.startTime is the
// record's start time. Under the lock, the item must still be as seen;
// otherwise nothing changes (ChangedElsewhere). Appends the record to the
// history file first and only when it is stored puts the item back to idle,
// so that no checkout is ever lost and no running item turns idle without its
// record. Idempotent: when the use (item name and start time) already has a
// record in historyFilesOfUse(historyPath, start time) (any month file from
// the use's start on, and the file this copy writes to), nothing is appended, the item is only put back
// to idle and the message tells what was recorded then.
CheckoutOutcome checkOutItem(const QByteArray &settingsPath, const QByteArray &historyPath,
                             const SeenItem &seen, const HistoryRecord &record);

// ---- The checks and words every store's commands share -------------------------
// A store that keeps the items elsewhere (a database) renders the locked
// items as settings content and checks it with these, so that both stores
// refuse the same things in the same words.

// "项目“A01”", the item as messages name it.
QString itemLabel(const QByteArray &name);
// A command that could not save: nothing changed, and why.
Result itemNotSaved(const QString &item, const Result &failure);
// checkNewItem on settings content.
Result checkNewItemIn(const QByteArray &content, const QString &name, const TariffTexts &tariff);
// Why the target of a switch can no longer take the use; empty when it is idle.
QString switchTargetChange(const IniSnapshot &settings, const QByteArray &target);
// The refusal of a switch onto an item that has a record of a use started
// in the same second.
Result switchOntoRecordedUseRefused(const QByteArray &target, const QByteArray &startTime);
// "项目“A”切换到项目“B”".
QString switchLabel(const QByteArray &source, const QByteArray &target);
// The first line of a checkout that did not happen: the item is still running.
QString checkoutNotDoneOpening(const QByteArray &itemName);
// What a checkout of a use that had its record says about that record; the
// outcome AlreadyRecorded then adds alreadyRecordedAndIdle().
QString alreadyRecordedSaying(const QByteArray &itemName, const QByteArray &startTime,
                              const RecordOfUse &earlier);
QString alreadyRecordedAndIdle();
