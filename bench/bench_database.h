#pragma once

#include "database/database_uri.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The PostgreSQL server of the database benchmarks: the one named by
// KORAVEL_TEST_PG_URI when it is set, otherwise a private server started by
// tools/pg-test-server.sh for the run and stopped when it ends.

// Empty when a server is there; otherwise why not, for the benchmark to skip
// with.
QString benchServerMissing();

// A database of the benchmark's own on that server, empty, with the store's
// tables; dropped with the object.
class BenchDatabase {
public:
    BenchDatabase();
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    const DatabaseUri &uri() const;
    // A connection of the benchmark's own, by name (opened on first use).
    QSqlDatabase connection(const QString &name = QStringLiteral("bench"));
    // Runs a statement on connection(); aborts the run on failure.
    void exec(const QString &statement);

private:
    struct Scratch;
    std::unique_ptr<Scratch> m_scratch;
};

// An application object for the stores' timers and listeners, made once.
void ensureBenchApplication();
