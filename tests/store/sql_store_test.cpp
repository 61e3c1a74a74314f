/*
 * Tests SqlStore against a live database server and skips each test when no server is available.
 * The fixture gives every test a fresh ScratchDatabase and opens stores for month 202507. The
 * tests cover a data folder imported and exported byte for byte, and store reads matching the
 * files. They also cover checkout recording once, a server-refused statement failing only its
 * command, and other desks' stale commands being refused and heard. The rest cover switching,
 * reads from other threads, and reconnection after the connection is killed. Signals are awaited
 * by pumping the application's event loop.
 */
#include "store/sql_store.h"

#include "database/database_connection.h"
#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "store/files_transfer.h"
#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include <optional>

namespace {

// Records of July 2025 therefore land in "202507.WD", which the tests read back.
constexpr int kMonth = 202507;
// Tariff texts in order: initial period, initial fee, minimum unit, overtime price.
const TariffTexts kDefaults{"240", "70", "30", "20"};

// A data folder of the test's own: its settings file and History folder.
class DataFolder {
public:
    // The History folder exists from the start, so the folder layout is present before any file is
    // written.
    DataFolder() { QDir(m_dir.path()).mkpath(QStringLiteral("History")); }
    // The path ends in '/', so relative names are appended directly.
    QByteArray path() const { return m_dir.path().toLocal8Bit() + '/'; }
    void write(const QByteArray &relative, const QByteArray &bytes) const { writeFileBytes(path() + relative, bytes); }
    QByteArray read(const QByteArray &relative) const { return readFileBytes(path() + relative); }
    // Lists the root's files and then History's, each sorted by name and without directories.
    // Comparing two lists therefore compares the sets of files.
    QStringList files() const
    {
        QStringList names;
        for (const QString &dir : {QString(), QStringLiteral("History/")}) {
            for (const QString &name : QDir(m_dir.path() + QLatin1Char('/') + dir).entryList(QDir::Files, QDir::Name))
                names.append(dir + name);
        }
        return names;
    }

private:
    QTemporaryDir m_dir;
};

// The spy records only signals delivered while events are processed, so the event loop is pumped
// in 10 ms slices until one arrives or the time runs out.
bool arrives(QSignalSpy &spy, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (spy.isEmpty() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !spy.isEmpty();
}

class SqlStoreLive : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip happens before emplace, so no scratch database is made without a server, and
        // the test body does not run.
        if (const QString missing = testServerMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        m_database.emplace();
    }

    std::unique_ptr<SqlStore> openStore(const QString &desk = QStringLiteral("desk 1"))
    {
        auto store = std::make_unique<SqlStore>(m_database->uri(), kMonth, desk);
        const Result opened = store->open();
        // A failed open is reported without stopping the test, and the store is returned anyway.
        EXPECT_TRUE(opened) << opened.message().toStdString();
        return store;
    }

    Result import(const DataFolder &folder, TransferCounts &counts)
    {
        // The progress callback ignores every message.
        return importFilesStore(m_database->uri(), folder.path(), [](const QString &) {}, counts);
    }

    // The folder imported, then exported into a new folder.
    void expectRoundTrip(const DataFolder &source, const TransferCounts &expected)
    {
        TransferCounts imported;
        const Result in = import(source, imported);
        ASSERT_TRUE(in) << in.message().toStdString();
        // The counts are compared through their summary texts.
        EXPECT_EQ(transferSummary(imported), transferSummary(expected));
        DataFolder target;
        TransferCounts exported;
        const Result out = exportFilesStore(m_database->uri(), target.path(), [](const QString &) {}, exported);
        ASSERT_TRUE(out) << out.message().toStdString();
        // The exported folder must hold the same files with the same bytes as the source.
        EXPECT_EQ(target.files(), source.files());
        for (const QString &file : source.files())
            EXPECT_TRUE(target.read(file.toLocal8Bit()) == source.read(file.toLocal8Bit()))
                    << file.toStdString();
    }

    std::optional<ScratchDatabase> m_database;
};

TEST_F(SqlStoreLive, FixturesRoundTripThroughTheDatabaseByteForByte)
{
    DataFolder source;
    source.write("ROOMSETTING.ini", fixtureBytes("ROOMSETTING.ini"));
    source.write("History/202507.WD.txt", fixtureBytes("202507.WD.txt"));
    expectRoundTrip(source, TransferCounts{3, 1, 1, 1});

    // The store reads the same bytes as the files.
    const std::unique_ptr<SqlStore> store = openStore();
    QByteArray items;
    ASSERT_TRUE(store->readItems(items));
    EXPECT_EQ(items, fixtureBytes("ROOMSETTING.ini"));
    EXPECT_EQ(store->historyMonths(), QList<QByteArray>{"202507.WD"});
    QByteArray month;
    ASSERT_TRUE(store->readHistoryMonth("202507.WD", month));
    EXPECT_EQ(month, fixtureBytes("202507.WD.txt"));
}

TEST_F(SqlStoreLive, HandEditedFolderAndLargeMonthRoundTrip)
{
    DataFolder source;
    // A1 keeps the initial period "070" and the status 维修中 as texts. A2 is running.
    source.write("ROOMSETTING.ini", gbk("[A1]\r\n初始时段=070\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=维修中\r\n开始时间=无\r\n"
                                        "[A2]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/05 10:00:00\r\n"));
    const QByteArray line = exampleHistoryRecord().toLine();
    QByteArray big;
    // 100,000 records of 300 item names, starting 20 s apart in June.
    for (int i = 0; i < 100000; ++i) {
        HistoryRecord record = exampleHistoryRecord();
        record.fields[HistoryRecord::ItemName] = gbk("大厅") + QByteArray::number(i % 300);
        record.fields[HistoryRecord::StartTime] = textOfDateTime(QDateTime(QDate(2025, 6, 1), QTime(0, 0)).addSecs(i * 20));
        big += record.toLine() + "\r\n";
    }
    source.write("History/202506.WD.txt", big);
    // A use billed twice, a line with a zero byte, a torn last line.
    source.write("History/202507.WD.txt",
                 line + "\r\n" + line + "\r\n" + QByteArray("x\0y\r\n", 5) + line.left(20));
    expectRoundTrip(source, TransferCounts{2, 1, 2, 100001, 2, 1, 0, 0});
}

TEST_F(SqlStoreLive, ImportIntoADatabaseHoldingItemsIsRefusedAndChangesNothing)
{
    DataFolder source;
    source.write("ROOMSETTING.ini", fixtureBytes("ROOMSETTING.ini"));
    TransferCounts counts;
    ASSERT_TRUE(import(source, counts));
    // The second import is refused because items exist. The count stays at the fixture's three
    // items, so B1 was not added.
    source.write("ROOMSETTING.ini", gbk("[B1]\r\n"));
    const Result again = import(source, counts);
    EXPECT_FALSE(again);
    EXPECT_TRUE(again.message().contains(QStringLiteral("只能导入到空的数据库"))) << again.message().toStdString();
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT count(*) FROM items")).toInt(), 3);
}

TEST_F(SqlStoreLive, CheckoutRecordsOnceAndEndsTheUseInOneTransaction)
{
    const std::unique_ptr<SqlStore> store = openStore();
    ASSERT_TRUE(store->addItem(QStringLiteral("A01"), kDefaults));
    const HistoryRecord record = exampleHistoryRecord();
    const QByteArray start = record.fields[HistoryRecord::StartTime];
    const SeenItem idle{"A01", storedtext::kIdle, storedtext::kNone};
    ASSERT_TRUE(store->startTiming(idle, start));
    const SeenItem running{"A01", storedtext::kInUse, start};

    // The checkout is given the item as the desk last saw it: running since the record's start.
    const CheckoutOutcome done = store->checkOut(running, record);
    EXPECT_EQ(done.step, CheckoutStep::Done) << done.message.toStdString();
    QByteArray items;
    ASSERT_TRUE(store->readItems(items));
    EXPECT_EQ(IniSnapshot::fromContent(items).value("A01", storedtext::kStatusKey), storedtext::kIdle);
    QByteArray month;
    ASSERT_TRUE(store->readHistoryMonth("202507.WD", month));
    EXPECT_EQ(month, record.toLine() + "\r\n");

    // The same bill again: the item no longer runs that use.
    const CheckoutOutcome again = store->checkOut(running, record);
    // The use was ended by the first checkout, so the same seen state no longer matches.
    EXPECT_EQ(again.step, CheckoutStep::ChangedElsewhere);
    // Started again in the same second as the recorded use: refused.
    EXPECT_FALSE(store->startTiming(idle, start));
    // A use whose record exists (left so by a files store) is only ended.
    m_database->exec(QStringLiteral("INSERT INTO uses (item_id, started_at, start_text) "
                                    "SELECT id, now(), '2025/07/04 14:03:09' FROM items"));
    const CheckoutOutcome recorded = store->checkOut(running, record);
    EXPECT_EQ(recorded.step, CheckoutStep::AlreadyRecorded) << recorded.message.toStdString();
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT count(*) FROM records")).toInt(), 1);
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT count(*) FROM uses WHERE ended_at IS NULL")).toInt(), 0);
}

// A statement refused by the server (here by a rule the test adds) refuses
// the command with the server's reason; the connection stays up, so the next
// command works at once. A check of the connection inside the failed
// transaction would fail as well and pass for a lost connection.
TEST_F(SqlStoreLive, AStatementTheServerRefusesRefusesTheCommandOnly)
{
    const std::unique_ptr<SqlStore> store = openStore();
    ASSERT_TRUE(store->addItem(QStringLiteral("A01"), kDefaults));
    const HistoryRecord record = exampleHistoryRecord();
    const QByteArray start = record.fields[HistoryRecord::StartTime];
    const SeenItem idle{"A01", storedtext::kIdle, storedtext::kNone};
    const SeenItem running{"A01", storedtext::kInUse, start};
    // For each case: the table that gets the rule, the command that writes to it, and the status
    // the item must show after the refusal.
    struct Case {
        const char *table;
        std::function<Result()> command;
        const char *statusAfter;
    };
    const Case cases[] = {
        {"uses", [&] { return store->startTiming(idle, start); }, storedtext::kIdle},
        {"records", [&] {
             const CheckoutOutcome outcome = store->checkOut(running, record);
             return outcome.step == CheckoutStep::Done ? Result::success() : Result::failure(outcome.message);
         }, storedtext::kInUse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // A NOT VALID CHECK (false) leaves existing rows alone but fails every new row in that
        // table.
        m_database->exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refused_here CHECK (false) NOT VALID")
                                 .arg(QLatin1String(c.table)));
        const Result refused = c.command();
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.message().contains(QStringLiteral("refused_here"))) << refused.message().toStdString();
        // An empty reason means the refusal did not mark the store unavailable.
        EXPECT_TRUE(store->unavailableReason().isEmpty()) << store->unavailableReason().toStdString();
        QByteArray items;
        ASSERT_TRUE(store->readItems(items));
        EXPECT_EQ(IniSnapshot::fromContent(items).value("A01", storedtext::kStatusKey), c.statusAfter);
        m_database->exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT refused_here").arg(QLatin1String(c.table)));
        // Once the rule is dropped the same command succeeds at once. The order matters: the first
        // case's retry starts the use that the second case's checkout ends.
        EXPECT_TRUE(c.command());
    }
    // Only the retried checkout is recorded.
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT count(*) FROM records")).toInt(), 1);
}

