// What only the files store does: where its months come from, and the watch
// on the settings file. The commands are tested for every store in
// store_contract_test.cpp.

#include "store/files_store.h"

#include "foundation/file_change_watch.h"
#include "foundation/files.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char name[] = "files_store_test";
char *argv[] = {name, nullptr};

TEST(FilesStore, AMonthNamesAFileOfTheHistoryFolderAndNoOtherFile)
{
    TestStorage storage;
    storage.copySettingsFixture();
    writeFileBytes(storage.historyPath(), fixtureBytes("202507.WD.txt"));
    writeFileBytes(storage.folder() + "notes.WD.txt", "elsewhere");
    FilesStore &store = storage.store();

    QByteArray content;
    ASSERT_TRUE(store.readHistoryMonth("202507.WD", content).ok());
    EXPECT_EQ(content, fixtureBytes("202507.WD.txt"));
    // A month without a file is an empty month.
    EXPECT_TRUE(store.readHistoryMonth("202506.WD", content).ok());
    EXPECT_TRUE(content.isEmpty());

    // Names that would reach outside the folder are refused, whatever is there.
    const char *const outside[] = {"", ".", "..", "../notes.WD", "../ROOMSETTING.ini.", "a/b", "..\\notes.WD"};
    for (const char *month : outside) {
        content = "stale";
        const Result refused = store.readHistoryMonth(month, content);
        EXPECT_FALSE(refused.ok()) << month;
        EXPECT_TRUE(content.isEmpty()) << month;
    }
}

TEST(FilesStore, TellsOfAChangeOfTheSettingsFileWhileSomeoneListens)
{
    QCoreApplication application(argc, argv);
    TestStorage storage;
    storage.copySettingsFixture();
    FilesStore &store = storage.store();
    int told = 0;
    QObject::connect(&store, &Store::changedElsewhere, &application, [&told] { ++told; });

    // Another program replaces the file.
    writeFileBytes(storage.settingsPath(), storage.settingsBytes() + "\r\n");
    const QDeadlineTimer deadline(10 * FileChangeWatch::kSettleMs);
    while (told == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(told, 1);
}

} // namespace
