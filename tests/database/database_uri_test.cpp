#include "database/database_uri.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Accepted {
    const char *text;
    const char *host;
    int port;
    const char *user;
    const char *database;
    // Extra keywords as key='value' pairs joined by ';' in URI order, with a quote inside a value
    // escaped by a backslash.
    const char *options;  // connectOptions()
};

class DatabaseUriAccepted : public testing::TestWithParam<Accepted> {};

// Parses into a default DatabaseUri and compares every field; the ASSERT ends the row before the
// field checks when parsing fails.
TEST_P(DatabaseUriAccepted, ReadsEveryPart)
{
    const Accepted &row = GetParam();
    DatabaseUri uri;
    const Result parsed = parseDatabaseUri(QString::fromUtf8(row.text), uri);
    ASSERT_TRUE(parsed.ok()) << parsed.message().toStdString();
    EXPECT_EQ(uri.host, QString::fromUtf8(row.host));
    EXPECT_EQ(uri.port, row.port);
    EXPECT_EQ(uri.user, QString::fromUtf8(row.user));
    EXPECT_EQ(uri.database, QString::fromUtf8(row.database));
    EXPECT_EQ(uri.connectOptions(), QString::fromUtf8(row.options));
}

// The scheme is matched in any case and may be postgres or postgresql; query keywords override the
// URI part of the same meaning, empty query segments from a stray & are skipped, and an IPv6 host
// loses its brackets.
INSTANTIATE_TEST_SUITE_P(
    Uris, DatabaseUriAccepted,
    testing::Values(
        Accepted{"postgresql://desk@db.example:5433/venue", "db.example", 5433, "desk", "venue", ""},
        Accepted{"postgres://desk@db.example/venue", "db.example", -1, "desk", "venue", ""},
        Accepted{"PostgreSQL://h/d", "h", -1, "", "d", ""},
        // Everything left to the client library's defaults.
        Accepted{"postgresql://", "", -1, "", "", ""},
        Accepted{"postgresql:///venue", "", -1, "", "venue", ""},
        Accepted{"postgresql://h", "h", -1, "", "", ""},
        Accepted{"postgresql://h/", "h", -1, "", "", ""},
        // Port boundaries.
        Accepted{"postgresql://h:1/d", "h", 1, "", "d", ""},
        Accepted{"postgresql://h:65535/d", "h", 65535, "", "d", ""},
        // Socket folders, encoded in the host part or given as ?host=.
        Accepted{"postgresql://%2Fvar%2Frun%2Fpostgresql/d", "/var/run/postgresql", -1, "", "d", ""},
        Accepted{"postgresql://u@/d?host=/tmp/pg%20sock&port=54329", "/tmp/pg sock", 54329, "u", "d", ""},
        // A query keyword overrides the part of the same meaning.
        Accepted{"postgresql://a@h:1/d?user=b&dbname=e&host=k&port=2", "k", 2, "b", "e", ""},
        Accepted{"postgresql://[::1]:5432/d", "::1", 5432, "", "d", ""},
        Accepted{"postgresql://[2001:db8::7]/d", "2001:db8::7", -1, "", "d", ""},
        // Percent-decoding into UTF-8, in every part.
        Accepted{"postgresql://%E5%89%8D%E5%8F%B0@h/%E6%80%BB%E5%BA%97", "h", -1, "前台", "总店", ""},
        Accepted{"postgresql://h/d%3Fx%2Fy", "h", -1, "", "d?x/y", ""},
        // Other keywords pass to the driver, quoted.
        Accepted{"postgresql://h/d?sslmode=require&connect_timeout=5", "h", -1, "", "d",
                 "sslmode='require';connect_timeout='5'"},
        Accepted{"postgresql://h/d?application_name=bar%20counter&options=it%27s",
                 "h", -1, "", "d", "application_name='bar counter';options='it\\'s'"},
        Accepted{"postgresql:///?service=venue", "", -1, "", "", "service='venue'"},
        Accepted{"postgresql://h/d?&sslmode=disable&", "h", -1, "", "d", "sslmode='disable'"}));

struct Refused {
    const char *text;
    const char *messagePart;
};

class DatabaseUriRefused : public testing::TestWithParam<Refused> {};

// The target is pre-filled with a marker host and then compared with a fresh copy holding the same
// marker, so a refused parse must not have written any field before failing.
TEST_P(DatabaseUriRefused, SaysWhyAndLeavesTheUriAsItWas)
{
    const Refused &row = GetParam();
    DatabaseUri uri;
    uri.host = QStringLiteral("before");
    const Result parsed = parseDatabaseUri(QString::fromUtf8(row.text), uri);
    ASSERT_FALSE(parsed.ok());
    EXPECT_TRUE(parsed.message().contains(QString::fromUtf8(row.messagePart)))
        << parsed.message().toStdString();
    DatabaseUri before;
    before.host = QStringLiteral("before");
    EXPECT_EQ(uri, before);
}

