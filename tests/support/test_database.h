#pragma once

#include "database/database_uri.h"

#include <QSqlDatabase>
#include <QString>

// The tests' PostgreSQL server: ctest starts one for the run (the fixture
// pg_test_server in tests/CMakeLists.txt) and passes its URI in
// KORAVEL_TEST_PG_URI; a test run by hand may point that variable at any
// server whose user may create databases.

// Why the database tests skip: empty when the server is there, otherwise a
// sentence saying why not (no URI given, PostgreSQL not installed).
QString testServerMissing();

// A database of the test's own on the test server, made empty by the
// constructor under a name no other test uses, and dropped with the object
// (connections still open to it included). Throws when the server is there
// but the database cannot be made. Check testServerMissing() first.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    const DatabaseUri &uri() const { return m_uri; }
    // The URI as text, for a program's --store.
    QString uriText() const;
    // A connection of the test's own to this database, opened (throws when it
    // cannot be); every call with the same name gives the same connection.
    QSqlDatabase connection(const QString &name = QStringLiteral("test"));
    // Runs a statement on connection(), throwing with the server's reason on
    // failure; for setting up and inspecting the database.
    void exec(const QString &statement);
    // The first column of the first row of a query on connection().
    QVariant value(const QString &query);

private:
    DatabaseUri m_server;
    DatabaseUri m_uri;
    QString m_name;
    QStringList m_connections;
};
