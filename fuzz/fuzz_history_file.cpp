// Reads arbitrary bytes as a month's history file and checks that the fast
// reader gives exactly the records and the unreadable-line count of the plain
// one; that damage stays on its own line (the reading of the bytes before the
// first zero byte is where the reading of all begins); and that a line of
// eleven fields placed between two copies of the bytes comes back as the same
// eleven texts, whatever the bytes around it hold.

#include "foundation/texts.h"
#include "history/history_file.h"
#include "history/history_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

const QByteArray kLineEnd("\r\n");

// Whether the records of part, from its first, stand in whole at index at
// of whole.
bool holdsRecordsAt(const HistoryRecords &whole, qsizetype at, const HistoryRecords &part)
{
    for (qsizetype record = 0; record < part.count(); ++record) {
        if (whole.fieldCount(at + record) != part.fieldCount(record))
            return false;
        for (qsizetype field = 0; field < part.fieldCount(record); ++field) {
            if (whole.field(at + record, field) != part.field(record, field))
                return false;
        }
    }
    return true;
}

// Compared in place, without making lists of the fast reader's records: the
// target runs millions of times.
bool sameRecords(const HistoryRecords &records, const QList<QList<QByteArray>> &lists)
{
    if (records.count() != lists.size())
        return false;
    for (qsizetype record = 0; record < records.count(); ++record) {
        if (records.fieldCount(record) != lists[record].size())
            return false;
        for (qsizetype field = 0; field < records.fieldCount(record); ++field) {
            if (records.field(record, field) != lists[record][field])
                return false;
        }
    }
    return true;
}

HistoryRecords checkReadersAgree(const QByteArray &bytes, const HistoryReading &plain)
{
    HistoryRecords fast = HistoryRecords::fromBytes(bytes);
    require(fast.unreadableLines() == plain.unreadableLines);
    require(sameRecords(fast, plain.records));
    return fast;
}

// Without a zero byte the reading is what it was when the first zero byte
// ended the whole text; with one, that older reading, of the bytes before the
// zero, is where today's begins.
void checkDamageStaysOnItsLine(const QByteArray &bytes, const HistoryReading &plain)
{
    const qsizetype zero = bytes.indexOf('\0');
    require((zero >= 0) == (plain.unreadableLines > 0));
    if (zero < 0)
        return;
    QList<QList<QByteArray>> before;
    for (const QByteArray &line : historyLines(bytes.left(zero)))
        before.append(splitText(line, "@"));
    require(plain.records.mid(0, before.size()) == before);
}

// Eleven fields made from the bytes: without zero bytes, line ends or "@",
// never ending on a lead byte that would take the separator after it, and
// each starting with its number so that none is empty.
QList<QByteArray> elevenFieldsFrom(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\0' && c != '\r' && c != '\n' && c != '@')
            text += c;
    }
    QList<QByteArray> fields;
    for (int i = 0; i < 11; ++i)
        fields.append(QByteArray::number(i));
    qsizetype character = 0;
    for (qsizetype at = 0; at < text.size(); ++character) {
        const qsizetype width = characterWidth(text, at);
        if (width == 2 || !isLeadByte(text[at]))
            fields[character % 11] += text.mid(at, width);
        at += width;
    }
    return fields;
}

// The bytes, a line of eleven fields, the bytes again: each part reads as it
// does alone. The "\n" ends any character the bytes leave open, so the CR LF
// after it always ends a line. The fast reader does the reading here, for
// speed; checkReadersAgree ties it to the plain one.
void checkElevenFieldLineComesBack(const QByteArray &bytes, const HistoryRecords &records)
{
    const QList<QByteArray> fields = elevenFieldsFrom(bytes);
    const QByteArray head = bytes + "\n" + kLineEnd;
    const HistoryRecords headRecords = HistoryRecords::fromBytes(head);
    const HistoryRecords fileRecords = HistoryRecords::fromBytes(head + fields.join('@') + kLineEnd + bytes);

    const qsizetype line = headRecords.count();
    require(fileRecords.count() == line + 1 + records.count());
    require(fileRecords.unreadableLines() == headRecords.unreadableLines() + records.unreadableLines());
    require(holdsRecordsAt(fileRecords, 0, headRecords));
    require(fileRecords.fieldCount(line) == fields.size());
    for (qsizetype field = 0; field < fields.size(); ++field)
        require(fileRecords.field(line, field) == fields[field]);
    require(holdsRecordsAt(fileRecords, line + 1, records));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const HistoryReading plain = readHistoryBytes(bytes);
    const HistoryRecords records = checkReadersAgree(bytes, plain);
    checkDamageStaysOnItsLine(bytes, plain);
    checkElevenFieldLineComesBack(bytes, records);
    return 0;
}
