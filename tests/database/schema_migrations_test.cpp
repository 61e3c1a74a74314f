/*
 * GoogleTest fixture that runs migrateSchema against a scratch PostgreSQL database, skipping each
 * test when no test server is set up. SetUp opens m_database on the scratch database. The helpers
 * read the recorded version with readSchemaVersion, test for a table with to_regclass, and run a
 * statement while keeping the server's error text. The tests cover migrating an empty database and
 * rerunning, refusing a newer one, a failing step, several threads migrating at once, and the
 * rules the created tables enforce.
 */
#include "database/schema_migrations.h"

#include "database/database_connection.h"
#include "tests/support/test_database.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

class SchemaMigrations : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips before m_scratch is emplaced, so a skipped test creates no database; the optional
        // lets the fixture exist without one.
        if (const QString missing = testServerMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        m_scratch.emplace();
        m_database = m_scratch->connection();
    }

    int version()
    {
        // Stays -1, with a non-fatal failure recorded, when the version cannot be read; a database
        // never migrated reads 0.
        int found = -1;
        const Result read = readSchemaVersion(m_database, found);
        EXPECT_TRUE(read.ok()) << read.message().toStdString();
        return found;
    }

    bool tableExists(const char *name)
    {
        // to_regclass yields NULL for a missing relation instead of raising an error, so the query
        // gives false rather than failing; the name is spliced into the SQL text as is.
        return m_scratch->value(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(name)))
            .toBool();
    }

    // Runs an insert, giving whether the server took it, and why not.
    bool accepts(const QString &statement, QString &why)
    {
        QSqlQuery query(m_database);
        const bool done = query.exec(statement);
        // The error text is taken whatever the outcome, so the caller can print it only when its
        // expectation fails.
        why = query.lastError().text();
        return done;
    }

    std::optional<ScratchDatabase> m_scratch;
    QSqlDatabase m_database;
};

TEST_F(SchemaMigrations, EmptyDatabaseReachesTheCurrentVersionAndARerunChangesNothing)
{
    EXPECT_EQ(version(), 0);
    const Result first = migrateSchema(m_database);
    ASSERT_TRUE(first.ok()) << first.message().toStdString();
    EXPECT_EQ(version(), currentSchemaVersion());
    for (const char *table : {"items", "uses", "records", "koravel_schema_version"})
        EXPECT_TRUE(tableExists(table)) << table;

    // Counted before and after the rerun: a second migration must record no version again.
    const QVariant rowsBefore = m_scratch->value(QStringLiteral("SELECT count(*) FROM koravel_schema_version"));
    const Result again = migrateSchema(m_database);
    ASSERT_TRUE(again.ok()) << again.message().toStdString();
    EXPECT_EQ(m_scratch->value(QStringLiteral("SELECT count(*) FROM koravel_schema_version")), rowsBefore);
}

TEST_F(SchemaMigrations, NewerDatabaseIsRefusedUntouched)
{
    ASSERT_TRUE(migrateSchema(m_database).ok());
    const int newer = currentSchemaVersion() + 1;
    // A version above any this program knows, written by hand; version() must still read it
    // afterwards, so the refused run changed nothing.
    m_scratch->exec(QStringLiteral("INSERT INTO koravel_schema_version (version) VALUES (%1)").arg(newer));
    const Result refused = migrateSchema(m_database);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("比本程序所知的")))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(m_scratch->uri().database)) << refused.message().toStdString();
    EXPECT_EQ(version(), newer);
}

// A step that fails halfway leaves nothing of itself; the steps before it
// stay, and the connection can go on.
TEST_F(SchemaMigrations, EachStepIsWholeOrAbsent)
{
    // Step 2 creates a table and inserts into it before its third statement fails on a missing
    // table.
    const QList<SchemaMigration> steps = {
        {1, {QStringLiteral("CREATE TABLE first_step (x integer)")}},
        {2, {QStringLiteral("CREATE TABLE second_step (x integer)"),
             QStringLiteral("INSERT INTO second_step VALUES (1)"),
             QStringLiteral("INSERT INTO no_such_table VALUES (1)")}},
    };
    const Result failed = migrateSchema(m_database, steps);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.message().contains(QStringLiteral("第 2 版"))) << failed.message().toStdString();
    // Version 1 and its table stay while second_step is gone: each step commits on its own, and a
    // failing one is rolled back whole.
    EXPECT_EQ(version(), 1);
    EXPECT_TRUE(tableExists("first_step"));
    EXPECT_FALSE(tableExists("second_step"));

    // Runs again on the same connection from version 1 with step 2 corrected, so the failure left
    // the connection usable.
    const QList<SchemaMigration> fixed = {steps[0], {2, {QStringLiteral("CREATE TABLE second_step (x integer)")}}};
    ASSERT_TRUE(migrateSchema(m_database, fixed).ok());
    EXPECT_EQ(version(), 2);
}

