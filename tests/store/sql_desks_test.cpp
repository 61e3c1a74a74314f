// Several desks on one database, as a venue's front desk, bar and office: 2,
// 4 and 8 processes run an operator's random commands at the same time, each
// on the list as it last read it, so that desks keep getting in each other's
// way. Afterwards the desks' logs are checked against the database (no use
// recorded twice, none lost, no item running twice; desk_traffic.h) and every
// desk's list equals what a desk opened afterwards reads.
//
// KORAVEL_SQL_DESK_COMMANDS sets the commands of a run, shared by its desks
// (2,000 by default). Each run prints one line: desks=N commands=...
// per_second=... and the counts of refusals and records.

#include "store/sql_store.h"
#include "tests/support/desk_traffic.h"
#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <vector>

namespace {

int commandsPerRun()
{
    return positiveEnvironmentInt("KORAVEL_SQL_DESK_COMMANDS", 2000);
}

class SqlDesks : public testing::TestWithParam<int> {};

TEST_P(SqlDesks, NoUseIsLostOrBilledTwiceAndEveryDeskSeesTheDatabase)
{
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    needCoreApplication();
    const int deskCount = GetParam();
    ScratchDatabase database;
    seedDeskDatabase(database);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const int commands = (commandsPerRun() + deskCount - 1) / deskCount;
    std::vector<std::unique_ptr<QProcess>> desks;
    QList<QByteArray> logs;
    QList<QByteArray> lists;
    for (int d = 0; d < deskCount; ++d) {
        const DeskPlan plan{d, deskCount, 0, commands, 20261213u + quint32(100 * deskCount + d),
                            folder.filePath(QStringLiteral("desk-%1.log").arg(d)).toLocal8Bit()};
        logs.append(plan.logPath);
        lists.append(folder.filePath(QStringLiteral("desk-%1.list").arg(d)).toLocal8Bit());
        QString why;
        desks.push_back(startDesk(QStringLiteral(KORAVEL_SQL_DESK), database.uriText(), plan, lists.last(), why));
        ASSERT_TRUE(desks.back()) << why.toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    for (const auto &desk : desks)
        tellDesk(*desk);
    for (const auto &desk : desks)
        ASSERT_TRUE(waitForWord(*desk, "done", 600000)) << "a desk stopped before its commands were done";
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Every desk is done: each reads its list now.
    for (const auto &desk : desks) {
        tellDesk(*desk);
        ASSERT_TRUE(desk->waitForFinished(30000));
        EXPECT_EQ(desk->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desk->exitCode(), 0);
    }

    const QList<DeskCommand> done = readDeskLogs(logs);
    QSqlDatabase connection = database.connection();
    const HeldUses held = readHeldUses(connection);
    const QStringList faults = faultsBetween(done, held);
    for (qsizetype i = 0; i < std::min<qsizetype>(faults.size(), 20); ++i)
        ADD_FAILURE() << faults[i].toStdString();
    EXPECT_EQ(done.size(), qsizetype(commands) * deskCount);

    SqlStore fresh(database.uri(), 202605, QStringLiteral("checker"));
    ASSERT_TRUE(fresh.open());
    QByteArray items;
    ASSERT_TRUE(fresh.readItems(items));
    for (int d = 0; d < deskCount; ++d)
        EXPECT_EQ(readFileBytes(lists[d]), items) << "desk " << d << "'s list differs from the database";

    const QMap<QByteArray, int> counts = outcomeCounts(done);
    std::cout << "desks=" << deskCount << " commands=" << done.size() << " seconds=" << seconds
              << " per_second=" << qRound(double(done.size()) / seconds);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::cout << (it.key() == "ok" ? " done" : " refused_" + it.key().toStdString()) << '=' << it.value();
    std::cout << " records=" << held.records << " running=" << held.runningOn.size() << std::endl;
    EXPECT_GT(held.records, 0);
    EXPECT_GT(counts.value("changed"), 0) << "the desks never got in each other's way";
}

INSTANTIATE_TEST_SUITE_P(Desks, SqlDesks, testing::Values(2, 4, 8),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

} // namespace
