#include "database_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr char kDriver[] = "QPSQL";

}  // namespace

QString databasePlace(const QSqlDatabase &database)
{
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

Result openDatabase(const DatabaseUri &uri, const QString &connectionName, QSqlDatabase &database)
{
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        return Result::failure(QStringLiteral(
            "无法连接数据库 %1：缺少 Qt 的 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql）。")
                                   .arg(uri.placeForDisplay()));
    }
    database = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    if (database.isOpen())
        return Result::success();
    database.setHostName(uri.host);
    database.setPort(uri.port);
    database.setUserName(uri.user);
    database.setPassword({});
    database.setDatabaseName(uri.database);
    database.setConnectOptions(uri.connectOptions());
    if (!database.open()) {
        const QString reason = database.lastError().text();
        database.close();
        return Result::failure(QStringLiteral("无法连接数据库（主机 %1，数据库 %2）：%3")
                                   .arg(uri.hostForDisplay(), uri.databaseForDisplay(), reason.trimmed()));
    }
    QSqlQuery zone(database);
    if (!zone.exec(QStringLiteral("SET TIME ZONE 'UTC'"))) {
        const QString reason = zone.lastError().text();
        zone = QSqlQuery();
        database.close();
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
