#include "test_database.h"

#include "database/database_connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <stdexcept>

#include <unistd.h>

namespace {

QString serverUriText()
{
    return QString::fromLocal8Bit(qgetenv("KORAVEL_TEST_PG_URI"));
}

DatabaseUri serverUri()
{
    DatabaseUri uri;
    // A URI that does not parse throws here, out of the ScratchDatabase constructor.
    if (Result parsed = parseDatabaseUri(serverUriText(), uri); !parsed)
        throw std::runtime_error(parsed.message().toStdString());
    return uri;
}

// A name no other test of this run or of a parallel run takes.
QString uniqueDatabaseName()
{
    static QAtomicInt counter;
    // The process id keeps parallel runs apart, and the counter keeps this process's databases
    // apart. The clock modulo 10^8 separates a reused process id. The result looks like
    // koravel_t4242_0_12345678: lowercase letters, digits and underscores only, so it needs no
    // quoting in CREATE DATABASE.
    return QStringLiteral("koravel_t%1_%2_%3")
        .arg(getpid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

void execOn(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        throw std::runtime_error((statement + QStringLiteral(": ") + query.lastError().text())
                                     .toStdString());
    }
}

// Runs a statement on the server's own database, on a connection opened for
// it alone (CREATE and DROP DATABASE cannot run in a transaction, nor on a
// connection to the database dropped).
void execOnServer(const DatabaseUri &server, const QString &statement)
{
    const QString name = QStringLiteral("scratch-admin");
    {
        QSqlDatabase database;
        if (Result opened = openDatabase(server, name, database); !opened) {
            closeDatabase(name);
            throw std::runtime_error(opened.message().toStdString());
        }
        execOn(database, statement);
    }
    closeDatabase(name);
}

}  // namespace

// Tells two cases apart: no URI at all, or a server folder named by KORAVEL_TEST_PG_DIR that holds
// no uri file.
QString testServerMissing()
{
    if (serverUriText().isEmpty()) {
        return QStringLiteral("KORAVEL_TEST_PG_URI is not set: run through ctest, "
                              "which starts a PostgreSQL server");
    }
    const QByteArray folder = qgetenv("KORAVEL_TEST_PG_DIR");
    if (!folder.isEmpty() && !QFile::exists(QString::fromLocal8Bit(folder + "/uri")))
        return QStringLiteral("PostgreSQL is not installed; tools/install-deps.sh installs it");
    return {};
}

ScratchDatabase::ScratchDatabase() : m_server(serverUri()), m_uri(m_server), m_name(uniqueDatabaseName())
{
    // The database is created through the server's own database. Only then is m_uri, a copy of
    // m_server, pointed at the new name.
    execOnServer(m_server, QStringLiteral("CREATE DATABASE ") + m_name);
    m_uri.database = m_name;
}

ScratchDatabase::~ScratchDatabase()
{
    // Own connections are closed first. WITH (FORCE) then ends any other session still on the
    // database, such as one a child program opened.
    for (const QString &name : m_connections)
        closeDatabase(name);
    // Errors are swallowed because a destructor must not throw.
    try {
        execOnServer(m_server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const std::exception &) {
        // A database left behind goes with the test server's folder.
    }
}

QString ScratchDatabase::uriText() const
{
    QString text = QStringLiteral("postgresql://");
    if (!m_uri.user.isEmpty())
        text += QString::fromUtf8(QUrl::toPercentEncoding(m_uri.user)) + u'@';
    if (m_uri.host.contains(u':'))
        text += u'[' + m_uri.host + u']';
    else if (!m_uri.host.startsWith(u'/'))
        text += QString::fromUtf8(QUrl::toPercentEncoding(m_uri.host));
    if (m_uri.port > 0 && !m_uri.host.startsWith(u'/'))
        text += u':' + QString::number(m_uri.port);
    text += u'/' + m_name;
    QStringList query;
    if (m_uri.host.startsWith(u'/')) {
        query.append(QStringLiteral("host=") + QString::fromUtf8(QUrl::toPercentEncoding(m_uri.host, "/")));
        if (m_uri.port > 0)
            query.append(QStringLiteral("port=%1").arg(m_uri.port));
    }
    for (const auto &[keyword, value] : m_uri.options)
        query.append(keyword + u'=' + QString::fromUtf8(QUrl::toPercentEncoding(value)));
    if (!query.isEmpty())
        text += u'?' + query.join(u'&');
    return text;
}

QSqlDatabase ScratchDatabase::connection(const QString &name)
{
    // Names are prefixed with the database name, so two scratch databases in one process never
    // share a connection. Each name is recorded once, for the destructor.
    const QString full = m_name + u'-' + name;
    QSqlDatabase database;
    if (Result opened = openDatabase(m_uri, full, database); !opened)
        throw std::runtime_error(opened.message().toStdString());
    if (!m_connections.contains(full))
        m_connections.append(full);
    return database;
}

void ScratchDatabase::exec(const QString &statement)
{
    QSqlDatabase database = connection();
    execOn(database, statement);
}

QVariant ScratchDatabase::value(const QString &statement)
{
    QSqlDatabase database = connection();
    QSqlQuery query(database);
    // A query that yields no row throws as well, with whatever lastError holds.
    if (!query.exec(statement) || !query.next()) {
        throw std::runtime_error((statement + QStringLiteral(": ") + query.lastError().text())
                                     .toStdString());
    }
    return query.value(0);
}
