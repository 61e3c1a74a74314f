/*
 * Provides the PostgreSQL server and the databases that the benchmarks use. When
 * KORAVEL_TEST_PG_URI is unset, a private server is started once per process by the script, and
 * its URI and folder are published through environment variables for the test-support code. The
 * server is stopped at exit. BenchDatabase wraps a ScratchDatabase behind a private struct and
 * migrates the schema in its constructor.
 */
#include "bench/bench_database.h"

#include "database/database_connection.h"
#include "database/schema_migrations.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// The private server's folder, when this run started one.
QString &privateServerDir()
{
    // An empty folder means this run started no server.
    static QString dir;
    return dir;
}

void stopPrivateServer()
{
    if (privateServerDir().isEmpty())
        return;
    QProcess::execute(QStringLiteral(KORAVEL_SOURCE_DIR "/tools/pg-test-server.sh"),
                      {QStringLiteral("stop"), privateServerDir()});
}

// Starts the private server once; its URI goes where the scratch databases
// look for it.
void startPrivateServerOnce()
{
    // tried is set before starting, so a server that fails to start is not retried. A URI set by
    // the caller means nothing is started.
    static bool tried = false;
    if (tried || qEnvironmentVariableIsSet("KORAVEL_TEST_PG_URI"))
        return;
    tried = true;
    const QString dir = QDir::tempPath() + QStringLiteral("/koravel-bench-pg-%1").arg(QCoreApplication::applicationPid());
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(KORAVEL_SOURCE_DIR "/tools/pg-test-server.sh"), {QStringLiteral("start"), dir});
    // Waits up to 120 seconds. The exit status is not checked: only the uri file decides whether
    // the start succeeded.
    server.waitForFinished(120'000);
    QFile uri(dir + QStringLiteral("/uri"));
    if (!uri.open(QIODevice::ReadOnly))
        return;
    qputenv("KORAVEL_TEST_PG_URI", uri.readAll().trimmed());
    qputenv("KORAVEL_TEST_PG_DIR", dir.toLocal8Bit());
    privateServerDir() = dir;
    // Registered only after a successful start, so stopPrivateServer runs only for a server this
    // run started.
    std::atexit(stopPrivateServer);
}

} // namespace

void ensureBenchApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static, because QCoreApplication needs argc and argv to stay valid for as long as it exists.
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    // Never deleted; it lives until the process ends.
    new QCoreApplication(argc, argv);
}

QString benchServerMissing()
{
    ensureBenchApplication();
    // The application is made before the server is started, and a started server's URI is set
    // before testServerMissing looks for it.
    startPrivateServerOnce();
    return testServerMissing();
}

struct BenchDatabase::Scratch {
    ScratchDatabase database;
};

BenchDatabase::BenchDatabase() : m_scratch(std::make_unique<Scratch>())
{
    QSqlDatabase db = connection();
    // Migration runs on the default "bench" connection. Any failure aborts the run.
    if (const Result migrated = migrateSchema(db); !migrated)
        qFatal("%s", qPrintable(migrated.message()));
}

BenchDatabase::~BenchDatabase() = default;

const DatabaseUri &BenchDatabase::uri() const
{
    return m_scratch->database.uri();
}

QSqlDatabase BenchDatabase::connection(const QString &name)
{
    return m_scratch->database.connection(name);
}

void BenchDatabase::exec(const QString &statement)
{
    m_scratch->database.exec(statement);
}
