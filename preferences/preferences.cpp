/*
 * Reads and writes the program's preferences in the file that openPreferencesFile() opens. Loading
 * never fails: a value that is missing, out of range, not a number or not encodable in GBK falls
 * back to its default or to an empty text. Saving first checks the alert lead, the business day
 * start, the two receipt texts and the store URI, and writes nothing when any check fails.
 * Otherwise it sets every key, syncs once and turns the file's status into the result.
 */
#include "preferences/preferences.h"

#include "database/database_uri.h"
#include "foundation/codepage.h"

#include <array>

namespace {

// The keys as the file stores them; renaming one leaves values saved under the old name unread.
const QString kVenueNameKey = QStringLiteral("receipt/venueName");
const QString kFooterKey = QStringLiteral("receipt/footer");
const QString kPaperKey = QStringLiteral("receipt/paper");
const QString kPrintWithoutPreviewKey = QStringLiteral("receipt/printWithoutPreview");
const QString kAlertEnabledKey = QStringLiteral("alert/enabled");
const QString kAlertLeadKey = QStringLiteral("alert/leadMinutes");
const QString kStoreUriKey = QStringLiteral("store/uri");
const QString kShiftsEnabledKey = QStringLiteral("shifts/enabled");
const QString kBusinessDayStartKey = QStringLiteral("shifts/businessDayStartHour");

struct PaperName {
    ReceiptPaper paper;
    const char *name;
};
// Stored by name, so reordering the enum never changes what a file means.
constexpr std::array<PaperName, 3> kPaperNames{{
    {ReceiptPaper::Roll58mm, "58mm"},
    {ReceiptPaper::Roll80mm, "80mm"},
    {ReceiptPaper::A4, "A4"},
}};

// Both ends of the range count as in range.
bool leadInRange(std::int32_t minutes)
{
    return minutes >= kMinAlertLeadMinutes && minutes <= kMaxAlertLeadMinutes;
}

// A text with any character GBK cannot encode reads as empty rather than partly converted; a
// missing key reads as empty too.
QByteArray readText(const QSettings &file, const QString &key)
{
    const QString text = file.value(key).toString();
    return isGbkEncodable(text) ? unicodeToGbk(text) : QByteArray();
}

ReceiptPaper readPaper(const QSettings &file)
{
    const QString stored = file.value(kPaperKey).toString();
    for (const PaperName &entry : kPaperNames) {
        if (stored == QLatin1String(entry.name))
            return entry.paper;
    }
    // An unknown or missing name gives the paper of a default-constructed Preferences.
    return Preferences{}.paper;
}

QString paperName(ReceiptPaper paper)
{
    for (const PaperName &entry : kPaperNames) {
        if (entry.paper == paper)
            return QLatin1String(entry.name);
    }
    // Only for a value not in the table: the first entry's name is written, so the file always
    // holds a name readPaper() knows.
    return QLatin1String(kPaperNames[0].name);
}

AlertSettings readAlerts(const QSettings &file)
{
    AlertSettings alerts;
    // Only a key that is present overrides the default flag; QSettings returns an invalid QVariant
    // for an absent key.
    const QVariant enabled = file.value(kAlertEnabledKey);
    if (enabled.isValid())
        alerts.enabled = enabled.toBool();
    bool isNumber = false;
    // A lead that is not a number, such as "ten", or that is outside the range keeps the default
    // of AlertSettings.
    const int lead = file.value(kAlertLeadKey).toInt(&isNumber);
    if (isNumber && leadInRange(lead))
        alerts.leadMinutes = lead;
    return alerts;
}

// Only "true" turns the choice on: anything else typed into the file keeps
// the preview, which never prints by surprise.
bool readStrictFlag(const QSettings &file, const QString &key)
{
    return file.value(key).toString() == QLatin1String("true");
}

bool startHourInRange(int hour)
{
    return hour >= kMinBusinessDayStartHour && hour <= kMaxBusinessDayStartHour;
}

int readStartHour(const QSettings &file)
{
    bool isNumber = false;
    const int hour = file.value(kBusinessDayStartKey).toInt(&isNumber);
    return isNumber && startHourInRange(hour) ? hour : Preferences{}.businessDayStartHour;
}

bool hasLineBreak(const QByteArray &text)
{
    return text.contains('\n') || text.contains('\r');
}

} // namespace

