/*
 * Opens, names and closes the QPSQL connections of the program and words their failure messages.
 * openDatabase reuses a connection of the given name or registers one, fills it from the URI with
 * withConnectionBounds' defaults added, opens it and sets the session to UTC. closeDatabase undoes
 * both the open and the registration. The other functions build the names and Chinese texts that
 * callers pass along.
 */
#include "database_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr char kDriver[] = "QPSQL";

// Keepalives start after 10 idle seconds and give up after three unanswered
// probes 3 seconds apart; unacknowledged data gives up after 10 seconds.
const QList<QPair<QString, QString>> kConnectionBounds{
    {QStringLiteral("connect_timeout"), QStringLiteral("5")},
    {QStringLiteral("keepalives"), QStringLiteral("1")},
    {QStringLiteral("keepalives_idle"), QStringLiteral("10")},
    {QStringLiteral("keepalives_interval"), QStringLiteral("3")},
    {QStringLiteral("keepalives_count"), QStringLiteral("3")},
    {QStringLiteral("tcp_user_timeout"), QStringLiteral("10000")},
};

// Keywords are compared exactly, so a differently cased keyword counts as not named.
bool namesOption(const DatabaseUri &uri, const QString &keyword)
{
    for (const auto &option : uri.options) {
        if (option.first == keyword)
            return true;
    }
    return false;
}

}  // namespace

QString databasePlace(const QSqlDatabase &database)
{
    // A SQLite connection has no host, so it is named by its file path.
    if (database.driverName() == QLatin1String("QSQLITE"))
        return QStringLiteral("数据库文件 %1").arg(database.databaseName());
    // An empty host or database name falls back to a word for the default, so the message never
    // shows an empty slot.
    const QString host = database.hostName().isEmpty() ? QStringLiteral("默认主机") : database.hostName();
    const QString name = database.databaseName().isEmpty() ? QStringLiteral("默认数据库") : database.databaseName();
    return QStringLiteral("主机 %1 上的数据库 %2").arg(host, name);
}

QString connectionNameForThisThread(const QString &purpose)
{
    return purpose + u'@'
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
}

QString databaseFailure(const QSqlDatabase &database, const QString &doing, const QString &reason)
{
    return QStringLiteral("%1失败（%2）：%3").arg(doing, databasePlace(database), reason.trimmed());
}

DatabaseUri withConnectionBounds(DatabaseUri uri)
{
    // A bound is appended only when absent: a URI with connect_timeout=2 keeps 2 and gains the
    // other five.
    for (const auto &bound : kConnectionBounds) {
        if (!namesOption(uri, bound.first))
            uri.options.append(bound);
    }
    return uri;
}

Result openDatabase(const DatabaseUri &uri, const QString &connectionName, QSqlDatabase &database)
{
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        return Result::failure(QStringLiteral(
            "无法连接数据库 %1：缺少 Qt 的 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql）。")
                                   .arg(uri.placeForDisplay()));
    }
    // Passing false fetches the connection without opening it; opening with the URI's settings
    // happens below.
    database = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    // An open connection is returned as it is, without applying options or the time zone again.
    if (database.isOpen())
        return Result::success();
    database.setHostName(uri.host);
    database.setPort(uri.port);
    database.setUserName(uri.user);
    database.setPassword({});
    database.setDatabaseName(uri.database);
    database.setConnectOptions(withConnectionBounds(uri).connectOptions());
    if (!database.open()) {
        const QString reason = database.lastError().text();
        // Closing after a failed open leaves the connection registered but closed, ready for the
        // next attempt.
        database.close();
        return Result::failure(QStringLiteral("无法连接数据库（主机 %1，数据库 %2）：%3")
                                   .arg(uri.hostForDisplay(), uri.databaseForDisplay(), reason.trimmed()));
    }
    QSqlQuery zone(database);
    if (!zone.exec(QStringLiteral("SET TIME ZONE 'UTC'"))) {
        const QString reason = zone.lastError().text();
        zone = QSqlQuery();
        database.close();
        // Host and database are still set on the closed handle, so databaseFailure can name them.
        return Result::failure(databaseFailure(database, QStringLiteral("设置会话时区"), reason));
    }
    return Result::success();
}

void closeDatabase(const QString &connectionName)
{
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        if (database.isValid())
            database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
