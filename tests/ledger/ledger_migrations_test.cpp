// The ledger file's versions: an empty file gets every step, a file of each
// older version the steps it lacks with its rows kept, a file of a newer
// version is refused untouched with a message.

#include "database/schema_migrations.h"
#include "ledger/ledger.h"
#include "ledger/ledger_migrations.h"
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

namespace {

// A connection name of the test's own, so its raw access never clashes with the ledger's
// connection.
const QString kConnection = QStringLiteral("migrations-test");

class LedgerMigrations : public testing::Test {
protected:
    // Closing the raw connection after each test releases the file before the temporary folder is
    // removed.
    void TearDown() override { closeRaw(); }

    QString path() const { return m_dir.filePath(QStringLiteral("koravel-ledger.sqlite")); }

    // Returns the open raw connection, or opens one on path() the first time; later calls reuse it
    // until closeRaw().
    QSqlDatabase raw()
    {
        if (QSqlDatabase::contains(kConnection))
            return QSqlDatabase::database(kConnection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(path());
        EXPECT_TRUE(db.open());
        return db;
    }
    // removeDatabase is only called after the connection is closed, and no handle is kept here.
    void closeRaw()
    {
        if (QSqlDatabase::contains(kConnection)) {
            QSqlDatabase::database(kConnection, false).close();
            QSqlDatabase::removeDatabase(kConnection);
        }
    }
    // Returns -1 if the version could not be read, which never matches a real version.
    int version()
    {
        QSqlDatabase db = raw();
        int found = -1;
        EXPECT_TRUE(readSchemaVersion(db, QLatin1String(kLedgerVersionTable), found).ok());
        return found;
    }

    QTemporaryDir m_dir;
};

TEST_F(LedgerMigrations, AnEmptyFileGetsEveryStepInWalModeAndAReopenChangesNothing)
{
    // The temporary QFile closes at the end of the statement, leaving a file of zero bytes.
    QFile(path()).open(QIODevice::WriteOnly);  // an empty file, as a copy cut short leaves it
    // The second opening must find the current version and apply nothing more.
    for (int opening = 0; opening < 2; ++opening) {
        std::unique_ptr<Ledger> ledger;
        const Result opened = Ledger::openFile(path(), ledger);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    }
    EXPECT_EQ(version(), currentLedgerVersion());
    QSqlQuery query(raw());
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
    // One version row is expected per step, so the count equalling the version shows the reopen
    // added no rows.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(kLedgerVersionTable))) && query.next());
    EXPECT_EQ(query.value(0).toInt(), currentLedgerVersion());
}

TEST_F(LedgerMigrations, EachOlderVersionIsBroughtUpToDateKeepingItsRows)
{
    const QList<SchemaMigration> steps = ledgerMigrations(LedgerDialect::Sqlite);
    // Each pass builds a file with only the first `older` steps. It then checks that opening adds
    // the rest and keeps the row that was inserted.
    for (int older = 1; older < steps.size(); ++older) {
        SCOPED_TRACE(older);
        // The raw connection is closed before the file is removed, so raw() then creates a fresh
        // file.
        closeRaw();
        QFile::remove(path());
        QSqlDatabase db = raw();
        ASSERT_TRUE(migrateSchema(db, steps.mid(0, older), QLatin1String(kLedgerVersionTable)).ok());
        // The insert needs ledger_goods with name and price columns to exist after the first step.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO ledger_goods (name, price) VALUES ('可乐', 500)")));
        std::unique_ptr<Ledger> ledger;
        const Result opened = Ledger::openFile(path(), ledger);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        EXPECT_EQ(version(), currentLedgerVersion());
        QList<Good> goods;
        ASSERT_TRUE(ledger->listGoods(goods).ok());
        EXPECT_EQ(goods.size(), 1);
    }
}

TEST_F(LedgerMigrations, AFileOfANewerVersionIsRefusedUntouched)
{
    {
        std::unique_ptr<Ledger> ledger;
        ASSERT_TRUE(Ledger::openFile(path(), ledger).ok());
    }
    // One past the current version stands in for a file written by a newer program.
    const int newer = currentLedgerVersion() + 1;
    ASSERT_TRUE(QSqlQuery(raw()).exec(
        QStringLiteral("INSERT INTO %1 (version) VALUES (%2)").arg(QLatin1String(kLedgerVersionTable)).arg(newer)));
    // The raw connection is closed so the ledger opens the file alone.
    closeRaw();
    std::unique_ptr<Ledger> ledger;
    const Result opened = Ledger::openFile(path(), ledger);
    EXPECT_FALSE(opened.ok());
    // On refusal no ledger object is handed back.
    EXPECT_FALSE(ledger);
    EXPECT_TRUE(opened.message().contains(path())) << opened.message().toStdString();
    EXPECT_TRUE(opened.message().contains(QStringLiteral("升级"))) << opened.message().toStdString();
    EXPECT_TRUE(opened.message().contains(QString::number(newer))) << opened.message().toStdString();
    // The version is still the newer one, so the refusal changed nothing.
    EXPECT_EQ(version(), newer);
}

// Two programs on one ledger file: a call waits for the other's transaction
// instead of failing.
TEST_F(LedgerMigrations, ACallWaitsWhileAnotherProgramWritesTheFile)
{
    std::unique_ptr<Ledger> ledger;
    ASSERT_TRUE(Ledger::openFile(path(), ledger).ok());
    // Tells the main thread once the other connection holds the write lock.
    std::promise<void> locked;
    std::thread other([&] {
        {
            // Qt connections belong to the thread that made them, so this thread adds its own
            // under another name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path());
            db.open();
            QSqlQuery query(db);
            // BEGIN IMMEDIATE takes the write lock at once, before the insert.
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.exec(QStringLiteral("INSERT INTO ledger_goods (name, price) VALUES ('茶', 300)"));
            locked.set_value();
            // Holds the lock for 400 ms, so addGood below has to wait for the commit.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            query.exec(QStringLiteral("COMMIT"));
        }
        // The inner block has destroyed the query and database handles first, as removeDatabase
        // expects.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    });
    // addGood is only called once the lock is certainly held.
    locked.get_future().wait();
    std::int64_t id = 0;
    const Result added = ledger->addGood(Good{0, QStringLiteral("可乐"), 500, {}, {}, false}, id);
    other.join();
    EXPECT_TRUE(added.ok()) << added.message().toStdString();
    QList<Good> goods;
    ASSERT_TRUE(ledger->listGoods(goods).ok());
    // Two goods means both the other program's row and the waiting call's row went in.
    EXPECT_EQ(goods.size(), 2);
}

TEST_F(LedgerMigrations, AFileThatIsNoDatabaseIsRefusedWithAMessage)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' do not start like a database file, so opening must fail.
    file.write(QByteArray(4096, 'x'));
    file.close();
    std::unique_ptr<Ledger> ledger;
    const Result opened = Ledger::openFile(path(), ledger);
    EXPECT_FALSE(opened.ok());
    // The message names the ledger (账本) so the user knows which file is at fault.
    EXPECT_TRUE(opened.message().contains(QStringLiteral("账本"))) << opened.message().toStdString();
}

// In the shared database the ledger's tables keep a version of their own,
// apart from the store's, and a newer one is refused the same way.
TEST(LedgerInTheSharedDatabase, KeepsItsOwnVersionBesideTheStoresAndRefusesANewerOne)
{
    // Skipped when the test database server cannot be reached, with the reason given.
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    ScratchDatabase scratch;
    QSqlDatabase db = scratch.connection();
    // Brings the store's own tables to their current version before the ledger is opened.
    ASSERT_TRUE(migrateSchema(db).ok());
    {
        std::unique_ptr<Ledger> ledger;
        const Result opened = Ledger::openDatabase(scratch.uri(), ledger);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    }
    // The store and the ledger keep their versions in separate tables and are read separately.
    int storeVersion = 0;
    int ledgerVersion = 0;
    ASSERT_TRUE(readSchemaVersion(db, storeVersion).ok());
    ASSERT_TRUE(readSchemaVersion(db, QLatin1String(kLedgerVersionTable), ledgerVersion).ok());
    EXPECT_EQ(storeVersion, currentSchemaVersion());
    EXPECT_EQ(ledgerVersion, currentLedgerVersion());

    scratch.exec(QStringLiteral("INSERT INTO %1 (version) VALUES (%2)")
                     .arg(QLatin1String(kLedgerVersionTable))
                     .arg(currentLedgerVersion() + 1));
    std::unique_ptr<Ledger> ledger;
    const Result refused = Ledger::openDatabase(scratch.uri(), ledger);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("升级"))) << refused.message().toStdString();
    // A newer ledger version blocks only the ledger; migrating the store still succeeds.
    ASSERT_TRUE(migrateSchema(db).ok());  // the store's tables are not held back by it
}

TEST(LedgerAccess, MakesNoFileUntilTheLedgerIsFirstNeeded)
{
    QTemporaryDir dir;
    // The ledger file is placed beside the settings file under a fixed name.
    const QString path = ledgerFilePath(QFile::encodeName(dir.filePath(QStringLiteral("ROOMSETTING.ini"))));
    EXPECT_EQ(path, dir.path() + QStringLiteral("/koravel-ledger.sqlite"));
    LedgerAccess access(path);
    // existing() does not open or create anything; it only reports a ledger that was already
    // opened.
    EXPECT_EQ(access.existing(), nullptr);
    EXPECT_FALSE(QFile::exists(path));
    Result failure = Result::success();
    // opened() creates the file when needed and hands back the ledger, which the access keeps
    // owning.
    Ledger *made = access.opened(failure);
    ASSERT_NE(made, nullptr) << failure.message().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(access.existing(), made);

    // A new access on a path where the file exists reports a ledger straight away.
    LedgerAccess later(path);  // the next start finds it
    EXPECT_NE(later.existing(), nullptr);
}

// A thread other than the access's opens a ledger of its own at the
// access's place, while the access's stays open: each sees what the other
// wrote, and the other thread's connection closes on that thread.
void expectAnotherThreadSharesTheLedger(LedgerAccess &access)
{
    // Starts as success; opened() overwrites it with the reason if it returns null.
    Result failure = Result::success();
    Ledger *gui = access.opened(failure);
    ASSERT_NE(gui, nullptr) << failure.message().toStdString();
    std::int64_t cola = 0;
    ASSERT_TRUE(gui->addGood(Good{0, QStringLiteral("可乐"), 500, {}, {}, false}, cola).ok());

    // The place is copied into the lambda, so the other thread does not touch the access.
    const LedgerPlace place = access.place();
    // Returns an empty string on success and a reason otherwise, so one comparison reports any
    // failure.
    std::future<QString> reading = std::async(std::launch::async, [place]() -> QString {
        std::unique_ptr<Ledger> own;
        // A success with no ledger means nothing exists at the place, which counts as a failure
        // here.
        if (Result opened = openExistingLedger(place, own); !opened || !own)
            return QStringLiteral("not opened: ") + opened.message();
        QList<Good> goods;
        if (!own->listGoods(goods) || goods.size() != 1)
            return QStringLiteral("the access's good is not seen");
        std::int64_t water = 0;
        if (Result added = own->addGood(Good{0, QStringLiteral("矿泉水"), 300, {}, {}, false}, water); !added)
            return added.message();
        // own is destroyed as the lambda returns, so its connection closes on the thread that
        // opened it.
        return {};
    });
    // The wait is capped at 30 seconds, so a deadlock fails the test instead of hanging it.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(reading.get(), QString());
    QList<Good> goods;
    // The access's ledger sees the water the other thread added, making two goods.
    ASSERT_TRUE(gui->listGoods(goods).ok());
    EXPECT_EQ(goods.size(), 2);
}

TEST(LedgerAccess, AnotherThreadOpensALedgerOfItsOwnOnTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("koravel-ledger.sqlite"));
    // No file: nothing to open, and none made.
    std::unique_ptr<Ledger> none;
    // With no file, the call succeeds but gives no ledger and creates no file.
    ASSERT_TRUE(openExistingLedger(LedgerPlace{path, std::nullopt}, none).ok());
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(QFile::exists(path));

    LedgerAccess access(path);
    expectAnotherThreadSharesTheLedger(access);
}

TEST(LedgerAccess, AnotherThreadOpensALedgerOfItsOwnInTheSharedDatabase)
{
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    ScratchDatabase scratch;
    // The access is given the database URI instead of a file path.
    LedgerAccess access(scratch.uri());
    expectAnotherThreadSharesTheLedger(access);
}

}  // namespace
