#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <utility>

// INI values in the manner of the Windows profile functions, on GBK text files
// whose lines (ended by CR LF) are section headers "[name]" and key lines
// "key=value".
//
// Lines: a line ends at a line feed, at a carriage return followed by a line
// feed (one line end), or at a carriage return alone; the line end is found
// byte by byte, so a line feed or carriage return right after a lead byte
// ends the line too. Zero bytes and 0x1A are ordinary bytes of a line. A
// header is a line whose first byte after blanks and tabs is "[" and that has
// a "]" after it; its name is the bytes between them without leading bytes
// <= 0x20 and trailing blanks and tabs (a name is trimmed as a caller's name
// is, so "[ A ]" is the section "A"); anything after the "]" is ignored. A key
// line is any other line with an "="; its key is the text before the first
// "=" without surrounding blanks and tabs, its value the text after it. Scans
// step over two-byte characters, so a trail byte is never taken for "]" or
// "=". Lines before the first header belong to no section.
//
// Reading: leading bytes <= 0x20 are trimmed from path, section and key (any
// of them empty: empty text, the file is not read); trailing blanks and tabs
// of section and key are ignored. Sections and keys match without regard to
// ASCII case; trail bytes never fold. The first of duplicate sections or keys
// is the one found; keys of a later duplicate section are never seen. The
// value comes back with surrounding blanks and tabs and one enclosing pair of
// quotes (" or ') removed, cut at a zero byte and to 10239 bytes; a missing
// file, section or key gives the default, cut at a zero byte, without its
// trailing blanks and cut to 10239 bytes likewise.
//
// Writing: an existing key line becomes "key=value" in place (keeping the
// key's own spelling and the line's own line end); a new key goes after the
// last key line of its section (after its header when it has none); a new
// section goes at the end of the file as its header and key line. New lines
// end in CR LF; a last line without any line end gets CR LF before a new line
// goes after it. Every other byte of the file stays as it was, line ends
// included. The file is rewritten atomically. A section, key or value that
// could not be read back as written (a line break or zero byte in any of them,
// "]" in the section, "=" in the key, a key beginning with "[", a name ending
// in a lone lead byte) is refused, and so is an empty section or key; the file
// is then untouched.
//
// The rules work on a file's content (bytes in, bytes out); the functions
// taking a path are the same rules with one read and one atomic rewrite.

// ---- On a file ---------------------------------------------------------------

// Reads the file afresh on every call.
QByteArray readIniValue(const QByteArray &path, const QByteArray &section, const QByteArray &key,
                        const QByteArray &defaultValue = {});

Result writeIniValue(const QByteArray &path, const QByteArray &section, const QByteArray &key,
                     const QByteArray &value);

// One value to write, named as writeIniValue names it.
struct IniWrite {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// A command's change of the file: one read (readSettledFile: never of a file
// that another program is rewriting in place), every write applied in memory by
// applyIniWrites, one atomic rewrite. A reader or a crash sees the file
// before all of the writes or after all of them, never between.
Result writeIniValues(const QByteArray &path, const QList<IniWrite> &writes);
// The same on content the caller has just read from the file (under the store
// lock, after checking it): no second read.
Result writeIniValuesOver(const QByteArray &path, QByteArray content, const QList<IniWrite> &writes);

// ---- On content ------------------------------------------------------------

// readIniValue on the content of a file.
QByteArray readIniValueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key,
                          const QByteArray &defaultValue = {});

// Applies the writes to the content in order, each by writeIniValue's rules,
// so the result is byte for byte what the same single writes leave one after
// another. All or nothing: when any write is refused the content stays as it
// was and the failure gives the reason (without a file name). Changes the
// content in place, without copying it whole.
Result applyIniWrites(QByteArray &content, const QList<IniWrite> &writes);

// Whether two names, each trimmed as the reader trims them (a header's name
// as IniLine gives it), are one name to the reader: ASCII letters compare
// without case, trail bytes as they are.
bool sameIniName(QByteArrayView a, QByteArrayView b);
// A hash of a trimmed name on which names that sameIniName finds equal agree.
size_t iniNameHash(QByteArrayView name);

struct IniKeyWanted;

// A section or key name prepared once for many look-ups: trimmed as a
// caller's name is trimmed and hashed without regard to case. Look-ups with
// it skip that work (the keys of a refresh pass, an item's name for its
// four tariff values).
class IniName {
public:
    IniName() = default;
    explicit IniName(const QByteArray &name);

