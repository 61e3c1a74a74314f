/*
 * Implements the item commands: checks of names and tariff texts, then changes to the settings
 * file. Each command that writes takes the StoreLock first and makes all of its changes in one
 * writeIniValues call, built as a list of IniWrite. kSwitchedKeys fixes the key order that adding,
 * modifying and switching share, and returnToIdleWrites ends each of those lists. checkOutItem
 * looks for an earlier record of the use before anything else, and it appends to the history
 * before it returns the item to idle, both under one lock. listIdleItems only reads, and it takes
 * no lock.
 */
#include "items/item_commands.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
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
// The first kTariffKeyCount entries of kSwitchedKeys are the tariff. Loops bounded by this
// constant touch only those keys; loops over the whole array also carry status and start time.
constexpr int kTariffKeyCount = 4;

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString itemLabel(const QByteArray &name)
{
    // Names are stored as GBK bytes, so they are decoded before they go into a message, giving
    // 项目“name”.
    return QStringLiteral("项目") + quoted(gbkToUnicode(name));
}

QString describeCharacter(char32_t c)
{
    // For a control character, the code point is padded to four hex digits and the whole text is
    // upper-cased. For example, U+001B gives "001b", which becomes "控制字符 U+001B"; the Chinese text
    // is not affected by the upper-casing.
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
    // U+2028 and U+2029 are line and paragraph separators, not control characters, so the default
    // branch would not catch them; they are listed by hand with the other line breaks.
    switch (c) {
    case U'[': case U']': case U'|': case U'@': case U'=':
    case U'\n': case U'\r': case U'\x2028': case U'\x2029':
        return true;
    default:
        return QChar::category(c) == QChar::Other_Control;
    }
}

// Plain decimal digits of a value within the tariff range; the length check
// keeps the accumulation far from any overflow.
bool isTariffValueText(const QByteArray &text)
{
    // Nine digits at most keeps the value under 10^9, far inside qint64. Leading zeros pass
    // ("0099999" is 99999), while signs, blanks and "100000" (above kTariffMaximum) fail.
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

bool sectionExists(const QByteArray &settingsPath, const QByteArray &name)
{
    // The match ignores case, so "Ab" counts as existing when the file has "AB". The file's
    // section list is read again on each call.
    const QList<QByteArray> names = listSectionNames(settingsPath);
    for (const QByteArray &existing : names) {
        if (compareText(existing, name, /*caseSensitive=*/false) == 0)
            return true;
    }
    return false;
}

Result itemNotSaved(const QString &item, const Result &failure)
{
    // The item label comes first, then the fact that the item is unchanged, then the reason from
    // the failed step.
    return Result::failure(item + QStringLiteral("的设置未能保存，项目保持原样：") + failure.message());
}

// The command's changes of the settings file in one rewrite; a failure
// names the item and the reason.
Result writeItemChanges(const QByteArray &settingsPath, const QByteArray &name,
                        const QList<IniWrite> &writes)
{
    // On success the result is passed through unchanged; only a failure is rewrapped with the
    // item's label.
    const Result written = writeIniValues(settingsPath, writes);
    return written ? written : itemNotSaved(itemLabel(name), written);
}

std::array<QByteArray, 6> readSwitchedValues(const IniSnapshot &settings, const QByteArray &name)
{
    // The values come back in kSwitchedKeys order, so index i of one item's array lines up with
    // index i of another's.
    std::array<QByteArray, 6> values;
    for (size_t i = 0; i < kSwitchedKeys.size(); ++i)
        values[i] = settings.value(name, kSwitchedKeys[i]);
    return values;
}

} // namespace

// The checks run in a fixed order: empty, then blanks at either end, then each character in turn.
// The first bad character stops the check and is the one the message names.
Result checkItemName(const QString &name)
{
    if (name.isEmpty())
        return Result::failure(QStringLiteral("请填写项目名称。"));
    if (name.front().isSpace() || name.back().isSpace())
        return Result::failure(QStringLiteral("项目名称的开头和结尾不能有空格。"));
    // Going through UCS-4 treats a surrogate pair as one character, so the message quotes the
    // whole character rather than half of it.
    for (const char32_t c : name.toUcs4()) {
        if (isReservedCharacter(c))
            return Result::failure(QStringLiteral("项目名称不能含有") + describeCharacter(c)
                                   + QStringLiteral("。"));
        // Each character is checked on its own, so the message can name the exact one that GBK
        // lacks.
        if (!isGbkEncodable(QString::fromUcs4(&c, 1)))
            return Result::failure(QStringLiteral("项目名称中的字符") + describeCharacter(c)
                                   + QStringLiteral("无法保存到设置文件（GBK 编码中没有这个字符）。"));
    }
    return Result::success();
}


