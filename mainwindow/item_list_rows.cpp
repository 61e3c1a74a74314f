#include "mainwindow/item_list_rows.h"

#include "store/store.h"

#include "foundation/codepage.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"

#include <algorithm>
#include <system_error>

namespace {

// The values a row shows, in this order, and the status as stored (read
// without default), which decides the status cell's colours.
enum Value { Status, StartTime, MinimumUnit, OvertimePrice, StoredStatus, ValueCount };

const QList<IniKeyWanted> &wantedValues()
{
    static const QList<IniKeyWanted> wanted{
        {IniName(storedtext::kStatusKey), storedtext::kIdle},
        {IniName(storedtext::kStartTimeKey), storedtext::kNone},
        {IniName(storedtext::kMinimumUnitKey), {}},
        {IniName(storedtext::kOvertimePriceKey), {}},
        {IniName(storedtext::kStatusKey), {}},
    };
    return wanted;
}

// What an idle item shows for its start time, and every row for its
// duration and fee until the refresh gives them.
const QByteArray &noneText()
{
    static const QByteArray none = storedtext::kNone;
    return none;
}

// Texts that many rows show alike (a status, "无", a price), shared by every
// row that shows them: one allocation per distinct text instead of one per
// row and column, megabytes at ten thousand rows. A venue has few tariffs
// and fewer statuses, so a column's last few distinct texts are kept and
// compared directly; hashing each text cost more than the allocations.
class SharedTexts {
public:
    // `text`, or an equal text met before, whose bytes it then shares.
    QByteArray shared(const QByteArray &text)
    {
        if (const QByteArray *known = find(text))
            return *known;
        remember(text, text);
        return text;
    }
    // text + suffix, shared as above; made only for a text not met before.
    QByteArray suffixed(const QByteArray &text, const QByteArray &suffix)
    {
        if (const QByteArray *known = find(text))
            return *known;
        const QByteArray made = text + suffix;
        remember(text, made);
        return made;
    }

private:
    static constexpr int kKept = 8;
    const QByteArray *find(const QByteArray &text) const
    {
        for (int i = 0; i < m_count; ++i) {
            if (m_keys[i] == text)
                return &m_texts[i];
        }
        return nullptr;
    }
    void remember(const QByteArray &key, const QByteArray &text)
    {
        int slot = m_count;
        if (m_count < kKept) {
            ++m_count;
        } else {
            slot = m_next;
            m_next = (m_next + 1) % kKept;
        }
        m_keys[slot] = key;
        m_texts[slot] = text;
    }

    std::array<QByteArray, kKept> m_keys;
    std::array<QByteArray, kKept> m_texts;
    int m_count = 0;
    int m_next = 0;
};

// One set of shared texts per column that has them.
struct ColumnTexts {
    SharedTexts status;
    SharedTexts minimumUnit;
    SharedTexts overtimePrice;
    SharedTexts storedStatus;
};

void appendRow(ItemListRows &shown, ColumnTexts &texts, const QByteArray &name, const QList<QByteArray> &values)
{
    const QByteArray &none = noneText();
    static const QByteArray minutesSuffix = gbkFromUtf8(" 分钟");
    static const QByteArray yuanSuffix = gbkFromUtf8(" 元");
    ItemListModel::RowTexts row;
    row[ItemListModel::Id] = intToText(int(shown.rows.size()) + 1);
    row[ItemListModel::Name] = name;
    row[ItemListModel::Status] = texts.status.shared(values[Status]);
    // Start times differ from item to item, except the idle items' "无".
    row[ItemListModel::StartTime] = values[StartTime] == none ? none : values[StartTime];
    row[ItemListModel::Duration] = none;
    row[ItemListModel::Fee] = none;
    row[ItemListModel::MinimumUnit] = texts.minimumUnit.suffixed(values[MinimumUnit], minutesSuffix);
    row[ItemListModel::OvertimePrice] = texts.overtimePrice.suffixed(values[OvertimePrice], yuanSuffix);
    shown.rows.append(row);
    shown.storedStatuses.append(texts.storedStatus.shared(values[StoredStatus]));
}

QList<QByteArray> valuesIn(const IniSnapshot &settings, const QByteArray &name)
{
    const IniName section(name);
    QList<QByteArray> values;
    values.reserve(ValueCount);
    for (const IniKeyWanted &wanted : wantedValues())
        values.append(settings.value(section, wanted.key, wanted.defaultValue));
    return values;
}

QByteArrayView bytesOf(QByteArrayView content, const SettingsSection &section)
{
    return content.sliced(section.start, section.end - section.start);
}

} // namespace

ItemListRows itemListRowsFrom(const SettingsSnapshot &snapshot)
{
    ItemListRows shown;
    shown.rows.reserve(snapshot.itemNames.size());
    shown.storedStatuses.reserve(snapshot.itemNames.size());
    ColumnTexts texts;
    for (const QByteArray &name : snapshot.itemNames)
        appendRow(shown, texts, name, valuesIn(snapshot.values, name));
    return shown;
}

