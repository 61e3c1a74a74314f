#pragma once

#include "foundation/result.h"

#include <QList>
#include <QPair>
#include <QString>

// Where a shared store's database is, as the operator names it:
//   postgresql://user@host:port/dbname?keyword=value&...
// (or postgres://), the URI form of PostgreSQL's client library. Every part
// may be left out; what is left out takes the client library's default
// (PGHOST, PGPORT, PGUSER, PGDATABASE, then its built-in ones), which the
// library applies itself. Parts are percent-decoded. The host may be a
// socket folder, written percent-encoded in the host part
// (postgresql://%2Fvar%2Frun%2Fpostgresql/db) or as ?host=/path; a query
// keyword overrides the part of the same meaning. IPv6 addresses go in
// brackets ([::1]).
//
// A password is never taken from the URI (it would end up in the
// preferences, in shell histories and in process lists): the client library
// reads it itself from ~/.pgpass, PGPASSWORD or a service file.
struct DatabaseUri {
    QString host;      // host name, address or socket folder; empty: default
    int port = -1;     // -1: default
    QString user;      // empty: default
    QString database;  // empty: default
    // Further keywords of the client library (sslmode, connect_timeout,
    // service, application_name, ...) in the order given.
    QList<QPair<QString, QString>> options;

    // The host and database as the client library will resolve them, for
    // messages and the status bar: the parts given, else the environment's,
    // else the library's defaults (the local socket folder; the user's name).
    QString hostForDisplay() const;
    QString databaseForDisplay() const;
    // "host/dbname".
    QString placeForDisplay() const;

    // The options in the form QSqlDatabase::setConnectOptions takes.
    QString connectOptions() const;

    bool operator==(const DatabaseUri &) const = default;
};

// True when the text is meant as a database URI (it starts with
// "postgresql://" or "postgres://", in any case), so a caller can tell it
// from a folder.
bool looksLikeDatabaseUri(const QString &text);

// Reads the URI into uri. Refused, with a message in Chinese naming what is
// wrong: another scheme, a password (user:password@ or ?password=), a bad
// percent escape or an encoded zero byte, a port that is not a number from 1
// to 65535, more than one host, an unknown keyword, a value holding ";"
// (which the driver's option list cannot carry). On failure uri is left as
// it was.
Result parseDatabaseUri(const QString &text, DatabaseUri &uri);
