#include "foundation/ini.h"

#include "foundation/files.h"
#include "foundation/stable_read.h"
#include "foundation/texts.h"

#include <QVarLengthArray>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr qsizetype kValueRoom = 10239;  // the profile functions' 10240-byte buffer less its terminator
constexpr char kNewLineEnd[] = "\r\n";

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

char foldedByte(char byte)
{
    return byte >= 'a' && byte <= 'z' ? char(byte - 'a' + 'A') : byte;
}

// The next character after the one at p, stepping over two-byte
// characters; a lone lead byte at the end is a character of its own. The
// scans below walk pointers: they run for every byte of every file read.
const char *nextCharacter(const char *p, const char *end)
{
    return isLeadByte(*p) && end - p > 1 ? p + 2 : p + 1;
}

bool hasLeadByte(const char *begin, const char *end)
{
    for (const char *p = begin; p < end; ++p) {
        if (isLeadByte(*p))
            return true;
    }
    return false;
}

// Index of the first byte equal to wanted at or after from, stepping over
// two-byte characters, or -1. Where no lead byte comes before it, the first
// such byte found by memchr is the one.
qsizetype findByte(QByteArrayView text, char wanted, qsizetype from)
{
    const char *begin = text.data() + from;
    const char *end = text.data() + text.size();
    if (begin >= end)
        return -1;
    const auto *found = static_cast<const char *>(std::memchr(begin, wanted, size_t(end - begin)));
    if (!found)
        return -1;
    if (!hasLeadByte(begin, found))
        return found - text.data();
    for (const char *p = begin; p < end; p = nextCharacter(p, end)) {
        if (*p == wanted)
            return p - text.data();
    }
    return -1;
}

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (end > begin && isBlank(end[-1]))
        --end;
    return QByteArrayView(begin, end);
}

QByteArrayView withoutLeadingBlanks(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && isBlank(*begin))
        ++begin;
    return QByteArrayView(begin, end);
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    return withoutTrailingBlanks(withoutLeadingBlanks(text));
}

// Callers' paths and names lose leading control bytes and blanks.
QByteArrayView withoutLeadingControls(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && static_cast<unsigned char>(*begin) <= 0x20)
        ++begin;
    return QByteArrayView(begin, end);
}

// A name as a caller gives it, and as a header holds it: without leading
// control bytes and blanks, nor trailing blanks and tabs. One rule for both
// sides, so that every section a header names can be reached by that name.
QByteArrayView trimmedName(QByteArrayView name)
{
    return withoutTrailingBlanks(withoutLeadingControls(name));
}

// Names compare with ASCII letters folded to upper case; trail bytes of
// two-byte characters keep their case. Most names are spelt alike, so the
// plain comparison goes first.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    if (size == 0 || std::memcmp(a.data(), b.data(), size_t(size)) == 0)
        return true;
    const char *end = a.data() + size;
    const char *q = b.data();
    for (const char *p = a.data(); p < end;) {
        const char *next = nextCharacter(p, end);
        if (next - p == 2 ? (p[0] != q[0] || p[1] != q[1]) : foldedByte(*p) != foldedByte(*q))
            return false;
        q += next - p;
        p = next;
    }
    return true;
}