// An empty ?port= and a leading + are refused, while an empty port after ':' is accepted (see
// EmptyPortIsTheDefault); a password is refused even when empty, and a ';' inside a value is
// refused, as connectOptions() uses ';' between pairs.
INSTANTIATE_TEST_SUITE_P(
    Uris, DatabaseUriRefused,
    testing::Values(
        Refused{"", "postgresql://"},
        Refused{"mysql://h/d", "postgresql://"},
        Refused{"postgresql:/h/d", "postgresql://"},
        Refused{"/home/venue/data", "postgresql://"},
        // Passwords go to ~/.pgpass, PGPASSWORD or a service file.
        Refused{"postgresql://desk:secret@h/d", "不能含密码"},
        Refused{"postgresql://desk:@h/d", "不能含密码"},
        Refused{"postgresql://h/d?password=secret", "不能含密码"},
        Refused{"postgresql://h/d?sslpassword=secret", "不能含密码"},
        // Ports out of range or not numbers.
        Refused{"postgresql://h:0/d", "端口"},
        Refused{"postgresql://h:65536/d", "端口"},
        Refused{"postgresql://h:-1/d", "端口"},
        Refused{"postgresql://h:54x/d", "端口"},
        Refused{"postgresql://h/d?port=", "端口"},
        Refused{"postgresql://h/d?port=+5432", "端口"},
        // Bad escapes, and a zero byte no connection value can hold.
        Refused{"postgresql://h/d%2", "百分号"},
        Refused{"postgresql://h/d%zz", "百分号"},
        Refused{"postgresql://h/d%00x", "%00"},
        Refused{"postgresql://h1,h2/d", "一台主机"},
        Refused{"postgresql://h/d?host=a,b", "一台主机"},
        Refused{"postgresql://[::1/d", "]"},
        Refused{"postgresql://h/d?nosuch=1", "nosuch"},
        Refused{"postgresql://h/d?sslmode", "="},
        Refused{"postgresql://h/d?options=-c%20a%3Db;x", "分号"}));

// An empty port after ":" is no port, as for the client library.
TEST(DatabaseUri, EmptyPortIsTheDefault)
{
    DatabaseUri uri;
    ASSERT_TRUE(parseDatabaseUri(QStringLiteral("postgresql://h:/d"), uri).ok());
    EXPECT_EQ(uri.port, -1);
}

// Changes the process environment through POSIX setenv and unsetenv, and clears the three
// variables at the end so later tests do not see them.
TEST(DatabaseUri, DisplayFillsTheDefaultsAsTheClientLibraryDoes)
{
    unsetenv("PGHOST");
    unsetenv("PGDATABASE");
    setenv("PGUSER", "nightshift", 1);
    DatabaseUri uri;
    ASSERT_TRUE(parseDatabaseUri(QStringLiteral("postgresql://"), uri).ok());
    // With no host, user or database given, the default socket folder stands for the host and the
    // database name falls back to PGUSER.
    EXPECT_EQ(uri.placeForDisplay(), QStringLiteral("/var/run/postgresql/nightshift"));
    ASSERT_TRUE(parseDatabaseUri(QStringLiteral("postgresql://desk@/"), uri).ok());
    // The database falls back to the user named in the URI.
    EXPECT_EQ(uri.databaseForDisplay(), QStringLiteral("desk"));
    setenv("PGHOST", "db.example", 1);
    setenv("PGDATABASE", "venue", 1);
    // Same parsed URI as before: the environment is read when the display is built, not at parse
    // time, so PGHOST and PGDATABASE now show.
    EXPECT_EQ(uri.placeForDisplay(), QStringLiteral("db.example/venue"));
    ASSERT_TRUE(parseDatabaseUri(QStringLiteral("postgresql://h/d"), uri).ok());
    // Parts given in the URI win over the environment.
    EXPECT_EQ(uri.placeForDisplay(), QStringLiteral("h/d"));
    unsetenv("PGHOST");
    unsetenv("PGDATABASE");
    unsetenv("PGUSER");
}

TEST(DatabaseUri, TellsUrisFromFolders)
{
    // Only a postgres or postgresql scheme in any case with '://' at the very start counts; a bare
    // scheme, or one appearing later in a path, does not.
    EXPECT_TRUE(looksLikeDatabaseUri(QStringLiteral("postgresql://h/d")));
    EXPECT_TRUE(looksLikeDatabaseUri(QStringLiteral("POSTGRES://")));
    EXPECT_FALSE(looksLikeDatabaseUri(QStringLiteral("postgresql:")));
    EXPECT_FALSE(looksLikeDatabaseUri(QStringLiteral("/srv/postgresql://x")));
}

}  // namespace
