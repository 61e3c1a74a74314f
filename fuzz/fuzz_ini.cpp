// Reads arbitrary bytes as the content of a settings file, in memory, and
// checks the INI rules against each other: the single read and the snapshot
// agree on every value, and so does a section read alone from its own bytes
// where no section name repeats; every name the section list shows is a section the
// reader reaches, a written value reads back while the other values stay, a
// command's writes applied at once leave the bytes that the same writes leave
// one after another, and removing a section cuts one piece out of the content
// and one name out of the list.

#include "foundation/ini.h"
#include "foundation/item_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

using Names = QList<std::pair<QByteArray, QByteArray>>;

// Section and key names as the content itself spells them, a bounded number.
Names namesInContent(const QByteArray &content)
{
    Names names;
    QByteArray section;
    forEachIniLine(content, [&](const IniLine &line) {
        if (line.kind == IniLine::Kind::Header)
            section = line.name.toByteArray();
        else if (line.kind == IniLine::Kind::Key)
            names.append({section, line.name.toByteArray()});
        return names.size() < 6;
    });
    return names;
}

// The input's own bytes pick names and values, so that the fuzzer steers
// the writes as well as the content.
class Choices {
public:
    Choices(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    unsigned next()
    {
        return m_size == 0 ? 0u : m_data[m_index++ % m_size];
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_index = 0;
};

IniWrite chooseWrite(const Names &names, Choices &choices, int number)
{
    const QByteArray value = "v" + QByteArray::number(number) + QByteArray(int(choices.next() % 3), ' ');
    const unsigned pick = choices.next();
    if (!names.isEmpty() && pick % 2 == 0) {
        const auto &[section, key] = names[qsizetype(pick / 2) % names.size()];
        return {section, key, value};
    }
    return {"W" + QByteArray::number(pick % 3), "k" + QByteArray::number(choices.next() % 4), value};
}

void checkLookupsAgree(const QByteArray &content, const IniSnapshot &snapshot, const Names &names)
{
    for (const auto &[section, key] : names) {
        const QByteArray value = snapshot.value(section, key, "\x01");
        require(value == readIniValueIn(content, section, key, "\x01"));
        require(value == snapshot.value(IniName(section), IniName(key), "\x01"));
        require(value.size() <= 10239 && !value.contains('\0'));
    }
}

// With no section name repeated, a section read alone from its own bytes
// gives every value the whole file gives for it.
void checkSectionsReadAloneAgree(const QByteArray &content, const IniSnapshot &snapshot, const Names &names)
{
    const QList<SettingsSection> sections = settingsSectionsIn(content);
    if (hasRepeatedSectionName(sections))
        return;
    QList<IniKeyWanted> wanted;
    for (const auto &name : names)
        wanted.append({IniName(name.second), "\x01"});
    for (qsizetype i = 0; i < std::min<qsizetype>(sections.size(), 4); ++i) {
        const SettingsSection &section = sections[i];
        if (section.name.isEmpty())
            continue;
        const QList<QByteArray> values = iniValuesOfSection(
                QByteArrayView(content).sliced(section.start, section.end - section.start), wanted);
        for (qsizetype k = 0; k < names.size(); ++k)
            require(values[k] == snapshot.value(section.name.toByteArray(), names[k].second, "\x01"));
    }
}

void checkListedSectionsAreReached(const QList<QByteArray> &listed, const IniSnapshot &snapshot)
{
    for (const QByteArray &name : listed)
        require(snapshot.hasSection(name));
}

void checkWriteReadsBack(const QByteArray &content, const IniSnapshot &before, const Names &names,
                         const IniWrite &write)
{
    QByteArray after = content;
    if (!applyIniWrites(after, {write}).ok()) {
        require(after == content);
        return;
    }
    require(readIniValueIn(after, write.section, write.key) == write.value.trimmed());
    const IniSnapshot written = IniSnapshot::fromContent(after);
    require(written.value(write.section, write.key) == write.value.trimmed());
    // A new section goes at the end, where the list shows it.
    if (!before.hasSection(write.section))
        require(sectionNamesIn(after).contains(write.section));
    // Every other value stays; the reader itself tells which names address
    // the written key, in a content that holds it alone.
    QByteArray alone;
    require(applyIniWrites(alone, {{write.section, write.key, "x"}}).ok());
    const IniSnapshot addressed = IniSnapshot::fromContent(alone);
    for (const auto &[section, key] : names) {
        if (addressed.value(section, key) != "x")
            require(written.value(section, key, "\x01") == before.value(section, key, "\x01"));
    }
}

void checkWritesAtOnceEqualWritesInTurn(const QByteArray &content, const QList<IniWrite> &writes)
{
    QByteArray atOnce = content;
    const bool allWritten = applyIniWrites(atOnce, writes).ok();
    QByteArray inTurn = content;
    bool eachWritten = true;
    for (const IniWrite &write : writes)
        eachWritten = applyIniWrites(inTurn, {write}).ok() && eachWritten;
    require(allWritten == eachWritten);
    require(allWritten ? atOnce == inTurn : atOnce == content);
}

void checkRemovalCutsOnePiece(const QByteArray &content, const QList<QByteArray> &listed, Choices &choices)
{
    if (listed.isEmpty())
        return;
    const QByteArray name = listed[qsizetype(choices.next()) % listed.size()];
    QByteArray after = content;
    require(cutSection(after, name));
    require(after.size() < content.size());
    qsizetype same = 0;
    while (same < after.size() && after[same] == content[same])
        ++same;
    require(content.endsWith(after.mid(same)));
    QList<QByteArray> expected = listed;
    expected.removeOne(name);
    require(sectionNamesIn(after) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    Choices choices(data, size);
    // One family of checks per input, picked by the input itself: a run
    // stays short, and the fuzzer still steers every family to every kind
    // of content.
    switch (choices.next() % 4) {
    case 0: {
        const IniSnapshot snapshot = IniSnapshot::fromContent(content);
        const Names names = namesInContent(content);
        checkLookupsAgree(content, snapshot, names);
        checkSectionsReadAloneAgree(content, snapshot, names);
        break;
    }
    case 1: {
        const QList<QByteArray> listed = sectionNamesIn(content);
        checkListedSectionsAreReached(listed, IniSnapshot::fromContent(content));
        checkRemovalCutsOnePiece(content, listed, choices);
        break;
    }
    case 2: {
        const Names names = namesInContent(content);
        checkWriteReadsBack(content, IniSnapshot::fromContent(content), names, chooseWrite(names, choices, 0));
        break;
    }
    default: {
        const Names names = namesInContent(content);
        QList<IniWrite> writes;
        const int count = int(choices.next() % 12) + 1;
        for (int i = 1; i <= count; ++i)
            writes.append(chooseWrite(names, choices, i));
        checkWritesAtOnceEqualWritesInTurn(content, writes);
    }
    }
    return 0;
}