// A hash on which names that sameName finds equal agree: the folded bytes,
// FNV-1a with a final mix so that the low bits a hash table uses spread.
size_t foldedHash(QByteArrayView name)
{
    quint64 hash = 0xcbf29ce484222325ull;
    auto add = [&hash](char byte) { hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull; };
    const char *end = name.data() + name.size();
    for (const char *p = name.data(); p < end;) {
        const char *next = nextCharacter(p, end);
        if (next - p == 2) {
            add(p[0]);
            add(p[1]);
        } else {
            add(foldedByte(*p));
        }
        p = next;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return size_t(hash);
}

// The hash of a key of one section: the same key name in another section is
// another entry.
size_t keyHash(size_t nameHash, qsizetype section)
{
    return nameHash ^ (size_t(section + 1) * size_t(0x9e3779b97f4a7c15ull));
}

QByteArrayView cutAtZeroByte(QByteArrayView text)
{
    if (text.isEmpty())
        return text;
    const void *zero = std::memchr(text.data(), '\0', size_t(text.size()));
    return zero ? text.first(static_cast<const char *>(zero) - text.data()) : text;
}

QByteArrayView cutToValueRoom(QByteArrayView text)
{
    return text.first(qMin(text.size(), kValueRoom));
}

QByteArray finishedValue(QByteArrayView raw)
{
    QByteArrayView value = trimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return cutToValueRoom(cutAtZeroByte(value)).toByteArray();
}

// The default as the profile functions give it back: only what a C string
// holds, without trailing blanks, cut like a value.
QByteArray finishedDefault(const QByteArray &defaultValue)
{
    QByteArrayView text = cutAtZeroByte(defaultValue);
    qsizetype last = text.size();
    while (last > 0 && text[last - 1] == ' ')
        --last;
    text = cutToValueRoom(text.first(last));
    return text.size() == defaultValue.size() ? defaultValue : text.toByteArray();
}

// The views of a snapshot point into its content, so the content must be
// held, not merely borrowed.
QByteArray heldBytes(const QByteArray &content)
{
    QByteArray held = content;
    if (!held.data_ptr().isMutable())
        held.detach();
    return held;
}

// A line put together from pieces, on the stack when it is short, as names
// and values of the settings file are.
using LineText = QVarLengthArray<char, 256>;

LineText lineOf(std::initializer_list<QByteArrayView> pieces)
{
    LineText line;
    for (const QByteArrayView piece : pieces)
        line.append(piece.data(), piece.size());
    return line;
}

void classifyLine(IniLine &line)
{
    const QByteArrayView body = line.body;
    const qsizetype first = withoutLeadingBlanks(body).data() - body.data();
    if (first < body.size() && body.data()[first] == '[') {
        const qsizetype close = findByte(body, ']', first + 1);
        if (close >= 0) {
            line.kind = IniLine::Kind::Header;
            line.name = trimmedName(body.sliced(first + 1, close - first - 1));
            return;
        }
    }
    const qsizetype equals = findByte(body, '=', first);
    if (equals >= 0) {
        line.kind = IniLine::Kind::Key;
        line.name = trimBlanks(body.sliced(first, equals - first));
        line.value = body.sliced(equals + 1);
    }
}

// The reader itself decides whether a written header or key line would be
// read back under the same name: a "]" in a section name, an "=" in a key, a
// key that makes its line a header, or a name ending in a lone lead byte
// that swallows the next byte would all make a write land where no read
// finds it.
bool readsBackAs(const LineText &lineText, IniLine::Kind kind, QByteArrayView name)
{
    IniLine line;
    line.body = QByteArrayView(lineText.constData(), lineText.size());
    classifyLine(line);
    return line.kind == kind && line.name == name;
}

QString refusalReason(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    auto breaksLines = [](QByteArrayView text) {
        return text.contains('\n') || text.contains('\r') || text.contains('\0');
    };
    if (section.isEmpty())
        return QStringLiteral("项目名称为空");
    if (key.isEmpty())
        return QStringLiteral("键名为空");
    if (breaksLines(section) || breaksLines(key) || breaksLines(value))
        return QStringLiteral("名称或值中含有换行符或空字符");
    if (!readsBackAs(lineOf({"[", section, "]"}), IniLine::Kind::Header, section))
        return QStringLiteral("项目名称中含有“]”或不完整的字符");
    if (!readsBackAs(lineOf({key, "=", value}), IniLine::Kind::Key, key))
        return QStringLiteral("键名中含有“=”、以“[”开头或含有不完整的字符");
    return {};
}

// The first refusal among the writes, or empty text when every one of them
// would read back as written.
QString refusalOfAny(const QList<IniWrite> &writes)
{
    for (const IniWrite &write : writes) {
        QString refusal = refusalReason(trimmedName(write.section), trimmedName(write.key), write.value);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

// The bytes that end the content's last line before new lines go after it:
// none when it has a line end of its own, whatever kind it is.
QByteArrayView lineEndToComplete(QByteArrayView content)
{
    if (content.isEmpty() || content.back() == '\n' || content.back() == '\r')
        return {};
    return kNewLineEnd;
}

// Where a key of a section is, or where it would go.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    qsizetype keyLineStart = 0;
    qsizetype keyLineBodyEnd = 0;
    QByteArrayView keySpelling;
    qsizetype insertAt = 0;  // end of the section's last key line (or header)
};

KeyPlace findKeyPlace(QByteArrayView content, QByteArrayView wantedSection, QByteArrayView wantedKey)
{
    KeyPlace place;
    IniLineReader reader(content);
    IniLine line;
    while (reader.next(line)) {
        if (line.kind == IniLine::Kind::Header) {
            if (place.sectionFound)
                break;
            if (sameName(line.name, wantedSection)) {
                place.sectionFound = true;
                place.insertAt = line.end;
            }
        } else if (place.sectionFound && line.kind == IniLine::Kind::Key) {
            place.insertAt = line.end;
            if (sameName(line.name, wantedKey)) {
                place.keyFound = true;
                place.keyLineStart = line.start;
                place.keyLineBodyEnd = line.bodyEnd;
                place.keySpelling = line.name;
                break;
            }
        }
    }
    return place;
}

// One write, in place: the bytes before the change stay where they are and
// the rest moves once.
void applyWrite(QByteArray &content, QByteArrayView section, QByteArrayView key, const QByteArray &value)
{
    const KeyPlace place = findKeyPlace(content, section, key);
    if (place.keyFound) {
        // The spelling is a view into the content, so the line is put
        // together before the content changes.
        const LineText keyLine = lineOf({place.keySpelling, "=", value});
        content.replace(place.keyLineStart, place.keyLineBodyEnd - place.keyLineStart,
                        QByteArrayView(keyLine.constData(), keyLine.size()));
        return;
    }
    if (place.sectionFound) {
        // A section's last line without a line end is the file's last line.
        const LineText lines =
                lineOf({lineEndToComplete(QByteArrayView(content).first(place.insertAt)), key, "=", value, kNewLineEnd});
        content.insert(place.insertAt, QByteArrayView(lines.constData(), lines.size()));
        return;
    }
    const LineText lines =
            lineOf({lineEndToComplete(content), "[", section, "]", kNewLineEnd, key, "=", value, kNewLineEnd});
    content.append(QByteArrayView(lines.constData(), lines.size()));
}

} // namespace

// ---- Lines -------------------------------------------------------------------

qsizetype IniLineReader::nextOf(char byte, qsizetype &cached) const
{
    if (cached < m_position) {
        const char *data = m_content.data();
        const void *found = std::memchr(data + m_position, byte, size_t(m_content.size() - m_position));
        cached = found ? static_cast<const char *>(found) - data : m_content.size();
    }
    return cached;
}

bool IniLineReader::next(IniLine &line)
{
    const qsizetype size = m_content.size();
    if (m_position >= size)
        return false;
    const qsizetype lineFeed = nextOf('\n', m_nextLineFeed);
    const qsizetype carriageReturn = nextOf('\r', m_nextCarriageReturn);
    line = IniLine();
    line.start = m_position;
    if (carriageReturn < lineFeed) {
        line.bodyEnd = carriageReturn;
        const bool followedByLineFeed = carriageReturn + 1 == lineFeed && lineFeed < size;
        line.end = followedByLineFeed ? lineFeed + 1 : carriageReturn + 1;
    } else {
        line.bodyEnd = lineFeed;
        line.end = lineFeed < size ? lineFeed + 1 : size;
    }
    line.hasLineEnd = line.end > line.bodyEnd;
    line.body = m_content.sliced(line.start, line.bodyEnd - line.start);
    classifyLine(line);
    m_position = line.end;
    return true;
}

// ---- Look-ups ------------------------------------------------------------------

bool sameIniName(QByteArrayView a, QByteArrayView b)
{
    return sameName(a, b);
}

size_t iniNameHash(QByteArrayView name)
{
    return foldedHash(name);
}

QList<QByteArray> iniValuesOfSection(QByteArrayView sectionContent, const QList<IniKeyWanted> &wanted)
{
    QList<QByteArray> values(wanted.size());
    QList<bool> found(wanted.size(), false);
    qsizetype left = wanted.size();
    bool inSection = false;
    forEachIniLine(sectionContent, [&](const IniLine &line) {
        if (line.kind == IniLine::Kind::Header) {
            // A second header would begin another section.
            if (inSection)
                return false;
            inSection = true;
            return true;
        }
        if (!inSection || line.kind != IniLine::Kind::Key)
            return true;
        // The first of duplicate keys is the one found.
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (!found[i] && sameName(line.name, wanted[i].key.m_name)) {
                found[i] = true;
                values[i] = finishedValue(line.value);
                --left;
            }
        }
        return left > 0;
    });
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i].key.isEmpty())
            values[i].clear();  // as a look-up of an empty key gives
        else if (!found[i])
            values[i] = finishedDefault(wanted[i].defaultValue);
    }
    return values;
}

