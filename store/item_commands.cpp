/*
 * Carries out the item-store commands on the shared settings file: adding, modifying, removing,
 * returning to idle, switching and checking out items. Each writing command takes the StoreLock
 * and reads the file once into a SettingsNow. It then compares the item with the SeenItem the
 * operator chose, through changeSinceSeen, and only after that hands its list of IniWrite changes
 * to writeItemChanges for a single rewrite of the bytes it read. The name checks, tariff checks
 * and message builders are public so that another store can refuse the same things in the same
 * words. Checkout looks the use up in the history through RecordedUses and appends the record
 * before the item goes idle.
 */
#include "store/item_commands.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stable_read.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "foundation/texts.h"
#include "history/recorded_uses.h"

#include <array>
#include <utility>

namespace {

// The six keys of an item's section in the order a switch reads and writes
// them; the first four are the tariff.
const std::array<QByteArray, 6> kSwitchedKeys{
    QByteArray(storedtext::kInitialPeriodKey), QByteArray(storedtext::kInitialFeeKey),
    QByteArray(storedtext::kMinimumUnitKey),   QByteArray(storedtext::kOvertimePriceKey),
    QByteArray(storedtext::kStatusKey),        QByteArray(storedtext::kStartTimeKey)};
// The tariff keys are indices 0 to 3 of kSwitchedKeys. Loops that touch only the tariff stop at
// this count, while a switch gives the target all six.
constexpr int kTariffKeyCount = 4;

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

} // namespace

// Names are stored as GBK bytes and converted back for messages, so a stored name A01 is labelled
// 项目“A01”.
QString itemLabel(const QByteArray &name)
{
    return QStringLiteral("项目") + quoted(gbkToUnicode(name));
}

