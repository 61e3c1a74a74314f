#pragma once

#include "foundation/result.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

// The shared store's tables are made and changed by the program itself, in
// numbered steps. The table koravel_schema_version holds one row per step
// applied; the database's version is the highest. Each step runs in one
// transaction together with its row, so a database is always at a whole
// version; several desks starting at once take turns (an advisory lock), and
// each applies only what is still missing when its turn comes.
//
// The same mechanism serves other sets of tables with a version table of
// their own (the ledger's), on PostgreSQL as on SQLite: on a SQLite file the
// turns are the file's write lock (each step's transaction begins IMMEDIATE),
// waited for up to the connection's busy timeout.

struct SchemaMigration {
    int version = 0;         // 1, 2, 3, ... with no gaps
    QStringList statements;  // run in order inside the step's transaction
};

// The program's steps, oldest first (schema_migrations.cpp holds their SQL).
const QList<SchemaMigration> &schemaMigrations();

// The shared store's version table.
inline constexpr char kStoreVersionTable[] = "koravel_schema_version";

// The version the program's steps lead to.
int currentSchemaVersion();

// The database's version: 0 when the version table is not there yet.
// A failure leaves version untouched.
Result readSchemaVersion(QSqlDatabase &database, int &version);
// The same for the set of tables versioned in versionTable.
Result readSchemaVersion(QSqlDatabase &database, const QString &versionTable, int &version);

// Brings the database to the last of the given steps (by default the
// program's): an empty database gets every step, an up-to-date one nothing.
// A database of a version newer than the last step is refused untouched,
// with a message saying to update the program. On a failed step that step
// leaves no trace, the steps before it stay, and the message names the
// version, host and database. The connection must not be inside a
// transaction. versionTable names the version table (a plain SQL name).
Result migrateSchema(QSqlDatabase &database, const QList<SchemaMigration> &migrations = schemaMigrations(),
                     const QString &versionTable = QLatin1String(kStoreVersionTable));