IniName::IniName(const QByteArray &name)
{
    const QByteArrayView trimmed = trimmedName(name);
    m_name = trimmed.size() == name.size() ? name : trimmed.toByteArray();
    m_hash = foldedHash(m_name);
}

bool IniSnapshot::Entry::operator==(const Entry &other) const
{
    return section == other.section && sameName(name, other.name);
}

IniSnapshot IniSnapshot::read(const QByteArray &path)
{
    return fromContent(readWholeFile(withoutLeadingControls(path).toByteArray()));
}

IniSnapshot IniSnapshot::fromContent(const QByteArray &content)
{
    return parse(content, nullptr);
}

IniSnapshot IniSnapshot::parse(const QByteArray &content, const IniName *onlySection)
{
    IniSnapshot snapshot;
    snapshot.m_content = heldBytes(content);
    IniLineReader reader(snapshot.m_content);
    IniLine line;
    qsizetype current = -1;
    while (reader.next(line)) {
        if (line.kind == IniLine::Kind::Header) {
            if (onlySection && !sameName(line.name, onlySection->m_name)) {
                // The one section wanted has been read whole.
                if (!snapshot.m_sections.isEmpty())
                    break;
                current = -1;
                continue;
            }
            snapshot.addSection(line.name, current);
        } else if (current >= 0 && line.kind == IniLine::Kind::Key) {
            snapshot.addKey(line.name, line.value, current);
        }
    }
    return snapshot;
}