TEST_F(SqlStoreLive, AnotherDesksChangeIsRefusedInTheFilesStoresWordsAndHeard)
{
    const std::unique_ptr<SqlStore> desk1 = openStore(QStringLiteral("desk 1"));
    const std::unique_ptr<SqlStore> desk2 = openStore(QStringLiteral("desk 2"));
    ASSERT_TRUE(desk1->addItem(QStringLiteral("A01"), kDefaults));
    QSignalSpy heard(desk2.get(), &Store::changedElsewhere);
    const SeenItem idle{"A01", storedtext::kIdle, storedtext::kNone};
    ASSERT_TRUE(desk1->startTiming(idle, "2025/07/04 14:03:09"));
    // Desk 2 must hear desk 1's start within 1 s.
    EXPECT_TRUE(arrives(heard, 1000));

    // Desk 2 still shows the item idle.
    QByteArray items;
    ASSERT_TRUE(desk1->readItems(items));
    // The expected message is built from the items as they now stand and desk 2's stale idle view.
    // Every stale command must give exactly that message.
    const QString expected = refusedAsChanged(changeSinceSeen(IniSnapshot::fromContent(items), idle, true)).message();
    for (const Result &refused : {desk2->startTiming(idle, "2025/07/04 14:05:00"), desk2->modifyItem(idle, kDefaults),
                                  desk2->removeItem(idle)}) {
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.message(), expected);
    }
    // Adding "a01" is refused while "A01" exists.
    EXPECT_FALSE(desk2->addItem(QStringLiteral("a01"), kDefaults));
    // None of the refusals touched the running use that desk 1 started.
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT start_text FROM uses WHERE ended_at IS NULL")).toString(),
              QStringLiteral("2025/07/04 14:03:09"));
}

