#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The records of one month file, held compactly for a month of many records:
// the file's bytes once, and for every field where it starts. A field is a
// view into those bytes; nothing is copied or converted until someone asks for
// a field. Copies share the data, so a reading can be handed between threads
// cheaply.
//
// The records and the count of unreadable lines are exactly those of the
// plain reading, readHistoryBytes (history_file.h).
class HistoryRecords {
public:
    // Byte count beyond which a file is not read: positions are kept in 32
    // bits.
    static constexpr qsizetype kMaxBytes = 0xFFFFFFFE;

    HistoryRecords() = default;
    // The records given field by field; implicit, so that code holding lists
    // (tests, the plain reading) can pass them where records are expected.
    // Together the fields must stay below kMaxBytes.
    HistoryRecords(const QList<QList<QByteArray>> &records);

    // Reads month-file bytes by the reading rules. Bytes beyond kMaxBytes
    // give no records at all.
    static HistoryRecords fromBytes(QByteArray bytes);

    qsizetype count() const { return m_recordEnds.size(); }
    bool isEmpty() const { return count() == 0; }
    // Number of fields of the record, 0 <= record < count().
    qsizetype fieldCount(qsizetype record) const;
    // The field's bytes, 0 <= field < fieldCount(record). Valid while this
    // object, or a copy of it, lives.
    QByteArrayView field(qsizetype record, qsizetype field) const;
    // Lines that held a zero byte and so could not be read in full.
    qsizetype unreadableLines() const { return m_unreadableLines; }

    // Every record as a list of its fields.
    QList<QList<QByteArray>> toLists() const;

private:
    class Scanner;

    QByteArray m_bytes;
    // Start of every field of every record, in file order.
    QList<quint32> m_fieldStarts;
    // Per record, the index of its first field in m_fieldStarts; one more
    // entry at the end closes the last record.
    QList<quint32> m_firstFields{0};
    // Per record, the end of its last field. Every other field ends one byte
    // (the separator) before the next field starts.
    QList<quint32> m_recordEnds;
    qsizetype m_unreadableLines = 0;
};

// Sets records to those of the month file by HistoryRecords::fromBytes. A
// missing file gives no records and succeeds, as an empty one does. A file
// that exists but cannot be read, or holds more than
// HistoryRecords::kMaxBytes, gives no records and a failure naming the file
// and the reason.
Result readHistoryRecords(const QByteArray &path, HistoryRecords &records);
// The month file's bytes for HistoryRecords::fromBytes, with the failures of
// readHistoryRecords: a missing file gives empty bytes and succeeds.
Result readHistoryFileBytes(const QByteArray &path, QByteArray &bytes);