// A later duplicate of a section is never read: its keys go nowhere.
void IniSnapshot::addSection(QByteArrayView name, qsizetype &current)
{
    const qsizetype count = m_sections.size();
    qsizetype &number = m_sections[Entry{name, foldedHash(name), -1}];
    current = m_sections.size() > count ? (number = count) : -1;
}

// The first of duplicate keys is the one found.
void IniSnapshot::addKey(QByteArrayView name, QByteArrayView value, qsizetype current)
{
    const qsizetype count = m_values.size();
    ValueSpan &span = m_values[Entry{name, keyHash(foldedHash(name), current), current}];
    if (m_values.size() > count)
        span = ValueSpan{value.data() - m_content.constData(), value.size()};
}

qsizetype IniSnapshot::sectionNumber(QByteArrayView name, size_t hash) const
{
    const auto found = m_sections.constFind(Entry{name, hash, -1});
    return found == m_sections.cend() ? -1 : *found;
}

QByteArray IniSnapshot::lookUp(QByteArrayView section, size_t sectionHash, QByteArrayView key,
                               size_t nameHashOfKey, const QByteArray &defaultValue) const
{
    if (section.isEmpty() || key.isEmpty())
        return {};
    const qsizetype number = sectionNumber(section, sectionHash);
    if (number < 0)
        return finishedDefault(defaultValue);
    const auto found = m_values.constFind(Entry{key, keyHash(nameHashOfKey, number), number});
    if (found == m_values.cend())
        return finishedDefault(defaultValue);
    return finishedValue(QByteArrayView(m_content).sliced(found->start, found->size));
}