TEST_F(SqlStoreLive, SwitchMovesTheUseAndTheTariff)
{
    const std::unique_ptr<SqlStore> store = openStore();
    ASSERT_TRUE(store->addItem(QStringLiteral("A01"), kDefaults));
    ASSERT_TRUE(store->addItem(QStringLiteral("B02"), {"120", "50", "15", "40"}));
    const SeenItem idle{"A01", storedtext::kIdle, storedtext::kNone};
    ASSERT_TRUE(store->startTiming(idle, "2025/07/04 14:03:09"));
    const Result switched = store->switchItem({"A01", storedtext::kInUse, "2025/07/04 14:03:09"}, "B02");
    ASSERT_TRUE(switched) << switched.message().toStdString();
    QByteArray items;
    ASSERT_TRUE(store->readItems(items));
    // The use moves to B02, and the two items exchange tariffs: A01 now has B02's values and B02
    // has A01's.
    EXPECT_EQ(items, gbk("[A01]\r\n初始时段=120\r\n初始费用=50\r\n最小单位=15\r\n超时单价=40\r\n状态=空闲中\r\n开始时间=无\r\n"
                         "[B02]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n"));
}

TEST_F(SqlStoreLive, ItemsAreReadFromAnyThreadWhileTheOwnerChangesThem)
{
    const std::unique_ptr<SqlStore> store = openStore();
    ASSERT_TRUE(store->addItem(QStringLiteral("A01"), kDefaults));
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> failures = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        // Three readers loop until done while the main thread changes the item.
        readers.emplace_back([&] {
            while (!done) {
                QByteArray content;
                const Result read = store->readItems(content);
                // Each read sees the item whole: idle or running, never between.
                const QByteArray status = IniSnapshot::fromContent(content).value("A01", storedtext::kStatusKey);
                // A read that fails, or a status that is neither idle nor in use, counts as a
                // failure.
                if (!read || (status != storedtext::kIdle && status != storedtext::kInUse))
                    ++failures;
                ++reads;
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // Each round starts at a different second, 10:00:00 plus i.
        const QByteArray start = textOfDateTime(QDateTime(QDate(2025, 7, 4), QTime(10, 0, i)));
        EXPECT_TRUE(store->startTiming({"A01", storedtext::kIdle, storedtext::kNone}, start));
        EXPECT_TRUE(store->returnItemToIdle({"A01", storedtext::kInUse, start}));
    }
    // The readers are joined before the counters are checked. reads > 0 shows that they actually
    // ran during the changes.
    done = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(SqlStoreLive, LostConnectionRefusesCommandsAndReconnectsByItself)
{
    const std::unique_ptr<SqlStore> store = openStore();
    ASSERT_TRUE(store->addItem(QStringLiteral("A01"), kDefaults));
    QSignalSpy availability(store.get(), &Store::availabilityChanged);
    // Ends every other backend on this database, including the store's connection, and keeps the
    // test's own.
    m_database->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    const SeenItem idle{"A01", storedtext::kIdle, storedtext::kNone};
    const Result refused = store->startTiming(idle, "2025/07/04 14:03:09");
    EXPECT_FALSE(refused);
    EXPECT_EQ(store->unavailableReason(), SqlStore::connectionLostReason());
    EXPECT_EQ(refused.message(), SqlStore::connectionLostReason());
    // The refused command wrote nothing.
    EXPECT_EQ(m_database->value(QStringLiteral("SELECT count(*) FROM uses")).toInt(), 0);

    QElapsedTimer clock;
    clock.start();
    // The store reconnects on its own while events are processed, for up to 5 s.
    while (!store->unavailableReason().isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(store->unavailableReason().isEmpty());
    // At least two availability changes, lost and then back.
    EXPECT_GE(availability.size(), 2);
    EXPECT_TRUE(store->startTiming(idle, "2025/07/04 14:03:09"));
}

} // namespace

int main(int argc, char **argv)
{
    // The application exists before any test runs, because the tests pump its event loop.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
