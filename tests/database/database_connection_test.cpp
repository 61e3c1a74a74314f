#include "database/database_connection.h"

#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

class DatabaseConnection : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = testServerMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        m_scratch.emplace();
    }

    std::optional<ScratchDatabase> m_scratch;
};

// A time written by one desk reads back as the same instant on another,
// whatever the local zones, across a change of summer time included.
TEST_F(DatabaseConnection, TimesKeepTheirInstant)
{
    LocalTimeZone berlin("Europe/Berlin");
    m_scratch->exec(QStringLiteral("CREATE TABLE times (id integer PRIMARY KEY, at timestamptz NOT NULL)"));
    const QDateTime times[] = {
        QDateTime(QDate(2025, 7, 4), QTime(14, 3, 9)),
        QDateTime(QDate(2025, 3, 30), QTime(1, 59, 59)),  // the last second before summer time
        QDateTime(QDate(2025, 3, 30), QTime(3, 0, 0)),    // the first of it
        QDateTime(QDate(2025, 10, 26), QTime(2, 30, 0)),  // an hour that comes twice
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
    };
    QSqlDatabase desk = m_scratch->connection(QStringLiteral("desk"));
    int id = 0;
    for (const QDateTime &time : times) {
        QSqlQuery insert(desk);
        insert.prepare(QStringLiteral("INSERT INTO times VALUES (?, ?)"));
        insert.addBindValue(++id);
        insert.addBindValue(time);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    // A local time means another instant in another zone: the instants
    // are taken while the writing desk's zone holds.
    std::vector<qint64> instants;
    for (const QDateTime &time : times)
        instants.push_back(time.toSecsSinceEpoch());
    LocalTimeZone shanghai("Asia/Shanghai");
    QSqlDatabase other = m_scratch->connection(QStringLiteral("other desk"));
    QSqlQuery read(other);
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT at, extract(epoch FROM at)::bigint FROM times ORDER BY id")));
    for (const qint64 instant : instants) {
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.value(0).toDateTime().toSecsSinceEpoch(), instant);
        EXPECT_EQ(read.value(1).toLongLong(), instant);
    }
}

TEST_F(DatabaseConnection, AFailureNamesHostAndDatabase)
{
    DatabaseUri missing = m_scratch->uri();
    missing.database = QStringLiteral("没有这个库");
    QSqlDatabase database;
    const Result opened = openDatabase(missing, QStringLiteral("missing"), database);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.message().contains(QStringLiteral("没有这个库"))) << opened.message().toStdString();
    EXPECT_TRUE(opened.message().contains(missing.hostForDisplay())) << opened.message().toStdString();
    EXPECT_FALSE(database.isOpen());
    database = QSqlDatabase();
    closeDatabase(QStringLiteral("missing"));
}

// A program started with --store gets the test's database.
TEST_F(DatabaseConnection, TheScratchUriReadsBackAsItsDatabase)
{
    DatabaseUri read;
    const Result parsed = parseDatabaseUri(m_scratch->uriText(), read);
    ASSERT_TRUE(parsed.ok()) << parsed.message().toStdString();
    EXPECT_EQ(read, m_scratch->uri()) << m_scratch->uriText().toStdString();
}

// Each thread has its own connection name, so no two threads share one.
TEST_F(DatabaseConnection, EachThreadHasItsOwnConnectionName)
{
    const QString here = connectionNameForThisThread(QStringLiteral("store"));
    QString there;
    std::thread([&there] { there = connectionNameForThisThread(QStringLiteral("store")); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(here, connectionNameForThisThread(QStringLiteral("store")));
    EXPECT_TRUE(here.startsWith(QStringLiteral("store@")));
}

}  // namespace