namespace {

// Line breaks and control characters would be invisible or would break the message, so they are
// named rather than quoted. For example, c = 0x1b is formatted by arg(27, 4, 16, '0') as "001b",
// and toUpper on the whole text makes it "U+001B".
QString describeCharacter(char32_t c)
{
    if (c == U'\n' || c == U'\r' || c == U'\x2028' || c == U'\x2029')
        return QStringLiteral("换行符");
    if (QChar::category(c) == QChar::Other_Control)
        return QStringLiteral("控制字符 U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return quoted(QString::fromUcs4(&c, 1));
}

// Characters that end or split a section header, a key line, a history field
// or a list of file patterns.
bool isReservedCharacter(char32_t c)
{
    switch (c) {
    case U'[': case U']': case U'|': case U'@': case U'=':
    case U'\n': case U'\r': case U'\x2028': case U'\x2029':
        return true;
    default:
        // Any other control character counts as reserved too, so a tab or a NUL inside a name is
        // refused here.
        return QChar::category(c) == QChar::Other_Control;
    }
}

// Plain decimal digits of a value within the tariff range; the length check
// keeps the accumulation far from any overflow.
bool isTariffValueText(const QByteArray &text)
{
    // Nine digits reach at most 999,999,999, far inside qint64, and the range check then rejects
    // anything above kTariffMaximum: "100000" parses to 100000 and fails. Leading zeros pass, so
    // "007" is read as 7. A sign, a blank or a decimal point fails at the digit test.
    if (text.isEmpty() || text.size() > 9)
        return false;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= kTariffMinimum && value <= kTariffMaximum;
}

// Names are compared without regard to case, so an existing A01 makes a01 count as taken.
bool sectionExistsIn(const QByteArray &content, const QByteArray &name)
{
    const QList<QByteArray> names = sectionNamesIn(content);
    for (const QByteArray &existing : names) {
        if (compareText(existing, name, /*caseSensitive=*/false) == 0)
            return true;
    }
    return false;
}

} // namespace

// Puts the item label and the statement that the item is unchanged before the underlying message.
// Callers therefore only pass on the lock, read or write failure as it came.
Result itemNotSaved(const QString &item, const Result &failure)
{
    return Result::failure(item + QStringLiteral("的设置未能保存，项目保持原样：") + failure.message());
}

namespace {

// The settings file as a command finds it under the store lock: read whole,
// once, so that its check and its writes see the same bytes.
struct SettingsNow {
    // Success unless the settled read failed; values is filled only when it succeeded.
    Result result = Result::success();
    QByteArray content;
    // Parsed from the very content above, so the as-seen checks and the later writes work on
    // identical bytes.
    IniSnapshot values;
};

SettingsNow readSettingsNow(const QByteArray &settingsPath)
{
    SettingsNow now;
    now.result = readSettledFile(settingsPath, now.content);
    if (now.result)
        now.values = IniSnapshot::fromContent(now.content);
    return now;
}

// The command's changes of the content read under the lock, in one rewrite;
// a failure names the item and the reason.
Result writeItemChanges(const QByteArray &settingsPath, const QString &label, QByteArray content,
                        const QList<IniWrite> &writes)
{
    // The content read under the lock is moved in, so the writes land on exactly the bytes that
    // were checked. A success is returned unchanged, and a failure is rewrapped so that it names
    // the item.
    const Result written = writeIniValuesOver(settingsPath, std::move(content), writes);
    return written ? written : itemNotSaved(label, written);
}

} // namespace

// Checks run in order: empty, whitespace at either end, then each code point for reserved
// characters before GBK encodability. The first offending character therefore decides the message.
Result checkItemName(const QString &name)
{
    if (name.isEmpty())
        return Result::failure(QStringLiteral("请填写项目名称。"));
    // QChar::isSpace covers more than the plain blank, so a leading tab or a trailing full-width
    // space is refused here, before the per-character checks.
    if (name.front().isSpace() || name.back().isSpace())
        return Result::failure(QStringLiteral("项目名称的开头和结尾不能有空格。"));
    // Iterating code points keeps a character outside the Basic Multilingual Plane whole, so
    // describeCharacter quotes it intact.
    for (const char32_t c : name.toUcs4()) {
        if (isReservedCharacter(c))
            return Result::failure(QStringLiteral("项目名称不能含有") + describeCharacter(c)
                                   + QStringLiteral("。"));
        // Each character is encoded alone so that the message can name the one GBK lacks. By the
        // end of the loop the whole name is known to convert to GBK.
        if (!isGbkEncodable(QString::fromUcs4(&c, 1)))
            return Result::failure(QStringLiteral("项目名称中的字符") + describeCharacter(c)
                                   + QStringLiteral("无法保存到设置文件（GBK 编码中没有这个字符）。"));
    }
    // The settings file's reader takes every byte from 0x80 up as the first
    // of two, so a name ending in a one-byte character such as "€" (0x80)
    // would swallow its header's "]" and never be found again. Refused here,
    // every store refuses it before anything is written.
    QByteArray probe;
    // The probe writes only into an empty local buffer, never into the file. A false return is
    // reported as a name ending the settings file cannot read back.
    if (!applyIniWrites(probe, {{unicodeToGbk(name), storedtext::kStatusKey, storedtext::kIdle}}))
        return Result::failure(QStringLiteral("项目名称不能以") + describeCharacter(name.toUcs4().back())
                               + QStringLiteral("结尾：设置文件无法读回这个名称。"));
    return Result::success();
}


// Pairs each key with its text in stored order, so the first failing value is named by its own
// key. For example, an initial fee typed as "12a" yields that key, 0, 99999 and “12a” in the
// message.
Result checkTariffTexts(const TariffTexts &tariff)
{
    const std::array<std::pair<const char *, const QByteArray *>, kTariffKeyCount> fields{{
        {storedtext::kInitialPeriodKey, &tariff.initialPeriod},
        {storedtext::kInitialFeeKey, &tariff.initialFee},
        {storedtext::kMinimumUnitKey, &tariff.minimumUnit},
        {storedtext::kOvertimePriceKey, &tariff.overtimePrice},
    }};
    for (const auto &[key, text] : fields) {
        if (!isTariffValueText(*text))
            return Result::failure(QStringLiteral("“%1”须为 %2 到 %3 之间的整数，不能是%4。")
                                           .arg(gbkToUnicode(key))
                                           .arg(kTariffMinimum)
                                           .arg(kTariffMaximum)
                                           .arg(quoted(gbkToUnicode(*text))));
    }
    return Result::success();
}

namespace {

QString startedAt(const QByteArray &startTime)
{
    return QStringLiteral("（开始于 ") + gbkToUnicode(startTime) + QStringLiteral("）");
}

} // namespace

// changeSinceSeen checks hasSection before it relies on these values.
SeenItem seenItemIn(const IniSnapshot &settings, const QByteArray &name)
{
    return {name, settings.value(name, storedtext::kStatusKey),
            settings.value(name, storedtext::kStartTimeKey)};
}

// Cases are tried in order: section gone; unchanged (empty unless mustBeStopped and running); seen
// running and running again with another start, meaning it was checked out and restarted; seen
// running and now idle; newly running; and any other status. For example, an item seen in use from
// 10:00 and now in use from 10:05 reports a checkout and a restart.
QString changeSinceSeen(const IniSnapshot &settings, const SeenItem &seen, bool mustBeStopped)
{
    const QString item = itemLabel(seen.name);
    if (!settings.hasSection(seen.name))
        return item + QStringLiteral("已被其他电脑删除。");
    const auto [name, status, startTime] = seenItemIn(settings, seen.name);
    const bool running = status == storedtext::kInUse;
    const bool sawRunning = seen.status == storedtext::kInUse;
    // Status and start time must both match byte for byte; a change in either one falls through to
    // the cases below.
    if (status == seen.status && startTime == seen.startTime) {
        if (mustBeStopped && running)
            return item + QStringLiteral("正在计时") + startedAt(startTime) + QStringLiteral("。");
        return {};
    }
    if (sawRunning && running)
        return item + QStringLiteral("已被其他电脑结账，并已重新开始计时") + startedAt(startTime)
                + QStringLiteral("。");
    if (sawRunning && status == storedtext::kIdle)
        return item + QStringLiteral("已被其他电脑结账或切换到其他项目。");
    if (running)
        return item + QStringLiteral("已被其他电脑开始计时") + startedAt(startTime) + QStringLiteral("。");
    // Remaining cases land here, such as an item seen idle whose start time alone changed, and
    // report the stored status text as it is.
    return item + QStringLiteral("的状态已被其他电脑改为") + quoted(gbkToUnicode(status))
            + QStringLiteral("。");
}

Result refusedAsChanged(const QString &change)
{
    return Result::failure(change + QStringLiteral("\n这次没有做任何更改，请在刷新后的列表中核对。"));
}

// Values come back in kSwitchedKeys order: indices 0 to 3 are the tariff, 4 the status and 5 the
// start time.
std::array<QByteArray, 6> readSwitchedValues(const IniSnapshot &settings, const QByteArray &name)
{
    std::array<QByteArray, 6> values;
    for (size_t i = 0; i < kSwitchedKeys.size(); ++i)
        values[i] = settings.value(name, kSwitchedKeys[i]);
    return values;
}

namespace {

// Writes the four tariff keys, then the status and start time from returnToIdleWrites. addItem and
// modifyItem both use this, so they write the same keys in the same order.
QList<IniWrite> idleItemWrites(const QByteArray &name, const TariffTexts &tariff)
{
    const std::array<const QByteArray *, kTariffKeyCount> values{
        &tariff.initialPeriod, &tariff.initialFee, &tariff.minimumUnit, &tariff.overtimePrice};
    QList<IniWrite> writes;
    for (int i = 0; i < kTariffKeyCount; ++i)
        writes.append({name, kSwitchedKeys[i], *values[i]});
    writes.append(returnToIdleWrites(name));
    return writes;
}

// Both sides are read from the snapshot before any write is listed, so the target's former tariff
// is still there to give to the source. For example, source A running on tariff T1 and idle target
// B on T2: B receives T1, the in-use status and A's start time, and A receives T2 and goes idle.
QList<IniWrite> switchWrites(const IniSnapshot &settings, const QByteArray &source,
                             const QByteArray &target)
{
    const std::array<QByteArray, 6> sourceValues = readSwitchedValues(settings, source);
    const std::array<QByteArray, 6> targetValues = readSwitchedValues(settings, target);
    QList<IniWrite> writes;
    for (size_t i = 0; i < kSwitchedKeys.size(); ++i)
        writes.append({target, kSwitchedKeys[i], sourceValues[i]});
    for (int i = 0; i < kTariffKeyCount; ++i)
        writes.append({source, kSwitchedKeys[i], targetValues[i]});
    // Listed last, so the source ends idle while keeping the tariff it was just given.
    writes.append(returnToIdleWrites(source));
    return writes;
}

// Gives the earlier record's end time, used duration and total fee, and the history file it was
// found in.
QString recordSummary(const RecordOfUse &record)
{
    const auto field = [&](HistoryRecord::Field f) {
        return gbkToUnicode(record.fields.value(f));
    };
    return QStringLiteral("结束时间 %1，使用时长 %2，总费用 %3（记录在“%4”中）")
            .arg(field(HistoryRecord::EndTime), field(HistoryRecord::UsedDuration),
                 field(HistoryRecord::TotalFee), gbkToUnicode(record.path));
}

} // namespace

// The name is checked first, then the tariff, then existence. Existence is checked on the GBK
// form, which checkItemName has made sure every character has.
Result checkNewItemIn(const QByteArray &content, const QString &name, const TariffTexts &tariff)
{
    if (Result checked = checkItemName(name); !checked)
        return checked;
    if (Result checked = checkTariffTexts(tariff); !checked)
        return checked;
    // Writing over an existing section would silently reset a running item
    // to idle and lose its start time.
    const QByteArray storedName = unicodeToGbk(name);
    if (sectionExistsIn(content, storedName))
        return Result::failure(itemLabel(storedName)
                               + QStringLiteral("已经存在。请换一个名称，或在列表中选择该项目后修改它。"));
    return Result::success();
}

// Reads without the lock; addItem repeats the same check on content read under the lock.
Result checkNewItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff)
{
    return checkNewItemIn(readWholeFile(settingsPath), name, tariff);
}