Result checkTariffTexts(const TariffTexts &tariff)
{
    // The stored key names are paired with the texts in storage order, so a refusal names the
    // first bad field as it appears in the file.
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

// The same writes serve adding and modifying, so a modify also sets status and start time back to
// idle.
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

QList<IniWrite> switchWrites(const IniSnapshot &settings, const QByteArray &source,
                             const QByteArray &target)
{
    // Both items are read from the same snapshot before any write is built. This way the target's
    // old tariff is still at hand to give back to the source.
    const std::array<QByteArray, 6> sourceValues = readSwitchedValues(settings, source);
    const std::array<QByteArray, 6> targetValues = readSwitchedValues(settings, target);
    QList<IniWrite> writes;
    for (size_t i = 0; i < kSwitchedKeys.size(); ++i)
        writes.append({target, kSwitchedKeys[i], sourceValues[i]});
    // Only the four tariff keys go back to the source. Its status and start time are then set by
    // the return-to-idle writes that follow.
    for (int i = 0; i < kTariffKeyCount; ++i)
        writes.append({source, kSwitchedKeys[i], targetValues[i]});
    writes.append(returnToIdleWrites(source));
    return writes;
}

QString recordSummary(const RecordOfUse &record)
{
    // Each field is stored as GBK and decoded only for the message.
    const auto field = [&](HistoryRecord::Field f) {
        return gbkToUnicode(record.fields.value(f));
    };
    return QStringLiteral("结束时间 %1，使用时长 %2，总费用 %3（记录在“%4”中）")
            .arg(field(HistoryRecord::EndTime), field(HistoryRecord::UsedDuration),
                 field(HistoryRecord::TotalFee), gbkToUnicode(record.path));
}

} // namespace

Result checkNewItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff)
{
    // The name is checked before the tariff, so a form with both wrong reports only the name.
    if (Result checked = checkItemName(name); !checked)
        return checked;
    if (Result checked = checkTariffTexts(tariff); !checked)
        return checked;
    // Writing over an existing section would silently reset a running item
    // to idle and lose its start time.
    const QByteArray storedName = unicodeToGbk(name);
    if (sectionExists(settingsPath, storedName))
        return Result::failure(itemLabel(storedName)
                               + QStringLiteral("已经存在。请换一个名称，或在列表中选择该项目后修改它。"));
    return Result::success();
}


Result addItem(const QByteArray &settingsPath, const QString &name, const TariffTexts &tariff)
{
    // The lock is taken before checkNewItem. The existence check and the write therefore happen
    // under one lock, and another copy cannot create the same section in between.
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(itemLabel(unicodeToGbk(name)), lock.status());
    if (Result checked = checkNewItem(settingsPath, name, tariff); !checked)
        return checked;
    const QByteArray storedName = unicodeToGbk(name);
    return writeItemChanges(settingsPath, storedName, idleItemWrites(storedName, tariff));
}

Result modifyItem(const QByteArray &settingsPath, const QByteArray &name, const TariffTexts &tariff)
{
    // The tariff check needs no file, so it runs before the lock is taken.
    if (Result checked = checkTariffTexts(tariff); !checked)
        return checked;
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(itemLabel(name), lock.status());
    return writeItemChanges(settingsPath, name, idleItemWrites(name, tariff));
}

Result removeItem(const QByteArray &settingsPath, const QByteArray &name)
{
    const StoreLock lock(settingsPath);
    // A lock that cannot be taken is reported the same way as a removal that fails, under "未能删除".
    const Result removed = lock.held() ? removeSection(settingsPath, name) : lock.status();
    if (removed)
        return removed;
    return Result::failure(itemLabel(name) + QStringLiteral("未能删除：") + removed.message());
}

QList<IniWrite> returnToIdleWrites(const QByteArray &name)
{
    // Status comes before start time; addItem, modifyItem and switchItem all end with this pair.
    return {{name, storedtext::kStatusKey, storedtext::kIdle},
            {name, storedtext::kStartTimeKey, storedtext::kNone}};
}

