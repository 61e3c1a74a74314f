#include "database/change_listener.h"

#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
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

// The connection checks run between notifications: one that the client
// library read during a check is still delivered.
TEST_F(ChangeListening, NoNotificationIsLostToTheConnectionChecks)
{
    ChangeListener listener(m_uri, QLatin1String(kChangeChannel));
    QSignalSpy notified(&listener, &ChangeListener::notified);
    ASSERT_TRUE(listener.start(1ms).ok());
    constexpr int kChanges = 30;
    for (int i = 0; i < kChanges; ++i) {
        notifyFromAnotherDesk(QString::number(i));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    QElapsedTimer clock;
    clock.start();
    while (notified.size() < kChanges && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(notified.size(), kChanges);
    for (int i = 0; i < kChanges; ++i)
        EXPECT_EQ(notified.at(i).first().toString(), QString::number(i));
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

// On a thread of its own, so the window's thread never waits for the
// server: it hears changes there and carries on after a reconnect.
TEST_F(ChangeListening, ListensOnAThreadOfItsOwn)
{
    QThread thread;
    thread.start();
    auto *listener = new ChangeListener(m_uri, QLatin1String(kChangeChannel));
    listener->moveToThread(&thread);
    QObject here;
    QStringList heard;
    int reconnects = 0;
    QObject::connect(listener, &ChangeListener::notified, &here, [&heard](const QString &payload) { heard.append(payload); });
    QObject::connect(listener, &ChangeListener::reconnected, &here, [&reconnects] { ++reconnects; });
    QMetaObject::invokeMethod(listener, [listener] { (void)listener->start(100ms); });
    const auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    // Started once a NOTIFY sent now is heard.
    EXPECT_TRUE(waitFor([&] {
        notifyFromAnotherDesk(QStringLiteral("first"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !heard.isEmpty();
    }));
    m_scratch->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE application_name = 'listener under test'"));
    EXPECT_TRUE(waitFor([&] { return reconnects == 1; }));
    notifyFromAnotherDesk(QStringLiteral("after"));
    EXPECT_TRUE(waitFor([&] { return heard.contains(QStringLiteral("after")); }));

    QMetaObject::invokeMethod(listener, &QObject::deleteLater);
    thread.quit();
    thread.wait();
}

// A database that is not there yet at the start: the listener says so,
// keeps trying, and listens once it can.
TEST_F(ChangeListening, AnUnreachableDatabaseIsReportedAndTriedAgain)
{
    DatabaseUri late = m_uri;
    late.database = m_scratch->uri().database + QStringLiteral("_late");
    std::optional<ChangeListener> listener(std::in_place, late, QLatin1String(kChangeChannel));
    QSignalSpy lost(&*listener, &ChangeListener::connectionLost);
    QSignalSpy reconnected(&*listener, &ChangeListener::reconnected);
    const Result started = listener->start(50ms);
    ASSERT_FALSE(started.ok());
    EXPECT_TRUE(started.message().contains(late.database)) << started.message().toStdString();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(listener->isListening());

    m_scratch->exec(QStringLiteral("CREATE DATABASE ") + late.database);
    const bool listening = arrives(reconnected, 5s) && listener->isListening();
    listener.reset();
    m_scratch->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(late.database));
    EXPECT_TRUE(listening);
    EXPECT_EQ(lost.size(), 1) << "a failed retry is no new loss";
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