Result addItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff)
{
    // Built before the lock is taken, so even a lock failure names the item.
    const QString label = itemLabel(unicodeToGbk(name));
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(label, lock.status());
    const SettingsNow now = readSettingsNow(settingsPath);
    if (!now.result)
        return itemNotSaved(label, now.result);
    // Repeated under the lock because another desk may have added the same name since the window
    // checked it.
    if (Result checked = checkNewItemIn(now.content, name, tariff); !checked)
        return checked;
    const QByteArray storedName = unicodeToGbk(name);
    return writeItemChanges(settingsPath, label, now.content, idleItemWrites(storedName, tariff));
}

// The tariff is checked before the lock is taken, so a bad value costs neither a lock nor a read.
Result modifyItem(const QByteArray &settingsPath, const SeenItem &seen, const TariffTexts &tariff)
{
    if (Result checked = checkTariffTexts(tariff); !checked)
        return checked;
    const QString label = itemLabel(seen.name);
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(label, lock.status());
    const SettingsNow now = readSettingsNow(settingsPath);
    if (!now.result)
        return itemNotSaved(label, now.result);
    // Setting a running item idle would end its use without a record.
    if (const QString change = changeSinceSeen(now.values, seen, /*mustBeStopped=*/true); !change.isEmpty())
        return refusedAsChanged(change);
    // Besides the tariff, this sets the status idle and the start time to the none text. The item
    // has just been found not running as seen, so no running use is ended here.
    return writeItemChanges(settingsPath, label, now.content, idleItemWrites(seen.name, tariff));
}

