#include "database_uri.h"

#include <QByteArray>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace {

// The keywords of PostgreSQL 15's client library that a URI's query may set,
// besides host, port, user, dbname and the refused password ones.
constexpr std::array kOptionKeywords = {
    "hostaddr", "passfile", "channel_binding", "connect_timeout", "client_encoding",
    "options", "application_name", "fallback_application_name", "keepalives",
    "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout",
    "gssencmode", "sslmode", "requiressl", "sslcompression", "sslcert", "sslkey",
    "sslrootcert", "sslcrl", "sslcrldir", "sslsni", "requirepeer",
    "ssl_min_protocol_version", "ssl_max_protocol_version", "krbsrvname", "gsslib",
    "service", "target_session_attrs"};

// The client library's socket folder when no host is named (Debian's build).
constexpr char kDefaultSocketFolder[] = "/var/run/postgresql";

// Shared by "user:password@" in the authority and by the password and sslpassword query keywords.
QString passwordRefusal()
{
    return QStringLiteral(
        "数据库地址中不能含密码：密码请放在 ~/.pgpass、环境变量 PGPASSWORD 或服务文件中，"
        "由 PostgreSQL 客户端库自行读取，本程序不保存密码。");
}

// A linear search over kOptionKeywords; the match is exact and case-sensitive.
bool isOptionKeyword(const QString &keyword)
{
    for (const char *known : kOptionKeywords) {
        if (keyword == QLatin1String(known))
            return true;
    }
    return false;
}

// A result of -1 for a non-hex character is what percentDecode takes as a bad escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a part of the URI (UTF-8 underneath). False on a bad
// escape or an encoded zero byte, which no connection value may hold.
bool percentDecode(const QString &part, QString &decoded, QString &error)
{
    const QByteArray bytes = part.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out += bytes[i];
            continue;
        }
        // high is -1 unless two more bytes follow the "%". low is read only when high is valid, so
        // bytes[i + 2] is always in range. For example, "%2F" gives 2 * 16 + 15 = 47, which is
        // "/".
        const int high = i + 2 < bytes.size() ? hexValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(bytes[i + 2]) : -1;
        if (low < 0) {
            error = QStringLiteral("数据库地址中“%1”的百分号转义不完整。").arg(part);
            return false;
        }
        const char c = char(high * 16 + low);
        if (c == '\0') {
            error = QStringLiteral("数据库地址中不能含 %00。");
            return false;
        }
        out += c;
        // Skips the two hex digits; the loop's ++i steps past the second one.
        i += 2;
    }
    // The escaped bytes are joined before UTF-8 decoding, so a character written as several
    // escapes comes out as one character.
    decoded = QString::fromUtf8(out);
    return true;
}

bool parsePort(const QString &text, int &port, QString &error)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Only the characters 0 to 9 pass, whatever else toInt would accept. An empty port never
    // reaches this function, because takeHostAndPort skips the call for it.
    const bool digitsOnly = !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digitsOnly || value < 1 || value > 65535) {
        error = QStringLiteral("数据库地址中的端口“%1”无效：应为 1 到 65535 的整数。").arg(text);
        return false;
    }
    port = value;
    return true;
}

// The authority's "user[:password]@" part, if any; cuts it off rest.
bool takeUser(QString &rest, DatabaseUri &uri, QString &error)
{
    qsizetype at = -1;
    // The "@" must come before the first "/", so an "@" in the database name is not taken for the
    // user's end.
    for (qsizetype i = 0; i < rest.size() && rest[i] != u'/' && rest[i] != u'?'; ++i) {
        if (rest[i] == u'@') {
            at = i;
            break;
        }
    }
    if (at < 0)
        return true;
    const QString userInfo = rest.left(at);
    rest = rest.mid(at + 1);
    // The check runs on the raw text, before decoding.
    if (userInfo.contains(u':')) {
        error = passwordRefusal();
        return false;
    }
    return percentDecode(userInfo, uri.user, error);
}

// The authority's "host[:port]" part; cuts it off rest.
bool takeHostAndPort(QString &rest, DatabaseUri &uri, QString &error)
{
    qsizetype i = 0;
    QString host;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("数据库地址中的 IPv6 地址缺少“]”。");
            return false;
        }
        // The bracketed text is taken as written, without percent-decoding. For example,
        // "[::1]:5432" gives close = 4, host "::1" and i = 5, which points at the ":".
        host = rest.mid(1, close - 1);
        i = close + 1;
    } else {
        while (i < rest.size() && rest[i] != u':' && rest[i] != u'/' && rest[i] != u'?'
               && rest[i] != u',')
            ++i;
        if (!percentDecode(rest.left(i), host, error))
            return false;
    }
    QString port;
    if (i < rest.size() && rest[i] == u':') {
        const qsizetype start = ++i;
        while (i < rest.size() && rest[i] != u'/' && rest[i] != u'?' && rest[i] != u',')
            ++i;
        port = rest.mid(start, i - start);
    }
    // A "," after the host or the port starts a second host, which is refused.
    if (i < rest.size() && rest[i] == u',') {
        error = QStringLiteral("数据库地址只能指定一台主机。");
        return false;
    }
    // What is left is "" or starts with "/".
    rest = rest.mid(i);
    uri.host = host;
    // An empty port leaves uri.port at -1, the default.
    return port.isEmpty() || parsePort(port, uri.port, error);
}

