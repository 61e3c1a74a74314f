#pragma once

#include "database/schema_migrations.h"

#include <QList>
#include <QString>

// The ledger's tables, made and changed in numbered steps by migrateSchema
// (database/schema_migrations.h) with a version table of their own, so that
// in a shared database they are versioned apart from the store's tables.
// The same steps serve a SQLite file and PostgreSQL: they differ only in how
// a row's generated id is declared.

inline constexpr char kLedgerVersionTable[] = "koravel_ledger_version";

enum class LedgerDialect { Sqlite, PostgreSql };

// The ledger's steps for the dialect, oldest first.
QList<SchemaMigration> ledgerMigrations(LedgerDialect dialect);

// The version the ledger's steps lead to.
int currentLedgerVersion();