Preferences loadPreferences()
{
    const QSettings file = openPreferencesFile();
    Preferences preferences;
    preferences.venueName = readText(file, kVenueNameKey);
    preferences.receiptFooter = readText(file, kFooterKey);
    preferences.paper = readPaper(file);
    preferences.alerts = readAlerts(file);
    // Read as stored, untrimmed and unchecked; only saving trims and parses it.
    preferences.storeUri = file.value(kStoreUriKey).toString();
    preferences.printWithoutPreview = readStrictFlag(file, kPrintWithoutPreviewKey);
    preferences.shiftsEnabled = readStrictFlag(file, kShiftsEnabledKey);
    preferences.businessDayStartHour = readStartHour(file);
    return preferences;
}

Result savePreferences(const Preferences &preferences)
{
    const QString path = preferencesFilePath();
    // Every check runs before the file is opened for writing, so a refused save leaves every
    // stored value as it was.
    if (!leadInRange(preferences.alerts.leadMinutes)) {
        return Result::failure(QStringLiteral("提醒时间须在 %1 到 %2 分钟之间，设置未保存。")
                                       .arg(kMinAlertLeadMinutes)
                                       .arg(kMaxAlertLeadMinutes));
    }
    if (!startHourInRange(preferences.businessDayStartHour)) {
        return Result::failure(QStringLiteral("营业日开始时间须在 %1 点到 %2 点之间，设置未保存。")
                                       .arg(kMinBusinessDayStartHour)
                                       .arg(kMaxBusinessDayStartHour));
    }
    // Both "\n" and "\r" count, so a lone carriage return is refused as well.
    if (hasLineBreak(preferences.venueName) || hasLineBreak(preferences.receiptFooter))
        return Result::failure(QStringLiteral("场所名称和小票页脚只能是一行文字，设置未保存。"));
    const QString storeUri = preferences.storeUri.trimmed();
    // A URI of only spaces trims to empty: it skips parsing and has its key removed below, so
    // loading reads it back as empty.
    if (!storeUri.isEmpty()) {
        DatabaseUri uri;
        if (const Result parsed = parseDatabaseUri(storeUri, uri); !parsed)
            return Result::failure(parsed.message() + QStringLiteral("设置未保存。"));
    }

    QSettings file = openPreferencesFile();
    // The texts are held in memory as GBK bytes and stored as Unicode; readText() converts them
    // back.
    file.setValue(kVenueNameKey, gbkToUnicode(preferences.venueName));
    file.setValue(kFooterKey, gbkToUnicode(preferences.receiptFooter));
    file.setValue(kPaperKey, paperName(preferences.paper));
    file.setValue(kPrintWithoutPreviewKey, preferences.printWithoutPreview);
    file.setValue(kAlertEnabledKey, preferences.alerts.enabled);
    file.setValue(kAlertLeadKey, preferences.alerts.leadMinutes);
    file.setValue(kShiftsEnabledKey, preferences.shiftsEnabled);
    file.setValue(kBusinessDayStartKey, preferences.businessDayStartHour);
    if (storeUri.isEmpty())
        file.remove(kStoreUriKey);
    else
        file.setValue(kStoreUriKey, storeUri);
    // One sync writes all of them at once.
    file.sync();
    switch (file.status()) {
    case QSettings::NoError:
        return Result::success();
    case QSettings::AccessError:
        return Result::failure(QStringLiteral("无法写入设置文件“%1”：没有权限或磁盘已满，设置未保存。").arg(path));
    case QSettings::FormatError:
        return Result::failure(QStringLiteral("设置文件“%1”格式有误，设置未保存。").arg(path));
    }
    // Reached only for a status the switch does not name.
    return Result::failure(QStringLiteral("无法写入设置文件“%1”，设置未保存。").arg(path));
}