Result returnItemToIdle(const QByteArray &settingsPath, const QByteArray &name)
{
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(itemLabel(name), lock.status());
    return writeItemChanges(settingsPath, name, returnToIdleWrites(name));
}

QList<QByteArray> listIdleItems(const QByteArray &settingsPath)
{
    const SettingsSnapshot settings = readSettingsSnapshot(settingsPath);
    QList<QByteArray> idle;
    for (const QByteArray &name : settings.itemNames) {
        // The status must match the idle text byte for byte; any other text, or none, leaves the
        // item out.
        if (settings.values.value(name, storedtext::kStatusKey) == storedtext::kIdle)
            idle.append(name);
    }
    return idle;
}

Result switchItem(const QByteArray &settingsPath, const QByteArray &source, const QByteArray &target)
{
    // The label is built before the lock so that both the lock failure and the write failure can
    // name both items.
    const QString label = itemLabel(source) + QStringLiteral("切换到") + itemLabel(target);
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return itemNotSaved(label, lock.status());
    // Read under the lock, so the values moved are the ones in the file now.
    const IniSnapshot settings = IniSnapshot::read(settingsPath);
    // writeIniValues is called directly because writeItemChanges would name only one item.
    const Result written = writeIniValues(settingsPath, switchWrites(settings, source, target));
    return written ? written : itemNotSaved(label, written);
}

CheckoutOutcome checkOutItem(const QByteArray &settingsPath, const QByteArray &historyPath,
                             const QByteArray &itemName, const HistoryRecord &record)
{
    // Held from the look-up to the return to idle: no other copy of the
    // program can record the same use in between.
    const StoreLock lock(settingsPath);
    if (!lock.held())
        return {CheckoutStep::RecordNotStored,
                QStringLiteral("没有结账，") + itemLabel(itemName) + QStringLiteral("仍在计时。\n")
                    + lock.status().message()};

    // Earlier uses are found by item name together with the record's start time, searched across
    // every file that historyFilesOfUse returns.
    const RecordedUses recorded = RecordedUses::read(historyFilesOfUse(historyPath));
    if (const std::optional<RecordOfUse> earlier =
                recorded.find(itemName, record.fields[HistoryRecord::StartTime])) {
        // A use that already has a record is not appended again. Only the item is put back to
        // idle, so running a checkout again after a half-finished one adds no second record.
        const Result idle = writeItemChanges(settingsPath, itemName, returnToIdleWrites(itemName));
        const QString said = itemLabel(itemName) + QStringLiteral("的这次使用（开始于 ")
                + gbkToUnicode(record.fields[HistoryRecord::StartTime])
                + QStringLiteral("）已经结过账：") + recordSummary(*earlier)
                + QStringLiteral("。这次没有再记录。");
        if (!idle)
            return {CheckoutStep::RecordStoredItemBusy,
                    said + QStringLiteral("\n但该项目未能恢复为空闲。\n") + idle.message()};
        return {CheckoutStep::AlreadyRecorded, said + QStringLiteral("项目已恢复为空闲。")};
    }

    // The record is stored first; if this step fails, the item stays running and nothing is
    // changed.
    const Result stored = appendHistoryLineTo(historyPath, record.toLine());
    if (!stored)
        return {CheckoutStep::RecordNotStored,
                QStringLiteral("结账记录未能保存，") + itemLabel(itemName)
                    + QStringLiteral("仍在计时，没有结账。\n") + stored.message()};
    // If this step fails after the record was stored, the next checkout of the same use goes
    // through the earlier-record branch above. That branch only returns the item to idle.
    const Result idle = writeItemChanges(settingsPath, itemName, returnToIdleWrites(itemName));
    if (!idle)
        return {CheckoutStep::RecordStoredItemBusy,
                QStringLiteral("结账记录已保存到“") + gbkToUnicode(historyPath)
                    + QStringLiteral("”，但") + itemLabel(itemName)
                    + QStringLiteral("未能恢复为空闲，在列表中仍显示为使用中。"
                                     "再次结账不会重复记录，只会把它恢复为空闲。\n")
                    + idle.message()};
    // The default outcome is Done with an empty message.
    return {};
}
