#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFile;

// A use of an item is known by the item's name and the text of its start time
// as the settings file stores it; its record in a history file is the line
// whose first two fields are exactly those two texts. A use has at most one
// record: a checkout looks here before it appends, and the start-up recovery
// looks here for running items whose checkout was cut short.

// The files where the record of a use may be, each once, in the order to
// search them. A copy of the program records into the file of the month it
// was started in, whatever the month of the checkout. The look-up takes
// historyPath (the file this copy writes to) first, then, newest first, the
// month files of the same folder and name pattern:
// - every one from the month of the use's start through the current month,
//   the latest of the clock's month (currentDateTime), historyPath's and the
//   start's, so a clock set back still reaches the files being written;
// - an earlier one only when it was modified since a day before the use's
//   start (a copy started months ago that is still recording).
// Month files that do not exist are left out; the folder is listed once, not
// every month probed. A start time that does not read as a date-time gives
// historyPath and the month before it. A historyPath whose file name does not
// start with yyyyMM gives itself alone.
QList<QByteArray> historyFilesOfUse(const QByteArray &historyPath, const QByteArray &startTime);
// The files of many uses at once (the start-up recovery): the union of
// historyFilesOfUse over the start times, each file once, so that reading
// them reads no file twice.
QList<QByteArray> historyFilesOfUses(const QByteArray &historyPath, const QList<QByteArray> &startTimes);

// One record found: the file it is in and its fields.
struct RecordOfUse {
    QByteArray path;
    QList<QByteArray> fields;
};

// The history files read once, for any number of look-ups.
class RecordedUses {
public:
    // Missing or unreadable files count as empty. Like readHistoryFile, lines
    // end at CR LF and a zero byte ends only the reading of its own line.
    static RecordedUses read(const QList<QByteArray> &paths);

    RecordedUses();
    ~RecordedUses();
    RecordedUses(RecordedUses &&) noexcept;
    RecordedUses &operator=(RecordedUses &&) noexcept;

    // The first record of the use, searching the files in the given order.
    std::optional<RecordOfUse> find(const QByteArray &itemName, const QByteArray &startTime) const;
    // For each use (item name, start time), whether find() would find a
    // record of it; the files are read once for all of them, however many.
    QList<bool> recorded(const QList<std::pair<QByteArray, QByteArray>> &uses) const;
    // True when no file holds any bytes: no use has a record.
    bool isEmpty() const;

private:
    struct File {
        QByteArray path;
        std::unique_ptr<QFile> file;  // open while mapped
        QByteArrayView content;       // the mapped bytes, or empty
    };
    std::vector<File> m_files;
};
