#pragma once

#include "database/database_uri.h"
#include "foundation/result.h"

#include <QSqlDatabase>
#include <QString>

// Connections to the shared store's database through Qt SQL's PostgreSQL
// driver (QPSQL). Qt lets a connection be used only by the thread that made
// it, so each thread uses a name of its own (connectionNameForThisThread).

// "purpose@<thread>": the name of this thread's connection for a purpose
// ("store", "listener", ...), so that two threads never share one.
QString connectionNameForThisThread(const QString &purpose);

// The URI with the bounds every connection of the program keeps to when the
// URI names none of its own: a connection attempt gives up after
// connect_timeout (5 seconds, rather than the client library's unbounded
// wait), and over TCP the connection is watched (keepalives) and a statement
// whose data the server host does not acknowledge fails (tcp_user_timeout),
// so that a server host gone without a word is noticed within seconds, not
// after the system's retransmissions (a quarter of an hour). A keyword the
// URI names keeps its value; over a socket folder the TCP ones do nothing.
DatabaseUri withConnectionBounds(DatabaseUri uri);

// Opens the named connection to the database of uri, making it first when no
// connection has that name; one already open is given back as it is. No
// password is handed to the driver: the client library finds it itself
// (~/.pgpass, PGPASSWORD, a service file). The bounds of
// withConnectionBounds apply. The session's time zone is UTC,
// so timestamps read back the same on every desk. A failure names host and
// database and gives the server's reason, in Chinese where ours; the
// connection is then closed.
Result openDatabase(const DatabaseUri &uri, const QString &connectionName, QSqlDatabase &database);

// Closes and forgets the named connection. Every QSqlDatabase and QSqlQuery
// copy of it must be gone by then.
void closeDatabase(const QString &connectionName);

// "主机 host 上的数据库 name", for messages; "数据库文件 path" for a SQLite file.
QString databasePlace(const QSqlDatabase &database);

// The message for a failed statement on database: what was being done (in
// Chinese), host and database, and the driver's reason.
QString databaseFailure(const QSqlDatabase &database, const QString &doing, const QString &reason);
