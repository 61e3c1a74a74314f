#include "store/sql_store.h"

#include "database/schema_migrations.h"
#include "foundation/codepage.h"
#include "foundation/stored_texts.h"
#include "store/files_transfer.h"
#include "store/sql_rows.h"
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <chrono>
#include <thread>

namespace {

const QByteArray kItem = "R0";
const QByteArray kItemSettings = "[R0]\r\n"
                                 "\xb3\xf5\xca\xbc\xca\xb1\xb6\xce=240\r\n"       // 初始时段
                                 "\xb3\xf5\xca\xbc\xb7\xd1\xd3\xc3=70\r\n"        // 初始费用
                                 "\xd7\xee\xd0\xa1\xb5\xa5\xce\xbb=30\r\n"        // 最小单位
                                 "\xb3\xac\xca\xb1\xb5\xa5\xbc\xdb=20\r\n"        // 超时单价
                                 "\xd7\xb4\xcc\xac=\xbf\xd5\xcf\xd0\xd6\xd0\r\n"  // 状态=空闲中
                                 "\xbf\xaa\xca\xbc\xca\xb1\xbc\xe4=\xce\xde\r\n"; // 开始时间=无

// A desk whose command waits for the item's lock while another desk starts
// the item and commits: the command sees the use the other desk started, not
// the item as it was when the command's first statement began, and is
// refused as changed elsewhere; the store stays available.
TEST(SqlStoreLocks, ACommandThatWaitedForTheLockSeesWhatTheOtherDeskCommitted)
{
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    needCoreApplication();
    ScratchDatabase database;
    {
        QSqlDatabase setup = database.connection(QStringLiteral("setup"));
        SettingsRows rows;
        ASSERT_TRUE(migrateSchema(setup));
        ASSERT_TRUE(settingsToRows(kItemSettings, rows));
        ASSERT_TRUE(insertSettingsRows(setup, rows));
    }
    SqlStore desk(database.uri(), 202507, QStringLiteral("front"));
    ASSERT_TRUE(desk.open());

    // The other desk holds the item's lock, then starts a use and commits.
    QSqlDatabase other = database.connection(QStringLiteral("other desk"));
    QSqlQuery holding(other);
    ASSERT_TRUE(other.transaction());
    ASSERT_TRUE(holding.exec(QStringLiteral("SELECT id FROM items WHERE name = 'R0' FOR UPDATE")));
    std::thread committing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QSqlQuery start(other);
        start.exec(QStringLiteral("INSERT INTO uses (item_id, started_at, start_text, desk) "
                                  "SELECT id, now(), '2025/07/04 10:00:00', 'bar' FROM items WHERE name = 'R0'"));
        other.commit();
    });
    const Result started = desk.startTiming({kItem, storedtext::kIdle, storedtext::kNone}, "2025/07/04 10:00:05");
    committing.join();

    EXPECT_FALSE(started.ok());
    EXPECT_TRUE(started.message().contains(QStringLiteral("其他电脑"))) << started.message().toStdString();
    EXPECT_TRUE(desk.unavailableReason().isEmpty()) << desk.unavailableReason().toStdString();
    QSqlQuery running(database.connection());
    ASSERT_TRUE(running.exec(QStringLiteral("SELECT count(*) FROM uses WHERE ended_at IS NULL")) && running.next());
    EXPECT_EQ(running.value(0).toInt(), 1);
}

} // namespace
