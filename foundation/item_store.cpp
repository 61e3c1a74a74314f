/*
 * Reads item names and tariffs out of settings content, splits that content into sections by byte
 * range, and finds names the reader would take for one another. It also cuts one section out of
 * the content and rewrites the file. Listing and cutting both rely on isListedHeader, so any name
 * sectionNamesIn lists can be found by cutSection. removeSection runs readSettledFile, then
 * cutSection, then writeWholeFile, and writes nothing when no section was cut.
 */
#include "foundation/item_store.h"

#include "foundation/files.h"
#include "foundation/stable_read.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"

#include <QSet>

#include <array>

Tariff readTariff(const IniSnapshot &settings, const QByteArray &itemName)
{
    // Built once; the order of the keys matches the four fields read below.
    static const std::array<IniName, 4> keys{
        IniName(storedtext::kInitialPeriodKey), IniName(storedtext::kInitialFeeKey),
        IniName(storedtext::kMinimumUnitKey), IniName(storedtext::kOvertimePriceKey)};
    const IniName item(itemName);
    Tariff tariff;
    tariff.initialPeriod = textToInt(settings.value(item, keys[0]));
    tariff.initialFee = textToInt(settings.value(item, keys[1]));
    tariff.minimumUnit = textToInt(settings.value(item, keys[2]));
    tariff.overtimePrice = textToInt(settings.value(item, keys[3]));
    return tariff;
}

namespace {

// Only a "[" in the first column makes a listed item; the reader alone also
// accepts blanks before it.
bool isListedHeader(const IniLine &line)
{
    return line.kind == IniLine::Kind::Header && line.body.startsWith('[') && !line.name.isEmpty();
}

// A section name as the reader compares it, with its hash.
struct FoldedName {
    QByteArrayView bytes;
    size_t hash = 0;
    bool operator==(const FoldedName &other) const { return sameIniName(bytes, other.bytes); }
    // The hash is the one that iniNameHash gives, so two names that sameIniName finds equal land
    // in the same bucket.
    friend size_t qHash(const FoldedName &name, size_t) { return name.hash; }
};

} // namespace

QList<QByteArray> sectionNamesIn(const QByteArray &content)
{
    QList<QByteArray> names;
    forEachIniLine(content, [&](const IniLine &line) {
        if (isListedHeader(line))
            names.append(line.name.toByteArray());
        return true;
    });
    return names;
}

QList<SettingsSection> settingsSectionsIn(QByteArrayView content)
{
    QList<SettingsSection> sections;
    forEachIniLine(content, [&](const IniLine &line) {
        if (line.kind != IniLine::Kind::Header)
            return true;
        // Each header ends the section before it at its own first byte; the last section keeps the
        // content's size. For "[a]\nx=1\n[b]\n", a is 0..8 and b is 8..12.
        if (!sections.isEmpty())
            sections.last().end = line.start;
        // Unlisted headers are kept too, because the reader also splits at them.
        sections.append({line.start, content.size(), line.name, isListedHeader(line)});
        return true;
    });
    // Kept by the list for as long as the file stays the same.
    sections.squeeze();
    return sections;
}

bool hasRepeatedSectionName(const QList<SettingsSection> &sections)
{
    QSet<FoldedName> seen;
    seen.reserve(sections.size());
    for (const SettingsSection &section : sections) {
        if (section.name.isEmpty())
            continue;
        // A name equal to one already seen leaves the set's size unchanged, which reports the
        // repeat.
        const qsizetype before = seen.size();
        seen.insert(FoldedName{section.name, iniNameHash(section.name)});
        if (seen.size() == before)
            return true;
    }
    return false;
}

QList<QByteArray> listSectionNames(const QByteArray &path)
{
    return sectionNamesIn(readWholeFile(path));
}

SettingsSnapshot readSettingsSnapshot(const QByteArray &path)
{
    return settingsSnapshotFromContent(readWholeFile(path));
}

SettingsSnapshot settingsSnapshotFromContent(const QByteArray &content)
{
    return {sectionNamesIn(content), IniSnapshot::fromContent(content)};
}

bool cutSection(QByteArray &content, const QByteArray &name)
{
    qsizetype cutStart = -1;
    qsizetype cutEnd = content.size();
    // The cut ends where the reader's next section begins, so a "[" inside a
    // value or a header-like text later in a line never shortens it.
    forEachIniLine(content, [&](const IniLine &line) {
        // Lines before the match are only scanned; the name must match byte for byte, case
        // included.
        if (cutStart < 0) {
            if (isListedHeader(line) && line.name == name)
                cutStart = line.start;
            return true;
        }
        // Any header, listed or not, ends the cut, as it ends the section for the reader.
        if (line.kind == IniLine::Kind::Header) {
            cutEnd = line.start;
            return false;
        }
        return true;
    });
    if (cutStart < 0)
        return false;
    // In the example above, cutting "a" removes bytes 0..8 and leaves "[b]\n".
    content.remove(cutStart, cutEnd - cutStart);
    return true;
}

Result removeSection(const QByteArray &path, const QByteArray &name)
{
    QByteArray content;
    if (Result read = readSettledFile(path, content); !read)
        return read;
    // A missing file reads as empty content, so nothing is cut and the file is not written.
    if (!cutSection(content, name))
        return Result::success();
    return writeWholeFile(path, {content});
}