void writeRunningFigures(QList<ItemListModel::RowTexts> &rows, const RefreshPassResult &figures)
{
    if (figures.rows.size() != rows.size())
        return;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const RefreshRowTexts &texts = figures.rows[row];
        if (!texts.running)
            continue;
        rows[row][ItemListModel::Duration] = texts.duration;
        rows[row][ItemListModel::Fee] = texts.fee;
    }
}

ItemListRows ItemListRowBuilder::rowsFor(const QByteArray &content, const QList<ItemListModel::RowTexts> &shown,
                                         const QList<int> &writtenInPlace)
{
    // The rows on screen are those of the last build only while as many.
    const bool built = m_built && shown.size() == m_storedStatuses.size();
    QList<SettingsSection> sections = settingsSectionsIn(content);
    // The names seldom change (a checkout changes values only); when they
    // have not, last build's answer on repeated names holds.
    const bool repeated = built && sameNamesAsLastBuild(sections) ? m_repeated
                                                                   : hasRepeatedSectionName(sections);
    ItemListRows rows;
    QList<qsizetype> rowOfSection(sections.size(), -1);
    if (repeated) {
        // A later section of a repeated name reads the values of the first:
        // no row is a matter of its own bytes.
        rows = itemListRowsFrom(settingsSnapshotFromContent(content));
    } else {
        rows.rows.reserve(sections.size());
        rows.storedStatuses.reserve(sections.size());
        qsizetype nextOld = 0;
        SectionsByName byName;
        ColumnTexts texts;
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const SettingsSection &section = sections[i];
            if (!section.listed)
                continue;
            const qsizetype old = built ? rowOfSameSection(content, section, nextOld, byName) : -1;
            // A row written in place may stand for a section that has come
            // back to the bytes it was built from (an item timed, then moved
            // to another), while the row has not.
            if (old >= 0 && !writtenInPlace.contains(int(old))) {
                // As built: the refresh's duration and fee come back with
                // its next pass.
                rows.rows.append(shown[old]);
                ItemListModel::RowTexts &row = rows.rows.last();
                row[ItemListModel::Duration] = noneText();
                row[ItemListModel::Fee] = noneText();
                if (old != rows.rows.size() - 1)
                    row[ItemListModel::Id] = intToText(int(rows.rows.size()));
                rows.storedStatuses.append(m_storedStatuses[old]);
            } else {
                appendRow(rows, texts, section.name.toByteArray(),
                          iniValuesOfSection(bytesOf(content, section), wantedValues()));
            }
            rowOfSection[i] = rows.rows.size() - 1;
        }
    }
    m_built = true;
    m_repeated = repeated;
    m_content = content;
    m_sections = std::move(sections);
    m_rowOfSection = std::move(rowOfSection);
    m_storedStatuses = rows.storedStatuses;
    return rows;
}

qsizetype ItemListRowBuilder::rowOfSameSection(QByteArrayView content, const SettingsSection &section,
                                               qsizetype &nextOld, SectionsByName &byName) const
{
    const QByteArrayView bytes = bytesOf(content, section);
    const auto sameAt = [&](qsizetype old) {
        return bytesOf(m_content, m_sections[old]) == bytes;
    };
    // Mostly the section stands where it stood, or one on when an item
    // before it went.
    for (qsizetype old = nextOld; old < std::min(nextOld + 2, m_sections.size()); ++old) {
        if (sameAt(old)) {
            nextOld = old + 1;
            return m_rowOfSection[old];
        }
    }
    // The same item with other values in the same place: made anew.
    if (nextOld < m_sections.size() && m_sections[nextOld].name == section.name) {
        ++nextOld;
        return -1;
    }
    if (byName.isEmpty()) {
        for (qsizetype old = m_sections.size() - 1; old >= 0; --old)
            byName.insert(m_sections[old].name, old);
    }
    const auto found = byName.constFind(section.name);
    if (found == byName.cend())
        return -1;  // a new item
    nextOld = *found + 1;
    return sameAt(*found) ? m_rowOfSection[*found] : -1;
}

bool ItemListRowBuilder::sameNamesAsLastBuild(const QList<SettingsSection> &sections) const
{
    if (sections.size() != m_sections.size())
        return false;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections[i].name != m_sections[i].name || sections[i].listed != m_sections[i].listed)
            return false;
    }
    return true;
}

namespace {

FirstListRead readFirstList(Store &store)
{
    FirstListRead first;
    first.read = first.settings.apply(store.lookAtItems(first.settings.content()));
    if (first.read && first.settings.hasRead())
        first.rows = first.builder.rowsFor(first.settings.content(), {}, {});
    return first;
}

} // namespace

std::future<FirstListRead> startFirstListRead(Store &store)
{
    try {
        return std::async(std::launch::async, readFirstList, std::ref(store));
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, readFirstList, std::ref(store));
    }
}
