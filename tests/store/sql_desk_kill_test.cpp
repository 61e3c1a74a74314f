// Desks killed in the middle of their commands, as by a crash or a power cut
// at a desk: two desks run random commands on one database (mostly starts,
// checkouts and switches), both are killed (SIGKILL) at a random moment, and
// the database must hold every command before or after, never between: the
// desks' logs are checked against it after every kill (desk_traffic.h), and
// a checkout in flight has both its record and its use ended, or neither
// (the item still running the same use). The next round's desks go on from
// the state the kill left.
//
// Rounds go on until checkouts, switches and starts were each in flight at
// KORAVEL_SQL_KILLS_PER_COMMAND kills (10 by default).

#include "tests/support/desk_traffic.h"
#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kDesks = 2;

int killsPerCommand()
{
    return positiveEnvironmentInt("KORAVEL_SQL_KILLS_PER_COMMAND", 10);
}

TEST(SqlDeskKill, LeavesTheDatabaseBeforeOrAfterEveryCommandInFlight)
{
    if (const QString missing = testServerMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    needCoreApplication();
    ScratchDatabase database;
    seedDeskDatabase(database);
    QSqlDatabase connection = database.connection();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const int wanted = killsPerCommand();
    std::mt19937 random(20261213u);
    QList<QByteArray> logs;
    QMap<char, int> inFlight;  // verb -> kills that found it in flight
    const auto fewest = [&] { return std::min({inFlight.value('C'), inFlight.value('W'), inFlight.value('S')}); };
    int round = 0;
    for (; fewest() < wanted; ++round) {
        ASSERT_LT(round, 40 * wanted) << "kills seldom hit a command: " << inFlight.value('C') << " checkouts, "
                                      << inFlight.value('W') << " switches, " << inFlight.value('S') << " starts";
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int d = 0; d < kDesks; ++d) {
            // Each round's uses start at seconds of their own.
            const DeskPlan plan{int(logs.size()), kDesks, qint64(round) * 200000, -1, 7919u * quint32(round) + quint32(d),
                                folder.filePath(QStringLiteral("desk-%1-%2.log").arg(round).arg(d)).toLocal8Bit()};
            logs.append(plan.logPath);
            QString why;
            desks.push_back(startDesk(QStringLiteral(KORAVEL_SQL_DESK), database.uriText(), plan, {}, why));
            ASSERT_TRUE(desks.back()) << why.toStdString();
        }
        for (const auto &desk : desks)
            tellDesk(*desk);
        // The kill comes a short random pause after the first desk began a
        // random one of its first commands: however fast the desks run here
        // (the sanitizers' build is slow), it finds them at work.
        ASSERT_TRUE(waitForCommandsBegun(logs[logs.size() - kDesks], 1 + int(random() % 20), 30000))
                << "the desk did not get going";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        for (const auto &desk : desks)
            desk->kill();
        for (const auto &desk : desks) {
            ASSERT_TRUE(desk->waitForFinished(10000));
            ASSERT_EQ(desk->exitStatus(), QProcess::CrashExit) << "a desk stopped by itself: " << desk->exitCode();
        }
        ASSERT_TRUE(waitForOtherSessionsToEnd(connection, 20000)) << "the killed desks' sessions stay";

        const QList<DeskCommand> commands = readDeskLogs(logs);
        for (const DeskCommand &c : commands) {
            if (c.outcome.isEmpty() && c.desk >= logs.size() - kDesks)
                ++inFlight[c.verb];
        }
        const QStringList faults = faultsBetween(commands, readHeldUses(connection));
        for (qsizetype i = 0; i < std::min<qsizetype>(faults.size(), 20); ++i)
            ADD_FAILURE() << faults[i].toStdString();
        if (testing::Test::HasFailure())
            return;
    }
    const QMap<QByteArray, int> counts = outcomeCounts(readDeskLogs(logs));
    std::cout << "[          ] " << round << " rounds of " << kDesks << " desks killed; in flight:";
    for (auto it = inFlight.cbegin(); it != inFlight.cend(); ++it)
        std::cout << ' ' << it.key() << '=' << it.value();
    std::cout << "; outcomes:";
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::cout << ' ' << it.key().toStdString() << '=' << it.value();
    std::cout << std::endl;
}

} // namespace
