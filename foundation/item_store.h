#pragma once

#include "foundation/ini.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QList>

// The item settings file: one section per item, named by the item; keys for
// status, start time and the four tariff values (see storedtext).

// The four tariff values of an item, as whole numbers.
struct Tariff {
    int initialPeriod = 0;  // minutes covered by the initial fee
    int initialFee = 0;     // yuan
    int minimumUnit = 0;    // minutes, overtime is charged in started units
    int overtimePrice = 0;  // yuan per hour
    bool operator==(const Tariff &) const = default;
};

// The tariff the item editor proposes for a new item: 240, 70, 30, 20.
inline constexpr Tariff kDefaultTariff{240, 70, 30, 20};

// The tariff of an item read without defaults (a missing key reads as 0).
Tariff readTariff(const IniSnapshot &settings, const QByteArray &itemName);

// The section names of the file in file order: every header line (as the INI
// reader splits and trims it) whose first byte is "[" gives its name, whole
// ("x|y" is one name, "[ A ]" is "A"); empty names are skipped; a name that
// occurs twice is listed twice. A missing or unreadable file gives an empty
// list. Every name listed is a section that the INI reader finds by it.
QList<QByteArray> listSectionNames(const QByteArray &path);
// The same on the content of a file.
QList<QByteArray> sectionNamesIn(const QByteArray &content);

// One section of settings content as the reader splits it: from its header
// line up to the next header line or the end of the content. The values of
// its keys depend on these bytes alone, as long as no other header names the
// same section (hasRepeatedSectionName).
struct SettingsSection {
    qsizetype start = 0;   // first byte of the header line
    qsizetype end = 0;     // first byte of the next header line, or the content's size
    QByteArrayView name;   // the header's name, trimmed; a view into the content
    bool listed = false;   // sectionNamesIn lists this name
};
// Every section of the content in file order, listed or not; the lines before
// the first header belong to none.
QList<SettingsSection> settingsSectionsIn(QByteArrayView content);
// True when two of the sections have names that the reader takes for one
// (case folded); sections with empty names are never looked up and so never
// count.
bool hasRepeatedSectionName(const QList<SettingsSection> &sections);

// The items and their values from one read of the settings file, for an
// operation that needs both (a list reload, the idle items of the switch).
struct SettingsSnapshot {
    QList<QByteArray> itemNames;  // as listSectionNames lists them
    IniSnapshot values;
};
SettingsSnapshot readSettingsSnapshot(const QByteArray &path);
// The same from content already read.
SettingsSnapshot settingsSnapshotFromContent(const QByteArray &content);

// Removes the first section whose header line begins with "[" and names the
// item (as listSectionNames gives the name: "[ A ] note" names "A"), from
// that line up to the next section header line or the end of the file; every
// other byte stays (also after a zero byte). The name matches byte for byte,
// case included. A name with no such header, or a missing file, leaves the
// file untouched (and succeeds). Atomic rewrite.
Result removeSection(const QByteArray &path, const QByteArray &name);
// The same on the content of a file, in place; false when no section was cut.
bool cutSection(QByteArray &content, const QByteArray &name);
