#include "history/history_records.h"

#include "foundation/files.h"
#include "foundation/texts.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

// One pass over the bytes that finds every line end and field separator with
// memchr instead of walking the text character by character. Line ends are
// CR LF wherever they stand (neither CR nor LF is ever a trail byte); the
// field separators, "@", are found by characters within their line.
//
// Why this agrees with walking by characters: a byte below 0x80 always ends a
// character (it is a character of its own or the trail byte of the one before
// it), so whether a byte starts a character depends only on the run of bytes
// of 0x80 or more just before it. An even run is made of whole characters; an
// odd one leaves a lead byte that takes the byte as its trail. Each look back
// stops at a byte below 0x80, and the separators themselves are such bytes, so
// the looks back cover every byte at most once.
class HistoryRecords::Scanner {
public:
    explicit Scanner(HistoryRecords &records)
        : m_records(records), m_data(records.m_bytes.constData()), m_size(records.m_bytes.size())
    {
    }

    void scan()
    {
        m_nextZero = find('\0', 0, m_size);
        for (qsizetype lineStart = 0; lineStart < m_size;) {
            const qsizetype lineEnd = findLineEnd(lineStart);
            addLine(lineStart, lineEnd);
            lineStart = lineEnd + 2;
        }
    }

private:
    // Index of the first byte c in [from, to), or to.
    qsizetype find(char c, qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return to;
        const void *hit = std::memchr(m_data + from, c, size_t(to - from));
        return hit ? static_cast<const char *>(hit) - m_data : to;
    }

    // Whether the byte at index at starts a character, given that the byte at
    // index from does.
    bool startsCharacter(qsizetype from, qsizetype at) const
    {
        qsizetype i = at;
        while (i > from && isLeadByte(m_data[i - 1]))
            --i;
        return (at - i) % 2 == 0;
    }

    // Index of the CR of the first CR LF of the line starting at lineStart,
    // or the size when the line runs to the end of the bytes. Every CR LF
    // ends a line, also after a lead byte: CR is never a trail byte.
    qsizetype findLineEnd(qsizetype lineStart) const
    {
        for (qsizetype lf = find('\n', lineStart, m_size); lf < m_size; lf = find('\n', lf + 1, m_size)) {
            if (lf > lineStart && m_data[lf - 1] == '\r')
                return lf - 1;
        }
        return m_size;
    }

    void addLine(qsizetype start, qsizetype end)
    {
        if (m_nextZero >= end) {
            addRecord(start, end);
            return;
        }
        // A damaged line: read up to its first zero byte.
        ++m_records.m_unreadableLines;
        const qsizetype readableEnd = m_nextZero;
        m_nextZero = find('\0', end, m_size);
        if (readableEnd > start)
            addRecord(start, readableEnd);
    }

    void addRecord(qsizetype start, qsizetype end)
    {
        qsizetype fieldStart = start;
        qsizetype lastFieldEnd = start;
        for (qsizetype at = find('@', start, end); at < end; at = find('@', at + 1, end)) {
            if (!startsCharacter(start, at))
                continue;
            addField(fieldStart);
            lastFieldEnd = at;
            fieldStart = at + 1;
        }
        // An empty last field is dropped, and an empty line has no fields.
        if (fieldStart < end) {
            addField(fieldStart);
            lastFieldEnd = end;
        }
        m_records.m_recordEnds.append(quint32(lastFieldEnd));
        m_records.m_firstFields.append(quint32(m_records.m_fieldStarts.size()));
    }

    void addField(qsizetype start) { m_records.m_fieldStarts.append(quint32(start)); }

    HistoryRecords &m_records;
    const char *m_data;
    qsizetype m_size;
    qsizetype m_nextZero = 0;
};

HistoryRecords::HistoryRecords(const QList<QList<QByteArray>> &records)
{
    // The fields joined by one byte each, so that every field but the last
    // ends one byte before the next starts, as in a file.
    for (const QList<QByteArray> &record : records) {
        for (const QByteArray &field : record) {
            m_fieldStarts.append(quint32(m_bytes.size()));
            m_bytes += field;
            m_bytes += '@';
        }
        m_recordEnds.append(quint32(record.isEmpty() ? m_bytes.size() : m_bytes.size() - 1));
        m_firstFields.append(quint32(m_fieldStarts.size()));
    }
}

HistoryRecords HistoryRecords::fromBytes(QByteArray bytes)
{
    HistoryRecords records;
    if (bytes.size() > kMaxBytes)
        return records;
    // Room for a month of ordinary records (about ten bytes a field, a
    // hundred a line) from the start, so the lists seldom have to grow.
    records.m_fieldStarts.reserve(bytes.size() / 10 + 16);
    records.m_recordEnds.reserve(bytes.size() / 100 + 4);
    records.m_firstFields.reserve(bytes.size() / 100 + 5);
    records.m_bytes = std::move(bytes);
    Scanner(records).scan();
    return records;
}

qsizetype HistoryRecords::fieldCount(qsizetype record) const
{
    Q_ASSERT(record >= 0 && record < count());
    const quint32 *firstFields = m_firstFields.constData();
    return qsizetype(firstFields[record + 1]) - qsizetype(firstFields[record]);
}

QByteArrayView HistoryRecords::field(qsizetype record, qsizetype field) const
{
    Q_ASSERT(field >= 0 && field < fieldCount(record));
    const quint32 *starts = m_fieldStarts.constData() + m_firstFields.constData()[record];
    const qsizetype start = starts[field];
    const qsizetype end = field + 1 < fieldCount(record) ? qsizetype(starts[field + 1]) - 1
                                                           : qsizetype(m_recordEnds.constData()[record]);
    return QByteArrayView(m_bytes.constData() + start, end - start);
}

QList<QList<QByteArray>> HistoryRecords::toLists() const
{
    QList<QList<QByteArray>> lists;
    lists.reserve(count());
    for (qsizetype record = 0; record < count(); ++record) {
        QList<QByteArray> fields;
        fields.reserve(fieldCount(record));
        for (qsizetype i = 0; i < fieldCount(record); ++i)
            fields.append(field(record, i).toByteArray());
        lists.append(std::move(fields));
    }
    return lists;
}

Result readHistoryFileBytes(const QByteArray &path, QByteArray &bytes)
{
    bytes.clear();
    // Checked before reading, so an oversized file is never held in memory.
    const QFileInfo info(platformPath(path));
    if (info.isFile() && info.size() > HistoryRecords::kMaxBytes)
        return Result::failure(
                QStringLiteral("历史记录文件 %1 超过 4 GB，无法读取。").arg(QDir::toNativeSeparators(info.filePath())));
    return readFileForRewrite(path, bytes);
}

Result readHistoryRecords(const QByteArray &path, HistoryRecords &records)
{
    records = {};
    QByteArray bytes;
    const Result read = readHistoryFileBytes(path, bytes);
    if (read)
        records = HistoryRecords::fromBytes(std::move(bytes));
    return read;
}