bool applyKeyword(const QString &keyword, const QString &value, DatabaseUri &uri, QString &error)
{
    if (keyword == u"password" || keyword == u"sslpassword") {
        error = passwordRefusal();
        return false;
    }
    if (keyword == u"host") {
        if (value.contains(u',')) {
            error = QStringLiteral("数据库地址只能指定一台主机。");
            return false;
        }
        // This runs after the authority is read, so ?host= replaces the host part.
        uri.host = value;
    } else if (keyword == u"port") {
        return parsePort(value, uri.port, error);
    } else if (keyword == u"user") {
        uri.user = value;
    } else if (keyword == u"dbname") {
        uri.database = value;
    } else if (isOptionKeyword(keyword)) {
        // The driver splits its option list at every ";", quotes or not.
        if (value.contains(u';')) {
            error = QStringLiteral("数据库地址中“%1”的值不能含分号。").arg(keyword);
            return false;
        }
        // Kept in the order given; a repeated keyword is appended again, not replaced.
        uri.options.append({keyword, value});
    } else {
        error = QStringLiteral("数据库地址中有未知的参数“%1”。").arg(keyword);
        return false;
    }
    return true;
}

bool applyQuery(const QString &query, DatabaseUri &uri, QString &error)
{
    // Empty pairs, from "&&" or a trailing "&", are skipped.
    for (const QString &pair : query.split(u'&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        // A pair with no "=" and a pair like "=x" with an empty keyword are both refused. The
        // split is at the first "=", so any later "=" belongs to the value.
        if (equals <= 0) {
            error = QStringLiteral("数据库地址中的参数“%1”缺少“=值”。").arg(pair);
            return false;
        }
        QString keyword;
        QString value;
        if (!percentDecode(pair.left(equals), keyword, error)
            || !percentDecode(pair.mid(equals + 1), value, error)
            || !applyKeyword(keyword, value, uri, error))
            return false;
    }
    return true;
}

QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The operating system's name for this process's user, as the client library
// takes it when no user is named.
QString loginName()
{
    // The passwd entry of the effective user. USER is used only when there is no such entry.
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return environment("USER");
}

QString quotedOptionValue(QString value)
{
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    // For example, it's becomes 'it\'s'.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

}  // namespace

bool looksLikeDatabaseUri(const QString &text)
{
    return text.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

Result parseDatabaseUri(const QString &text, DatabaseUri &uri)
{
    // Once looksLikeDatabaseUri has passed, the first "://" is the scheme's end, and the + 3 below
    // skips it.
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (!looksLikeDatabaseUri(text)) {
        return Result::failure(QStringLiteral(
            "数据库地址“%1”无效：应以 postgresql:// 开头，"
            "如 postgresql://用户@主机:端口/数据库名。").arg(text));
    }
    DatabaseUri parsed;
    QString error;
    QString rest = text.mid(schemeEnd + 3);
    QString query;
    // Everything after the first "?" is the query, including any further "?".
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (!takeUser(rest, parsed, error) || !takeHostAndPort(rest, parsed, error))
        return Result::failure(error);
    if (rest.startsWith(u'/') && !percentDecode(rest.mid(1), parsed.database, error))
        return Result::failure(error);
    if (!applyQuery(query, parsed, error))
        return Result::failure(error);
    // uri is assigned only after every step has succeeded. parsed starts from defaults, so no
    // field of the old uri survives.
    uri = parsed;
    return Result::success();
}

// The order is the host part, then the first hostaddr option, then PGHOST, then the socket folder.
QString DatabaseUri::hostForDisplay() const
{
    if (!host.isEmpty())
        return host;
    for (const auto &[keyword, value] : options) {
        if (keyword == u"hostaddr")
            return value;
    }
    const QString fromEnvironment = environment("PGHOST");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultSocketFolder) : fromEnvironment;
}

// With no database name, PGDATABASE is used. After that the user name is the database name: the
// given user, then PGUSER, then the login name.
QString DatabaseUri::databaseForDisplay() const
{
    if (!database.isEmpty())
        return database;
    if (const QString fromEnvironment = environment("PGDATABASE"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!user.isEmpty())
        return user;
    const QString userFromEnvironment = environment("PGUSER");
    return userFromEnvironment.isEmpty() ? loginName() : userFromEnvironment;
}

QString DatabaseUri::placeForDisplay() const
{
    return hostForDisplay() + u'/' + databaseForDisplay();
}

// For example, sslmode=require and connect_timeout=5 give "sslmode='require';connect_timeout='5'".
// applyKeyword refuses ";" in values, so the join stays unambiguous.
QString DatabaseUri::connectOptions() const
{
    QStringList parts;
    for (const auto &[keyword, value] : options)
        parts.append(keyword + u'=' + quotedOptionValue(value));
    return parts.join(u';');
}
