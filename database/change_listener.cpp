/*
 * Keeps one named connection subscribed to a channel and turns the driver's notifications from
 * other connections into notified(). start() runs a timer whose every tick calls checkConnection:
 * while listening it probes with SELECT 1, otherwise it tries connectAndSubscribe again. m_lost
 * marks that connectionLost was emitted, so reconnected() follows once per outage. m_listening and
 * m_answeredChecks are atomics so other threads may read them.
 */
#include "change_listener.h"

#include "database/database_connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

ChangeListener::ChangeListener(DatabaseUri uri, QString channel, QObject *parent)
    : QObject(parent),
      m_uri(std::move(uri)),
      m_channel(std::move(channel)),
      m_connectionName(connectionNameForThisThread(
          QStringLiteral("listener-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)))
{
    connect(&m_checks, &QTimer::timeout, this, &ChangeListener::checkConnection);
}

ChangeListener::~ChangeListener()
{
    dropConnection();
}

Result ChangeListener::start(std::chrono::milliseconds checkInterval)
{
    m_checks.start(checkInterval);
    Result connected = connectAndSubscribe();
    if (!connected) {
        m_lost = true;
        emit connectionLost(connected.message());
    }
    return connected;
}

Result ChangeListener::connectAndSubscribe()
{
    QSqlDatabase database;
    if (Result opened = openDatabase(m_uri, m_connectionName, database); !opened)
        return opened;
    QSqlDriver *driver = database.driver();
    // A driver forgets its subscriptions when its connection closes; the
    // signal stays connected across reconnects, so it is connected once.
    disconnect(driver, nullptr, this, nullptr);
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                receive(name, source, payload.toString());
            });
    if (!driver->subscribeToNotification(m_channel)) {
        const QString failure = databaseFailure(database, QStringLiteral("订阅数据变化通知"),
                                                driver->lastError().text());
        // The local handle must go before dropConnection, which removes the connection by name.
        database = QSqlDatabase();
        dropConnection();
        return Result::failure(failure);
    }
    m_listening = true;
    // A connection made counts as the server answering, just as a passed probe does.
    ++m_answeredChecks;
    return Result::success();
}

void ChangeListener::receive(const QString &name, int source, const QString &payload)
{
    // Notifications that this same connection sent itself arrive as SelfSource and are ignored.
    if (name == m_channel && source == QSqlDriver::OtherSource)
        emit notified(payload);
}

void ChangeListener::checkConnection()
{
    if (m_listening) {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        QSqlQuery probe(database);
        if (probe.exec(QStringLiteral("SELECT 1"))) {
            ++m_answeredChecks;
            return;
        }
        const QString reason = databaseFailure(database, QStringLiteral("监听数据变化"),
                                               probe.lastError().text());
        // Both copies are released before dropConnection removes the connection.
        probe = QSqlQuery();
        database = QSqlDatabase();
        dropConnection();
        m_lost = true;
        emit connectionLost(reason);
    }
    // After a loss the same tick already tries to reconnect. With the server down for three ticks:
    // tick 1 fails the probe and emits connectionLost, ticks 2 and 3 fail quietly, tick 4 connects
    // and emits reconnected().
    if (connectAndSubscribe() && m_lost) {
        m_lost = false;
        emit reconnected();
    }
}

void ChangeListener::dropConnection()
{
    m_listening = false;
    // Only a registered name is closed, so a second call (the destructor after a failure) does
    // nothing.
    if (QSqlDatabase::contains(m_connectionName))
        closeDatabase(m_connectionName);
}
