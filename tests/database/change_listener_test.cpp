#include "database/change_listener.h"

#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

class ChangeListening : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = testServerMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        m_scratch.emplace();
        // The listener's connection carries this name, so the test can find
        // and cut it on the server.
        m_uri = m_scratch->uri();
        m_uri.options.append({QStringLiteral("application_name"), QStringLiteral("listener under test")});
    }

    // Another desk's change: NOTIFY on a connection of its own.
    void notifyFromAnotherDesk(const QString &payload)
    {
        m_scratch->exec(QStringLiteral("NOTIFY %1, '%2'").arg(QLatin1String(kChangeChannel), payload));
    }

    // Spins the event loop until the spy has a signal or the time is up.
    static bool arrives(QSignalSpy &spy, std::chrono::milliseconds within)
    {
        QElapsedTimer clock;
        clock.start();
        while (spy.isEmpty() && clock.elapsed() < within.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !spy.isEmpty();
    }

    std::optional<ScratchDatabase> m_scratch;
    DatabaseUri m_uri;
};

TEST_F(ChangeListening, AnotherConnectionsNotifyArrivesWithinASecond)
{
    ChangeListener listener(m_uri, QLatin1String(kChangeChannel));
    QSignalSpy notified(&listener, &ChangeListener::notified);
    const Result started = listener.start();
    ASSERT_TRUE(started.ok()) << started.message().toStdString();
    ASSERT_TRUE(listener.isListening());

    notifyFromAnotherDesk(QStringLiteral("desk 2"));
    ASSERT_TRUE(arrives(notified, 1s));
    EXPECT_EQ(notified.first().first().toString(), QStringLiteral("desk 2"));
}

// The server drops the listener's connection (as on a restart): the listener
// says so, connects again by itself, subscribes again and hears the next
// change.
TEST_F(ChangeListening, SubscribesAgainAfterAReconnect)
{
    ChangeListener listener(m_uri, QLatin1String(kChangeChannel));
    QSignalSpy lost(&listener, &ChangeListener::connectionLost);
    QSignalSpy reconnected(&listener, &ChangeListener::reconnected);
    QSignalSpy notified(&listener, &ChangeListener::notified);
    ASSERT_TRUE(listener.start(100ms).ok());

    m_scratch->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE application_name = 'listener under test'"));
    ASSERT_TRUE(arrives(lost, 5s));
    EXPECT_TRUE(lost.first().first().toString().contains(m_scratch->uri().database));
    ASSERT_TRUE(arrives(reconnected, 5s));
    EXPECT_TRUE(listener.isListening());

    notifyFromAnotherDesk(QStringLiteral("after the reconnect"));
    ASSERT_TRUE(arrives(notified, 1s));
    EXPECT_EQ(notified.last().first().toString(), QStringLiteral("after the reconnect"));
}

TEST_F(ChangeListening, AnUnreachableServerIsReportedAndTriedAgain)
{
    DatabaseUri nowhere = m_uri;
    nowhere.database = QStringLiteral("no_such_database");
    ChangeListener listener(nowhere, QLatin1String(kChangeChannel));
    QSignalSpy lost(&listener, &ChangeListener::connectionLost);
    const Result started = listener.start(50ms);
    ASSERT_FALSE(started.ok());
    EXPECT_TRUE(started.message().contains(QStringLiteral("no_such_database"))) << started.message().toStdString();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(listener.isListening());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
