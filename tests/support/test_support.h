#pragma once

#include "foundation/datetime.h"
#include "history/history_file.h"
#include "store/files_store.h"
#include "store/item_commands.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QAbstractItemModel;

// Helpers shared by the tests.

// Every row of a table model as its cells' display texts.
QList<QStringList> rowsOf(const QAbstractItemModel *model);

// GBK bytes of a UTF-8 literal: gbk("空闲中").
QByteArray gbk(const char *utf8);

// The bill of A01 checked out after 5 h 22 min 31 s (start 2025/07/04
// 14:03:09, 240 minutes for 70, 30-minute units at 20 an hour), GBK.
HistoryRecord exampleHistoryRecord();

// The bytes of a file in tests/data.
QByteArray fixtureBytes(const char *name);

// Raw file access for checking what the program wrote.
QByteArray readFileBytes(const QByteArray &gbkPath);

// The positive whole number in the environment variable, or fallback when it
// is unset or not one: how long-running tests let a run ask for more or less.
int positiveEnvironmentInt(const char *name, int fallback);
void writeFileBytes(const QByteArray &gbkPath, const QByteArray &bytes);

// A file of the test's own, in a temporary folder deleted with the object;
// the file itself does not exist until written.
class ScratchFile {
public:
    explicit ScratchFile(const char *name = "ROOMSETTING.ini");

    // GBK paths of the file and of its folder (without a trailing separator).
    const QByteArray &path() const { return m_path; }
    QByteArray folder() const;

    void write(const QByteArray &content) const;
    QByteArray content() const;
    bool exists() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// A storage folder of the test's own, deleted with the object. The
// constructor runs startUpIn on it, so storagePaths() points inside it, and
// store() is the files store over those paths, for the windows under test
// (which must go before this object).
class TestStorage {
public:
    explicit TestStorage(DateTime startTime = 45842.0 /* 2025-07-04 */);
    ~TestStorage();

    FilesStore &store() const { return *m_store; }

    // GBK path of the folder, ending in the separator.
    QByteArray folder() const { return m_folder; }
    QByteArray settingsPath() const;
    QByteArray historyPath() const;

    // Puts bytes into the settings file; a fixture by name.
    void writeSettings(const QByteArray &bytes) const;
    void copySettingsFixture(const char *name = "ROOMSETTING.ini") const;
    QByteArray settingsBytes() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_folder;
    std::unique_ptr<FilesStore> m_store;
};

// The item as the settings file holds it now: what an operator looking at
// the list would have seen, for the commands that check it.
SeenItem seenNow(const QByteArray &settingsPath, const QByteArray &name);

// While it lives, no file of this process grows beyond the given size: a
// write past it fails (EFBIG) as on a full disk, whoever runs the test, root
// included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 m_before = 0;
};

// While it lives, the process's local time zone is the named one (TZ, as in
// "Europe/Berlin"); the zone before comes back afterwards.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char *zone);
    ~LocalTimeZone();
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    bool m_hadZone = false;
    QByteArray m_zoneBefore;
};