    // True when nothing is left after trimming: such a name finds nothing.
    bool isEmpty() const { return m_name.isEmpty(); }

private:
    friend class IniSnapshot;
    friend QList<QByteArray> iniValuesOfSection(QByteArrayView, const QList<IniKeyWanted> &);
    QByteArray m_name;  // trimmed, original case
    size_t m_hash = 0;
};

// A key wanted from one section, with the default for when it is missing.
struct IniKeyWanted {
    IniName key;
    QByteArray defaultValue;
};

// The values of the keys in content that holds one section: its header line,
// then its lines (lines before the header belong to no section). Value i is
// what IniSnapshot::value() gives for the section's name and wanted[i] in a
// file where no other header names that section, found in one pass over the
// lines without a table of every key.
QList<QByteArray> iniValuesOfSection(QByteArrayView sectionContent, const QList<IniKeyWanted> &wanted);

// One read of an INI file, answering any number of look-ups by the same rules
// as readIniValue. For operations that need many values at once (a list
// reload, a refresh pass); never kept across operations. Holds the content
// it was made from (shared, not copied); names and values are folded and
// finished as they are looked up, not when the content is parsed.
class IniSnapshot {
public:
    // An empty snapshot: every look-up gives its default.
    IniSnapshot() = default;
    // Reads and parses the file once; a missing file gives an empty snapshot.
    static IniSnapshot read(const QByteArray &path);
    // Parses the given content.
    static IniSnapshot fromContent(const QByteArray &content);

    QByteArray value(const QByteArray &section, const QByteArray &key,
                     const QByteArray &defaultValue = {}) const;
    QByteArray value(const IniName &section, const IniName &key, const QByteArray &defaultValue = {}) const;

    // True when a look-up with this section name reaches a section of the
    // content (whether or not it has keys).
    bool hasSection(const QByteArray &section) const;

private:
    friend QByteArray readIniValueIn(const QByteArray &, const QByteArray &, const QByteArray &,
                                     const QByteArray &);

    // A name as found in the content or given by a caller, with its hash;
    // keys of the value table also carry the number of their section.
    struct Entry {
        QByteArrayView name;
        size_t hash = 0;
        qsizetype section = -1;
        bool operator==(const Entry &other) const;
        friend size_t qHash(const Entry &entry, size_t) { return entry.hash; }
    };
    struct ValueSpan {
        qsizetype start = 0;
        qsizetype size = 0;
    };

    // Parses the content; with onlySection, keeps that section alone and
    // stops reading after it.
    static IniSnapshot parse(const QByteArray &content, const IniName *onlySection);
    void addSection(QByteArrayView name, qsizetype &current);
    void addKey(QByteArrayView name, QByteArrayView value, qsizetype current);
    qsizetype sectionNumber(QByteArrayView name, size_t hash) const;
    QByteArray lookUp(QByteArrayView section, size_t sectionHash, QByteArrayView key, size_t keyHash,
                      const QByteArray &defaultValue) const;

    QByteArray m_content;               // the views of both tables point into it
    QHash<Entry, qsizetype> m_sections; // first section of each name -> its number
    QHash<Entry, ValueSpan> m_values;   // (section number, first key of each name) -> raw value
};

// One line of INI content as the reader sees it. Offsets count bytes from the
// start of the content; the views point into it.
struct IniLine {
    enum class Kind { Other, Header, Key };

    qsizetype start = 0;    // first byte of the line
    qsizetype bodyEnd = 0;  // first byte of the line end (or the end of the content)
    qsizetype end = 0;      // first byte after the line end
    Kind kind = Kind::Other;
    QByteArrayView body;    // the line without its line end
    QByteArrayView name;    // Header: the trimmed name between "[" and "]"; Key: the trimmed key
    QByteArrayView value;   // Key: the bytes after the first "=", untrimmed
    bool hasLineEnd = false;  // false only for a last line without a line end
};

// The lines of INI content one after the other, without copying any of it.
class IniLineReader {
public:
    explicit IniLineReader(QByteArrayView content) : m_content(content) {}

    // The next line; false after the last one.
    bool next(IniLine &line);

private:
    qsizetype nextOf(char byte, qsizetype &cached) const;

    QByteArrayView m_content;
    qsizetype m_position = 0;
    // Where the next line feed and carriage return are (the content's size
    // when there is none), kept so that a file of one kind of line end is
    // not searched for the other on every line.
    qsizetype m_nextLineFeed = -1;
    qsizetype m_nextCarriageReturn = -1;
};

// Calls visit for every line of the content in order, until it returns false.
template<typename Visit>
void forEachIniLine(QByteArrayView content, Visit &&visit)
{
    IniLineReader reader(content);
    IniLine line;
    while (reader.next(line)) {
        if (!visit(std::as_const(line)))
            return;
    }
}