QByteArray IniSnapshot::value(const QByteArray &section, const QByteArray &key,
                              const QByteArray &defaultValue) const
{
    const QByteArrayView wantedSection = trimmedName(section);
    const QByteArrayView wantedKey = trimmedName(key);
    return lookUp(wantedSection, foldedHash(wantedSection), wantedKey, foldedHash(wantedKey), defaultValue);
}

QByteArray IniSnapshot::value(const IniName &section, const IniName &key, const QByteArray &defaultValue) const
{
    return lookUp(section.m_name, section.m_hash, key.m_name, key.m_hash, defaultValue);
}

bool IniSnapshot::hasSection(const QByteArray &section) const
{
    const QByteArrayView wanted = trimmedName(section);
    return !wanted.isEmpty() && sectionNumber(wanted, foldedHash(wanted)) >= 0;
}

QByteArray readIniValueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key,
                          const QByteArray &defaultValue)
{
    const IniName wantedSection(section);
    const IniName wantedKey(key);
    if (wantedSection.isEmpty() || wantedKey.isEmpty())
        return {};
    return IniSnapshot::parse(content, &wantedSection).value(wantedSection, wantedKey, defaultValue);
}

// ---- Writes --------------------------------------------------------------------

Result applyIniWrites(QByteArray &content, const QList<IniWrite> &writes)
{
    if (const QString refusal = refusalOfAny(writes); !refusal.isEmpty())
        return Result::failure(refusal);
    for (const IniWrite &write : writes)
        applyWrite(content, trimmedName(write.section), trimmedName(write.key), write.value);
    return Result::success();
}

// ---- On a file -------------------------------------------------------------------

QByteArray readIniValue(const QByteArray &path, const QByteArray &section, const QByteArray &key,
                        const QByteArray &defaultValue)
{
    const QByteArray filePath = withoutLeadingControls(path).toByteArray();
    // An empty path gives the empty text, like an empty section or key, and
    // not the default: the file is not read at all.
    if (filePath.isEmpty() || IniName(section).isEmpty() || IniName(key).isEmpty())
        return {};
    return readIniValueIn(readWholeFile(filePath), section, key, defaultValue);
}

Result writeIniValue(const QByteArray &path, const QByteArray &section, const QByteArray &key,
                     const QByteArray &value)
{
    return writeIniValues(path, {{section, key, value}});
}

Result writeIniValues(const QByteArray &path, const QList<IniWrite> &writes)
{
    // A refusal is told before the file is read, so it never depends on
    // whether the file could be read.
    if (const QString refusal = refusalOfAny(writes); !refusal.isEmpty())
        return Result::failure(QStringLiteral("无法写入文件 %1：%2。").arg(platformPath(path), refusal));
    QByteArray content;
    if (Result read = readSettledFile(path, content); !read)
        return read;
    return writeIniValuesOver(path, std::move(content), writes);
}

Result writeIniValuesOver(const QByteArray &path, QByteArray content, const QList<IniWrite> &writes)
{
    if (const QString refusal = refusalOfAny(writes); !refusal.isEmpty())
        return Result::failure(QStringLiteral("无法写入文件 %1：%2。").arg(platformPath(path), refusal));
    if (Result applied = applyIniWrites(content, writes); !applied)
        return applied;
    return writeWholeFile(path, {content});
}