Result removeItem(const QByteArray &settingsPath, const SeenItem &seen)
{
    const StoreLock lock(settingsPath);
    // A lock failure is folded into now.result, so a single path below builds the failure message.
    SettingsNow now = lock.held() ? readSettingsNow(settingsPath) : SettingsNow{lock.status(), {}, {}};
    if (now.result) {
        if (const QString change = changeSinceSeen(now.values, seen, /*mustBeStopped=*/true);
            !change.isEmpty())
            return refusedAsChanged(change);
        // When cutSection finds nothing to cut, nothing is written and the result stays a success.
        if (cutSection(now.content, seen.name))
            now.result = writeWholeFile(settingsPath, {now.content});
    }
    if (now.result)
        return now.result;
    // A refusal as changed has already returned, so only lock, read or write failures are worded
    // here as a removal that did not happen.
    return Result::failure(itemLabel(seen.name) + QStringLiteral("未能删除：") + now.result.message());
}

QList<IniWrite> returnToIdleWrites(const QByteArray &name)
{
    return {{name, storedtext::kStatusKey, storedtext::kIdle},
            {name, storedtext::kStartTimeKey, storedtext::kNone}};
}

// mustBeStopped is false because the item is expected to be running; only a change since it was
// seen refuses.
Result returnItemToIdle(const QByteArray &settingsPath, const SeenItem &seen)
{
    const QString label = itemLabel(seen.name);
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(label, lock.status());
    const SettingsNow now = readSettingsNow(settingsPath);
    if (!now.result)
        return itemNotSaved(label, now.result);
    if (const QString change = changeSinceSeen(now.values, seen, /*mustBeStopped=*/false); !change.isEmpty())
        return refusedAsChanged(change);
    return writeItemChanges(settingsPath, label, now.content, returnToIdleWrites(seen.name));
}