// Several desks starting on an empty database at once: every one succeeds
// and each step is applied once.
TEST_F(SchemaMigrations, DesksStartingTogetherMigrateOnce)
{
    // Four threads, each with its own connection under a per-thread name, migrate the same empty
    // database; each stores the result message, which is empty when it succeeded.
    const DatabaseUri uri = m_scratch->uri();
    std::vector<QString> failures(4);
    std::vector<std::thread> desks;
    for (auto &failure : failures) {
        desks.emplace_back([&uri, &failure] {
            const QString name = connectionNameForThisThread(QStringLiteral("desk"));
            {
                QSqlDatabase database;
                Result done = openDatabase(uri, name, database);
                if (done)
                    done = migrateSchema(database);
                failure = done.message();
            }
            closeDatabase(name);
        });
    }
    for (std::thread &desk : desks)
        desk.join();
    for (const QString &failure : failures)
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // A row count equal to the current version means no step was recorded twice despite the race.
    EXPECT_EQ(m_scratch->value(QStringLiteral("SELECT count(*) FROM koravel_schema_version")).toInt(),
              currentSchemaVersion());
}

struct Constraint {
    const char *what;
    const char *statement;
    bool accepted;
};

// The rules the tables hold whoever writes to them.
TEST_F(SchemaMigrations, TablesHoldTheirRules)
{
    ASSERT_TRUE(migrateSchema(m_database).ok());
    // Item A01 with display order 1 is the row that the later name, order, use and record rows
    // collide with.
    m_scratch->exec(QStringLiteral(
        "INSERT INTO items (name, display_order, initial_period, initial_fee, minimum_unit, overtime_price) "
        "VALUES ('A01', 1, 240, 70, 30, 20)"));
    // Rows run in order and build on one another: the second running use is refused only because
    // the first was accepted, while an ended use of the same item is allowed. Tariff columns take
    // 99999 but not 100000 or -1, and a name differing only in ASCII case counts as the same. A
    // record needs either texts or raw bytes, never both or neither; identical raw lines are
    // allowed, but one item and start text bill once across months.
    const Constraint rows[] = {
        {"tariff at the top", "INSERT INTO items (name, display_order, initial_period) VALUES ('A02', 2, 99999)", true},
        {"tariff above the top", "INSERT INTO items (name, display_order, initial_fee) VALUES ('A03', 3, 100000)", false},
        {"tariff below zero", "INSERT INTO items (name, display_order, minimum_unit) VALUES ('A04', 4, -1)", false},
        {"hand-edited tariff kept as text",
         "INSERT INTO items (name, display_order, overtime_price_text) VALUES ('A05', 5, '二十')", true},
        {"same name", "INSERT INTO items (name, display_order) VALUES ('A01', 6)", false},
        {"same name but for ASCII case", "INSERT INTO items (name, display_order) VALUES ('a01', 7)", false},
        {"empty name", "INSERT INTO items (name, display_order) VALUES ('', 8)", false},
        {"same display order", "INSERT INTO items (name, display_order) VALUES ('B01', 1)", false},
        {"a running use", "INSERT INTO uses (item_id, start_text) SELECT id, '2025/07/04 14:03:09' FROM items WHERE name = 'A01'", true},
        {"a second running use of the item", "INSERT INTO uses (item_id, start_text) SELECT id, 'x' FROM items WHERE name = 'A01'", false},
        {"an ended use beside the running one",
         "INSERT INTO uses (item_id, start_text, ended_at) SELECT id, 'x', now() FROM items WHERE name = 'A01'", true},
        {"a record", "INSERT INTO records (month, item_name, start_text, total_fee_yuan) "
                     "VALUES (202507, 'A01', '2025/07/04 14:03:09', 100)", true},
        {"the same use billed twice", "INSERT INTO records (month, item_name, start_text) "
                                      "VALUES (202508, 'A01', '2025/07/04 14:03:09')", false},
        {"an unreadable line as bytes", "INSERT INTO records (month, raw_line) VALUES (202507, '\\xb0a1'::bytea)", true},
        {"a second identical unreadable line", "INSERT INTO records (month, raw_line) VALUES (202507, '\\xb0a1'::bytea)", true},
        {"neither texts nor bytes", "INSERT INTO records (month) VALUES (202507)", false},
        {"texts and bytes", "INSERT INTO records (month, item_name, raw_line) VALUES (202507, 'B', 'x'::bytea)", false},
        {"month 13", "INSERT INTO records (month, raw_line) VALUES (202513, 'x'::bytea)", false},
        {"month 0", "INSERT INTO records (month, raw_line) VALUES (202500, 'x'::bytea)", false},
        {"amounts beyond 32 bits", "INSERT INTO records (month, item_name, start_text, total_fee_yuan) "
                                   "VALUES (202507, 'A01', 'y', 3000000000)", true},
    };
    for (const Constraint &row : rows) {
        QString why;
        EXPECT_EQ(accepts(QString::fromUtf8(row.statement), why), row.accepted)
            << row.what << ": " << why.toStdString();
    }
}

}  // namespace