// Reads without the store lock, so the list can be stale by the time a command runs; switchItem
// rechecks the target under the lock.
QList<QByteArray> listIdleItems(const QByteArray &settingsPath)
{
    return idleItemsIn(readWholeFile(settingsPath));
}

// The status must equal the idle text byte for byte; item order follows the snapshot's itemNames.
QList<QByteArray> idleItemsIn(const QByteArray &settingsContent)
{
    const SettingsSnapshot settings = settingsSnapshotFromContent(settingsContent);
    QList<QByteArray> idle;
    for (const QByteArray &name : settings.itemNames) {
        if (settings.values.value(name, storedtext::kStatusKey) == storedtext::kIdle)
            idle.append(name);
    }
    return idle;
}

QString switchTargetChange(const IniSnapshot &settings, const QByteArray &target)
{
    // Moving the use onto a running item would end that item's use without
    // a record.
    if (!settings.hasSection(target))
        return itemLabel(target) + QStringLiteral("已被其他电脑删除。");
    // Any status other than idle refuses, including unknown texts, whose bytes are quoted in the
    // message.
    if (const QByteArray status = settings.value(target, storedtext::kStatusKey); status != storedtext::kIdle)
        return itemLabel(target) + QStringLiteral("已不再空闲（状态为") + quoted(gbkToUnicode(status))
                + QStringLiteral("）。");
    return {};
}

Result switchOntoRecordedUseRefused(const QByteArray &target, const QByteArray &startTime)
{
    return Result::failure(itemLabel(target) + QStringLiteral("有一次同样") + startedAt(startTime)
                           + QStringLiteral("的使用已经结账，切换过去将无法区分两次使用。请换一个项目。"));
}

QString switchLabel(const QByteArray &source, const QByteArray &target)
{
    return itemLabel(source) + QStringLiteral("切换到") + itemLabel(target);
}

// Checks run in this order: the source is still as seen, the target is still idle, then the
// history. Any refusal returns before anything is written.
Result switchItem(const QByteArray &settingsPath, const SeenItem &source, const QByteArray &target,
                  const QByteArray &historyPath)
{
    const QString label = switchLabel(source.name, target);
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(label, lock.status());
    // Read under the lock, so the values moved are the ones in the file now.
    const SettingsNow now = readSettingsNow(settingsPath);
    if (!now.result)
        return itemNotSaved(label, now.result);
    // mustBeStopped is false because the source is expected to be running the use being moved.
    if (const QString change = changeSinceSeen(now.values, source, /*mustBeStopped=*/false);
        !change.isEmpty())
        return refusedAsChanged(change);
    if (const QString change = switchTargetChange(now.values, target); !change.isEmpty())
        return refusedAsChanged(change);
    // The history is read only when a path is given. It is searched for a record of the target
    // with the source's start time in the files historyFilesOfUse lists for that start.
    if (!historyPath.isEmpty()
        && RecordedUses::read(historyFilesOfUse(historyPath, source.startTime)).find(target, source.startTime))
        return switchOntoRecordedUseRefused(target, source.startTime);
    // The writes take their values from now.values, the same snapshot the checks above used.
    return writeItemChanges(settingsPath, label, now.content,
                            switchWrites(now.values, source.name, target));
}

QString checkoutNotDoneOpening(const QByteArray &itemName)
{
    return QStringLiteral("没有结账，") + itemLabel(itemName) + QStringLiteral("仍在计时。\n");
}

QString alreadyRecordedSaying(const QByteArray &itemName, const QByteArray &startTime,
                              const RecordOfUse &earlier)
{
    return itemLabel(itemName) + QStringLiteral("的这次使用（开始于 ") + gbkToUnicode(startTime)
            + QStringLiteral("）已经结过账：") + recordSummary(earlier) + QStringLiteral("。这次没有再记录。");
}

QString alreadyRecordedAndIdle()
{
    return QStringLiteral("项目已恢复为空闲。");
}

// Runs in order: lock, read, as-seen check, history look-up, append, then the idle write. Every
// return before the append leaves both files untouched.
CheckoutOutcome checkOutItem(const QByteArray &settingsPath, const QByteArray &historyPath,
                             const SeenItem &seen, const HistoryRecord &record)
{
    const QByteArray &itemName = seen.name;
    const QString label = itemLabel(itemName);
    const QString notCheckedOut = checkoutNotDoneOpening(itemName);
    // Held from the look-up to the return to idle: no other copy of the
    // program can record the same use in between.
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return {CheckoutStep::RecordNotStored, notCheckedOut + lock.status().message()};
    const SettingsNow now = readSettingsNow(settingsPath);
    if (!now.result)
        return {CheckoutStep::RecordNotStored, notCheckedOut + now.result.message()};
    // The bill is for the use the window showed; another desk may have
    // checked it out, and started the item again, since.
    if (const QString change = changeSinceSeen(now.values, seen, /*mustBeStopped=*/false);
        !change.isEmpty())
        return {CheckoutStep::ChangedElsewhere, refusedAsChanged(change).message()};

    // The record's start time is the one searched for; per the contract it equals seen.startTime.
    const QByteArray &startTime = record.fields[HistoryRecord::StartTime];
    const RecordedUses recorded = RecordedUses::read(historyFilesOfUse(historyPath, startTime));
    // A record for this item and start already exists, so no second line is appended and the item
    // is only put back to idle. A checkout retried after RecordStoredItemBusy ends here.
    if (const std::optional<RecordOfUse> earlier = recorded.find(itemName, startTime)) {
        const Result idle = writeItemChanges(settingsPath, label, now.content, returnToIdleWrites(itemName));
        const QString said = alreadyRecordedSaying(itemName, startTime, *earlier);
        if (!idle)
            return {CheckoutStep::RecordStoredItemBusy,
                    said + QStringLiteral("\n但该项目未能恢复为空闲。\n") + idle.message()};
        return {CheckoutStep::AlreadyRecorded, said + alreadyRecordedAndIdle()};
    }

    // Appended before the idle write. If this fails, the item stays running and can be billed
    // again; if the later write fails, the look-up above catches the retry.
    const Result stored = appendHistoryLineTo(historyPath, record.toLine());
    if (!stored)
        return {CheckoutStep::RecordNotStored,
                QStringLiteral("结账记录未能保存，") + label
                    + QStringLiteral("仍在计时，没有结账。\n") + stored.message()};
    // now.content is still the settings as read under the lock; the append touched only the
    // history file.
    const Result idle = writeItemChanges(settingsPath, label, now.content, returnToIdleWrites(itemName));
    if (!idle)
        return {CheckoutStep::RecordStoredItemBusy,
                QStringLiteral("结账记录已保存到“") + gbkToUnicode(historyPath)
                    + QStringLiteral("”，但") + label
                    + QStringLiteral("未能恢复为空闲，在列表中仍显示为使用中。"
                                     "再次结账不会重复记录，只会把它恢复为空闲。\n")
                    + idle.message()};
    // The default outcome is Done with an empty message.
    return {};
}
