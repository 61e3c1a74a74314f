#include "store/sql_store.h"

#include "database/change_listener.h"
#include "database/database_connection.h"
#include "database/schema_migrations.h"
#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "store/sql_rows.h"
#include "store/start_timing.h"

#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The item columns read for rendering, in the order of ItemColumn, then the
// start text of the running use.
const QString kItemColumns = QStringLiteral(
        "i.id, i.name, i.initial_period, i.initial_fee, i.minimum_unit, i.overtime_price, "
        "i.initial_period_text, i.initial_fee_text, i.minimum_unit_text, i.overtime_price_text, "
        "i.status_text, i.start_text, u.start_text");
// The running uses are taken first (OFFSET 0 keeps them apart): joined
// directly, a planner that believes uses empty scans it once per item, most
// of the time of reading a long list.
const QString kItemsWithUses = QStringLiteral(
        " FROM items i LEFT JOIN (SELECT item_id, start_text FROM uses WHERE ended_at IS NULL OFFSET 0) u "
        "ON u.item_id = i.id ");
// Names as the settings file's reader matches them: ASCII letters without case.
const QString kFoldedName = QStringLiteral(
        "translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");

const QString kRecordTextColumns = QStringLiteral(
        "item_name, start_text, end_text, used_text, initial_period_text, overtime_text, "
        "minimum_unit_text, overtime_price_text, initial_fee_text, overtime_fee_text, total_fee_text");

QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

QVariant nullable(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

QVariant nullable(const std::optional<std::int64_t> &value)
{
    return value ? QVariant(qint64(*value)) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<QString> optionalText(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Where kItemColumns puts each value.
enum ItemColumn {
    IdColumn = 0,
    NameColumn = 1,
    FirstTariffValueColumn = 2,
    FirstTariffTextColumn = FirstTariffValueColumn + kTariffValueCount,
    StatusTextColumn = FirstTariffTextColumn + kTariffValueCount,
    StartTextColumn,
    RunningSinceColumn,
};

// The item of a row of kItemColumns.
ItemRow itemRowOf(const QSqlQuery &query)
{
    ItemRow row;
    row.name = query.value(NameColumn).toString();
    for (int i = 0; i < kTariffValueCount; ++i) {
        const QVariant value = query.value(FirstTariffValueColumn + i);
        row.tariff[size_t(i)] = {value.isNull() ? std::nullopt : std::optional<int>(value.toInt()),
                                 optionalText(query.value(FirstTariffTextColumn + i))};
    }
    row.statusText = optionalText(query.value(StatusTextColumn));
    row.startText = optionalText(query.value(StartTextColumn));
    return row;
}

// One item as locked: its row, its id and its running use's start.
struct LockedItem {
    qint64 id = 0;
    ItemRow row;
    std::optional<QByteArray> runningSince;
};

LockedItem lockedItemOf(const QSqlQuery &query)
{
    LockedItem item;
    item.id = query.value(IdColumn).toLongLong();
    item.row = itemRowOf(query);
    if (const QVariant since = query.value(RunningSinceColumn); !since.isNull())
        item.runningSince = unicodeToGbk(since.toString());
    return item;
}

// The settings content of items, as the files store would hold it.
QByteArray contentOf(const QList<LockedItem> &items)
{
    QList<ItemRow> rows;
    QList<UseRow> uses;
    rows.reserve(items.size());
    for (const LockedItem &item : items) {
        rows.append(item.row);
        if (item.runningSince)
            uses.append({item.row.name, {}, *item.runningSince});
    }
    return renderSettings(rows, uses);
}

QList<QVariant> tariffBindings(const std::array<TariffValueRow, kTariffValueCount> &tariff)
{
    QList<QVariant> values;
    for (const TariffValueRow &value : tariff)
        values.append(nullable(value.value));
    for (const TariffValueRow &value : tariff)
        values.append(nullable(value.text));
    return values;
}

std::array<TariffValueRow, kTariffValueCount> tariffRowsOf(const TariffTexts &tariff)
{
    // checkTariffTexts has passed: each is a plain whole number in range.
    std::array<TariffValueRow, kTariffValueCount> rows;
    const std::array<const QByteArray *, kTariffValueCount> texts{
        &tariff.initialPeriod, &tariff.initialFee, &tariff.minimumUnit, &tariff.overtimePrice};
    for (size_t i = 0; i < texts.size(); ++i)
        rows[i] = tariffValueRowOf(*texts[i]).value_or(TariffValueRow{});
    return rows;
}

} // namespace

// One command's transaction on the store's connection: rolled back unless
// committed; the commit announces the change first, inside the transaction.
class SqlStore::Transaction {
public:
    Transaction(SqlStore &store, QString doing) : m_store(store), m_doing(std::move(doing)) {}
    ~Transaction()
    {
        if (m_open)
            m_database.rollback();
    }

    Result begin()
    {
        if (const QString reason = m_store.unavailableReason(); !reason.isEmpty())
            return Result::failure(reason);
        if (Result opened = m_store.connection(m_database); !opened)
            return opened;
        if (!m_database.transaction())
            return failed(m_database.lastError().text());
        m_open = true;
        return Result::success();
    }

    // Runs a statement as it is; on failure the result says why.
    Result exec(QSqlQuery &query, const QString &statement)
    {
        // LOCK, for one, cannot be prepared.
        query = QSqlQuery(m_database);
        if (!query.exec(statement))
            return failed(query.lastError().text());
        return Result::success();
    }

    // Runs a statement with its values, prepared once for the connection
    // (SqlStore::prepared); `ran` is the query to read its rows from, until
    // the next statement. On failure the result says why.
    Result exec(const QString &statement, const QList<QVariant> &values = {},
                std::shared_ptr<QSqlQuery> *ran = nullptr)
    {
        if (values.isEmpty()) {
            auto query = std::make_shared<QSqlQuery>();
            const Result done = exec(*query, statement);
            if (ran)
                *ran = std::move(query);
            return done;
        }
        QString unprepared;
        std::shared_ptr<QSqlQuery> query = m_store.prepared(m_database, statement, unprepared);
        if (!query)
            return failed(unprepared);
        for (const QVariant &value : values)
            query->addBindValue(value);
        if (!query->exec())
            return failed(query->lastError().text());
        if (ran)
            *ran = std::move(query);
        return Result::success();
    }

    // The named items (the case of ASCII letters aside, as the settings
    // file's reader finds them), locked in the order of their rows, so that
    // two commands that share items take their locks in one order.
    Result lockItems(const QList<QByteArray> &names, QList<LockedItem> &items)
    {
        QStringList wanted;
        QList<QVariant> values;
        for (const QByteArray &name : names) {
            wanted.append(kFoldedName.arg(QStringLiteral("?")));
            values.append(gbkToUnicode(name));
        }
        const QString named = QStringLiteral("WHERE ") + kFoldedName.arg(QStringLiteral("i.name"))
                + QStringLiteral(" IN (") + wanted.join(QStringLiteral(", ")) + QStringLiteral(") ");
        // The rows are locked first and read after, in a statement of their
        // own: a lock that had to wait for another desk's command gives the
        // item's row as that command left it, but a join in the same
        // statement would still give the uses as they were before it (a use
        // just switched away or started would look still there or still
        // missing). Every command changes an item's uses only under the
        // item's lock, so the read after the lock sees them as they are. The
        // read takes the locked rows only: an item deleted meanwhile and
        // added again under its name is another row, not locked here, and
        // counts as missing.
        std::shared_ptr<QSqlQuery> query;
        if (Result locked = exec(QStringLiteral("SELECT i.id FROM items i ") + named
                                         + QStringLiteral("ORDER BY i.id FOR UPDATE"),
                                 values, &query);
            !locked)
            return locked;
        QStringList lockedIds;
        while (query->next())
            lockedIds.append(QString::number(query->value(0).toLongLong()));
        items.clear();
        if (lockedIds.isEmpty())
            return Result::success();
        // The ids are the server's own integers: written into the statement,
        // they need no values.
        if (Result read = exec(QStringLiteral("SELECT ") + kItemColumns + kItemsWithUses
                                       + QStringLiteral("WHERE i.id IN (") + lockedIds.join(QStringLiteral(", "))
                                       + QStringLiteral(") ORDER BY i.id"),
                               {}, &query);
            !read)
            return read;
        while (query->next())
            items.append(lockedItemOf(*query));
        return Result::success();
    }

    // Locks the items of a command and checks the first against what the
    // operator saw, by the files store's rule. False when the command stops;
    // refusal then says why: the change, or notDone applied to the failure.
    bool lockSeen(const SeenItem &seen, const QList<QByteArray> &others, bool mustBeStopped,
                  const std::function<Result(const Result &)> &notDone, QList<LockedItem> &items,
                  Result &refusal)
    {
        if (Result locked = lockItems(QList<QByteArray>{seen.name} + others, items); !locked) {
            refusal = notDone(locked);
            return false;
        }
        m_settings = IniSnapshot::fromContent(contentOf(items));
        if (const QString change = changeSinceSeen(m_settings, seen, mustBeStopped); !change.isEmpty()) {
            refusal = refusedAsChanged(change);
            return false;
        }
        return true;
    }

    // Ends the item's running use and leaves it idle ("空闲中", "无").
    Result endUse(qint64 itemId)
    {
        // One statement, one trip to the server.
        return exec(QStringLiteral("WITH ended AS (UPDATE uses SET ended_at = now() "
                                   "WHERE item_id = ? AND ended_at IS NULL) "
                                   "UPDATE items SET status_text = NULL, start_text = NULL WHERE id = ?"),
                    {itemId, itemId});
    }

    // The locked items as settings, after lockSeen.
    const IniSnapshot &settings() const { return m_settings; }

    Result commit()
    {
        if (Result said = exec(QStringLiteral("SELECT pg_notify(?, ?)"),
                               {QString::fromLatin1(kChangeChannel), m_store.m_instance});
            !said)
            return said;
        if (!m_database.commit())
            return failed(m_database.lastError().text());
        m_open = false;
        return Result::success();
    }

    QSqlDatabase &database() { return m_database; }

private:
    Result failed(const QString &reason)
    {
        // After a failed statement the server ignores every other one until
        // the transaction ends: without the rollback the connection's check
        // below would fail too and read as a lost connection.
        if (m_open) {
            m_database.rollback();
            m_open = false;
        }
        if (m_store.noteFailure(m_database))
            return Result::failure(connectionLostReason());
        return Result::failure(databaseFailure(m_database, m_doing, reason));
    }

    SqlStore &m_store;
    const QString m_doing;
    QSqlDatabase m_database;
    IniSnapshot m_settings;
    bool m_open = false;
};

SqlStore::SqlStore(DatabaseUri uri, int recordMonth, QString desk, QObject *parent)
    : Store(parent),
      m_uri(std::move(uri)),
      m_recordMonth(recordMonth),
      m_desk(desk.isNull() ? QStringLiteral("") : std::move(desk)),
      m_instance(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_reconnect.setInterval(1000);
    connect(&m_reconnect, &QTimer::timeout, this, &SqlStore::tryToReconnect);
}

SqlStore::~SqlStore()
{
    m_prepared.clear();
    if (m_watcher.isRunning()) {
        // Its connection is closed on the thread that made it.
        ChangeListener *listener = std::exchange(m_listener, nullptr);
        QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
        m_watcher.quit();
        m_watcher.wait();
    }
    delete m_listener;
    QStringList names;
    {
        const QMutexLocker lock(&m_mutex);
        names = m_connections;
    }
    for (const QString &name : names)
        QSqlDatabase::removeDatabase(name);
}

QString SqlStore::connectionLostReason()
{
    return QStringLiteral("数据库连接已断开，正在重新连接…");
}

Result SqlStore::open()
{
    QSqlDatabase database;
    Result ready = connection(database);
    if (ready)
        ready = migrateSchema(database);
    if (!m_listener) {
        m_listener = new ChangeListener(m_uri, QString::fromLatin1(kChangeChannel));
        m_watcher.setObjectName(QStringLiteral("store-watcher"));
        m_listener->moveToThread(&m_watcher);
        m_watcher.start();
        connect(m_listener, &ChangeListener::notified, this, &SqlStore::onChangeHeard);
        connect(m_listener, &ChangeListener::connectionLost, this,
                [this] { setUnavailable(connectionLostReason()); });
        connect(m_listener, &ChangeListener::reconnected, this, &SqlStore::tryToReconnect);
        Result listening = Result::success();
        ChangeListener *listener = m_listener;
        QMetaObject::invokeMethod(
            listener, [listener, &listening] { listening = listener->start(); }, Qt::BlockingQueuedConnection);
        if (ready)
            ready = listening;
    }
    if (!ready)
        setUnavailable(connectionLostReason());
    return ready;
}

QString SqlStore::placeName() const
{
    return QStringLiteral("数据库 ") + m_uri.placeForDisplay();
}

QString SqlStore::unavailableReason() const
{
    const QMutexLocker lock(&m_mutex);
    return m_unavailable;
}

QString SqlStore::connectionName() const
{
    return connectionNameForThisThread(QStringLiteral("store-") + m_instance);
}

Result SqlStore::connection(QSqlDatabase &database)
{
    const QString name = connectionName();
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_connections.contains(name))
            m_connections.append(name);
    }
    return openDatabase(m_uri, name, database);
}

bool SqlStore::noteFailure(QSqlDatabase &database)
{
    // A statement that fails on a live connection is an ordinary refusal; a
    // connection that cannot even answer this is gone.
    QSqlQuery probe(database);
    if (database.isOpen() && probe.exec(QStringLiteral("SELECT 1")))
        return false;
    probe = QSqlQuery();
    if (QThread::currentThread() == thread())
        m_prepared.clear();
    database.close();
    if (QThread::currentThread() == thread())
        setUnavailable(connectionLostReason());
    return true;
}

std::shared_ptr<QSqlQuery> SqlStore::prepared(QSqlDatabase &database, const QString &statement, QString &error)
{
    // A statement prepared for each command took three trips to the server
    // (prepare, execute, deallocate): most of a command's time. The commands'
    // own statements stay prepared on the connection of the store's thread,
    // until that connection is closed.
    const bool ownThread = QThread::currentThread() == thread();
    if (ownThread) {
        if (const auto found = m_prepared.constFind(statement); found != m_prepared.constEnd())
            return *found;
    }
    auto query = std::make_shared<QSqlQuery>(database);
    if (!query->prepare(statement)) {
        error = query->lastError().text();
        return nullptr;
    }
    if (ownThread)
        m_prepared.insert(statement, query);
    return query;
}

void SqlStore::setUnavailable(const QString &reason)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_unavailable == reason)
            return;
        m_unavailable = reason;
    }
    // Back only once the listener has heard the server after this moment.
    m_answeredWhenLost = m_listener ? m_listener->answeredChecks() : 0;
    closeOwnConnection();
    m_reconnect.start();
    emit availabilityChanged();
}

void SqlStore::closeOwnConnection()
{
    // Most likely broken as well: the first command after the server is
    // back connects afresh rather than failing on it.
    // The statements prepared on it go with it.
    m_prepared.clear();
    const QString name = connectionName();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::database(name, false).close();
}

void SqlStore::tryToReconnect()
{
    if (unavailableReason().isEmpty())
        return;
    // No connection attempt here: the listener makes them on its own thread,
    // and its answered checks say whether the server is there. Without the
    // listener another desk's changes would go unseen, so it must be back too.
    if (!m_listener || !m_listener->isListening() || m_listener->answeredChecks() <= m_answeredWhenLost)
        return;
    {
        const QMutexLocker lock(&m_mutex);
        m_unavailable.clear();
    }
    m_reconnect.stop();
    emit availabilityChanged();
    emit changedElsewhere();
}

void SqlStore::onChangeHeard(const QString &payload)
{
    if (payload != m_instance)
        emit changedElsewhere();
}

// ---- Reading ---------------------------------------------------------------------

Result SqlStore::readItemsOn(QSqlDatabase &database, QByteArray &content)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT ") + kItemColumns + kItemsWithUses
                    + QStringLiteral("ORDER BY i.display_order"))) {
        const QString reason = query.lastError().text();
        query = QSqlQuery();
        if (noteFailure(database))
            return Result::failure(connectionLostReason());
        return Result::failure(databaseFailure(database, QStringLiteral("读取项目"), reason));
    }
    // Rendered row by row into one buffer: a list of many items spends its
    // time here, not on the server.
    SettingsContentWriter writer(qMax(0, query.size()));
    while (query.next()) {
        const QVariant since = query.value(RunningSinceColumn);
        const QString sinceText = since.isNull() ? QString() : since.toString();
        writer.appendItem(itemRowOf(query),
                          since.isNull() ? std::nullopt : std::optional<QStringView>(sinceText));
    }
    content = writer.take();
    return Result::success();
}

Result SqlStore::readItems(QByteArray &content)
{
    // Not even tried while the server is away: a connection attempt to a
    // host that does not answer could hold the caller for a long time.
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        return Result::failure(reason);
    QSqlDatabase database;
    if (Result opened = connection(database); !opened)
        return opened;
    QByteArray read;
    if (Result done = readItemsOn(database, read); !done)
        return done;
    content = std::move(read);
    return Result::success();
}

StableRead SqlStore::lookAtItems(const QByteArray &known)
{
    StableRead look;
    const Result read = readItems(look.content);
    if (!read) {
        look.outcome = StableRead::Outcome::Unreadable;
        look.failure = read.message();
        return look;
    }
    look.outcome = StableRead::Outcome::Read;
    look.sameAsKnown = look.content == known;
    return look;
}

QList<QByteArray> SqlStore::historyMonths()
{
    QList<QByteArray> months;
    QSqlDatabase database;
    if (!unavailableReason().isEmpty() || !connection(database))
        return months;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT DISTINCT month FROM records ORDER BY month"))) {
        query = QSqlQuery();
        noteFailure(database);
        return months;
    }
    while (query.next())
        months.append(monthNameOf(query.value(0).toInt()));
    return months;
}

Result SqlStore::readHistoryMonth(const QByteArray &month, QByteArray &content)
{
    content.clear();
    const int number = monthOfName(month);
    if (number == 0)
        return Result::failure(QStringLiteral("“%1”不是历史记录的月份。").arg(QString::fromLatin1(month)));
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        return Result::failure(reason);
    QSqlDatabase database;
    if (Result opened = connection(database); !opened)
        return opened;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + kRecordTextColumns
                  + QStringLiteral(", raw_line FROM records WHERE month = ? ORDER BY id"));
    query.addBindValue(number);
    if (!query.exec()) {
        const QString reason = query.lastError().text();
        query = QSqlQuery();
        if (noteFailure(database))
            return Result::failure(connectionLostReason());
        return Result::failure(databaseFailure(database, QStringLiteral("读取历史记录"), reason));
    }
    QList<RecordRow> rows;
    while (query.next()) {
        RecordRow row;
        if (!query.value(11).isNull()) {
            row.keptLine = query.value(11).toByteArray();
        } else {
            for (int i = 0; i < HistoryRecord::FieldCount; ++i)
                row.texts.append(query.value(i).toString());
        }
        rows.append(std::move(row));
    }
    content = renderMonth(rows);
    return Result::success();
}

// ---- Sums for the books ---------------------------------------------------------

namespace {

// The typed records of the period by item and end day. A record is summed
// when the books read its amounts (used duration, overtime fee, total fee);
// the others are counted. The day is the end time as the bill wrote it (the
// venue's wall clock; the session runs in UTC), compared byte by byte as the
// fixed form 'yyyy/MM/dd' sorts. A group's first record is
// its smallest month * 2^43 + id (ids stay far below 2^43). The largest
// magnitudes let the caller bound every running total.
const QString kGroupsStatement = QStringLiteral(R"(
SELECT left(end_text, 10) COLLATE "C" AS end_day, item_name,
       count(*) FILTER (WHERE summed),
       coalesce(sum(total_fee_yuan) FILTER (WHERE summed), 0)::bigint,
       coalesce(sum(total_fee_yuan - overtime_fee_yuan) FILTER (WHERE summed), 0)::bigint,
       coalesce(sum(overtime_fee_yuan) FILTER (WHERE summed), 0)::bigint,
       coalesce(sum(used_seconds) FILTER (WHERE summed), 0)::bigint,
       count(*) FILTER (WHERE NOT summed),
       coalesce(min(month::bigint * 8796093022208 + id) FILTER (WHERE summed),
                min(month::bigint * 8796093022208 + id)) AS first,
       coalesce(max(greatest(abs(total_fee_yuan), abs(overtime_fee_yuan), abs(used_seconds)))
                FILTER (WHERE summed), 0)
FROM (SELECT month, id, item_name, end_text, total_fee_yuan, overtime_fee_yuan, used_seconds,
             (used_seconds IS NOT NULL AND overtime_fee_yuan IS NOT NULL
              AND total_fee_yuan IS NOT NULL) AS summed
      FROM records
      WHERE raw_line IS NULL AND month <= ? AND left(end_text, 10) COLLATE "C" BETWEEN ? AND ?) AS period
GROUP BY 1, 2
ORDER BY first)");

const QString kKeptLinesStatement = QStringLiteral(
        "SELECT month, id, raw_line FROM records WHERE raw_line IS NOT NULL AND month <= ? ORDER BY month, id");

// yyyymmdd as the start and end times write the day: "2025/07/04".
QString dayText(int day)
{
    return QStringLiteral("%1/%2/%3")
            .arg(day / 10000, 4, 10, QLatin1Char('0'))
            .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
            .arg(day % 100, 2, 10, QLatin1Char('0'));
}

// yyyymmdd of the day as the end time writes it: "2025/07/04".
int dayNumberOf(const QString &text)
{
    return (QStringView(text).left(4).toInt() * 100 + QStringView(text).mid(5, 2).toInt()) * 100
           + QStringView(text).mid(8, 2).toInt();
}

// The place of a record from month * 2^43 + id.
RecordPlace placeOf(qint64 key)
{
    return RecordPlace{int(key >> 43), key & ((qint64(1) << 43) - 1)};
}

// False when a statement fails, or when the sums could come near the 64-bit
// range: added in any order, no total can pass the number of records times
// the largest magnitude of a figure (an initial fee is at most twice that).
bool readGroups(QSqlDatabase &database, const TallyDays &days, QList<RecordGroup> &groups)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(kGroupsStatement);
    query.addBindValue(days.lastMonth);
    query.addBindValue(dayText(days.firstDay));
    query.addBindValue(dayText(days.lastDay));
    if (!query.exec())
        return false;
    __int128 records = 0;
    __int128 largest = 0;
    while (query.next()) {
        RecordGroup group;
        group.endDay = dayNumberOf(query.value(0).toString());
        group.itemName = unicodeToGbk(query.value(1).toString());
        group.sums = RecordSums{query.value(2).toLongLong(), query.value(3).toLongLong(),
                                query.value(4).toLongLong(), query.value(5).toLongLong(),
                                query.value(6).toLongLong()};
        group.unreadable = query.value(7).toLongLong();
        group.first = placeOf(query.value(8).toLongLong());
        records += group.sums.checkouts;
        largest = std::max<__int128>(largest, query.value(9).toLongLong());
        groups.append(std::move(group));
    }
    return records * largest * 2 < (__int128(1) << 62);
}

bool readKeptLines(QSqlDatabase &database, const TallyDays &days, QList<KeptHistoryLine> &lines)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(kKeptLinesStatement);
    query.addBindValue(days.lastMonth);
    if (!query.exec())
        return false;
    while (query.next()) {
        lines.append(KeptHistoryLine{RecordPlace{query.value(0).toInt(), query.value(1).toLongLong()},
                                     query.value(2).toByteArray()});
    }
    return true;
}

} // namespace

std::optional<RecordTallies> SqlStore::tallyRecords(const TallyDays &days)
{
    QSqlDatabase database;
    if (!unavailableReason().isEmpty() || !connection(database))
        return std::nullopt;
    // Both reads see the same records, also while other desks check out.
    RecordTallies tallies;
    bool read = database.transaction();
    if (read) {
        QSqlQuery snapshot(database);
        read = snapshot.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))
               && readGroups(database, days, tallies.groups)
               && readKeptLines(database, days, tallies.keptLines);
    }
    if (read && database.commit())
        return tallies;
    // A failed statement leaves the transaction to be rolled back before the
    // connection can be asked whether it still lives.
    database.rollback();
    noteFailure(database);
    return std::nullopt;
}

// ---- Commands ----------------------------------------------------------------------

Result SqlStore::checkNewItem(const QString &name, const TariffTexts &tariff)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        return Result::failure(reason);
    QByteArray content;
    if (Result read = readItems(content); !read)
        return read;
    return checkNewItemIn(content, name, tariff);
}

Result SqlStore::addItem(const QString &name, const TariffTexts &tariff)
{
    const QString label = itemLabel(unicodeToGbk(name));
    Transaction transaction(*this, label + QStringLiteral("添加"));
    if (Result begun = transaction.begin(); !begun)
        return itemNotSaved(label, begun);
    // One adding desk at a time: the name check and the next display order
    // must see every item added before.
    if (Result locked = transaction.exec(QStringLiteral("LOCK TABLE items IN SHARE ROW EXCLUSIVE MODE"));
        !locked)
        return itemNotSaved(label, locked);
    QByteArray content;
    if (Result read = readItemsOn(transaction.database(), content); !read)
        return itemNotSaved(label, read);
    if (Result checked = checkNewItemIn(content, name, tariff); !checked)
        return checked;
    QList<QVariant> values{name};
    values += tariffBindings(tariffRowsOf(tariff));
    if (Result added = transaction.exec(
                QStringLiteral("INSERT INTO items (name, initial_period, initial_fee, minimum_unit, "
                               "overtime_price, initial_period_text, initial_fee_text, minimum_unit_text, "
                               "overtime_price_text, display_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "(SELECT coalesce(max(display_order) + 1, 0) FROM items))"),
                values);
        !added)
        return itemNotSaved(label, added);
    if (Result committed = transaction.commit(); !committed)
        return itemNotSaved(label, committed);
    return Result::success();
}

Result SqlStore::modifyItem(const SeenItem &seen, const TariffTexts &tariff)
{
    if (Result checked = checkTariffTexts(tariff); !checked)
        return checked;
    const QString label = itemLabel(seen.name);
    Transaction transaction(*this, label + QStringLiteral("修改"));
    if (Result begun = transaction.begin(); !begun)
        return itemNotSaved(label, begun);
    QList<LockedItem> items;
    Result refusal = Result::success();
    // Setting a running item idle would end its use without a record.
    const auto notSaved = [&](const Result &failure) { return itemNotSaved(label, failure); };
    if (!transaction.lockSeen(seen, {}, /*mustBeStopped=*/true, notSaved, items, refusal))
        return refusal;
    QList<QVariant> values = tariffBindings(tariffRowsOf(tariff));
    values.append(items.first().id);
    if (Result changed = transaction.exec(
                QStringLiteral("UPDATE items SET initial_period = ?, initial_fee = ?, minimum_unit = ?, "
                               "overtime_price = ?, initial_period_text = ?, initial_fee_text = ?, "
                               "minimum_unit_text = ?, overtime_price_text = ?, status_text = NULL, "
                               "start_text = NULL WHERE id = ?"),
                values);
        !changed)
        return itemNotSaved(label, changed);
    if (Result committed = transaction.commit(); !committed)
        return itemNotSaved(label, committed);
    return Result::success();
}

Result SqlStore::removeItem(const SeenItem &seen)
{
    const QString label = itemLabel(seen.name);
    const auto notRemoved = [&](const Result &failure) {
        return Result::failure(label + QStringLiteral("未能删除：") + failure.message());
    };
    Transaction transaction(*this, label + QStringLiteral("删除"));
    if (Result begun = transaction.begin(); !begun)
        return notRemoved(begun);
    QList<LockedItem> items;
    Result refusal = Result::success();
    if (!transaction.lockSeen(seen, {}, /*mustBeStopped=*/true, notRemoved, items, refusal))
        return refusal;
    if (Result removed = transaction.exec(QStringLiteral("DELETE FROM items WHERE id = ?"), {items.first().id});
        !removed)
        return notRemoved(removed);
    if (Result committed = transaction.commit(); !committed)
        return notRemoved(committed);
    return Result::success();
}

namespace {

// Whether the use (item name and start text) already has its record; with
// found, the record as the month file would show it.
Result findRecord(SqlStore::Transaction &transaction, const QByteArray &itemName, const QByteArray &startText,
                  std::optional<RecordOfUse> &found)
{
    std::shared_ptr<QSqlQuery> query;
    if (Result looked = transaction.exec(QStringLiteral("SELECT month, ") + kRecordTextColumns
                                                 + QStringLiteral(" FROM records WHERE item_name = ? AND start_text = ?"),
                                         {gbkToUnicode(itemName), gbkToUnicode(startText)}, &query);
        !looked)
        return looked;
    found.reset();
    if (query->next()) {
        RecordOfUse record;
        record.path = monthNameOf(query->value(0).toInt());
        for (int i = 0; i < HistoryRecord::FieldCount; ++i)
            record.fields.append(unicodeToGbk(query->value(1 + i).toString()));
        found = std::move(record);
    }
    return Result::success();
}

} // namespace

Result SqlStore::startTiming(const SeenItem &seen, const QByteArray &startTime)
{
    const QString label = itemLabel(seen.name);
    Transaction transaction(*this, label + QStringLiteral("开始计时"));
    if (Result begun = transaction.begin(); !begun)
        return begun;
    QList<LockedItem> items;
    Result refusal = Result::success();
    // Started by another desk since the list showed it idle: writing our
    // start would replace the start time that desk's bill counts from.
    const auto asIs = [](const Result &failure) { return failure; };
    if (!transaction.lockSeen(seen, {}, /*mustBeStopped=*/true, asIs, items, refusal))
        return refusal;
    std::optional<RecordOfUse> recorded;
    if (Result looked = findRecord(transaction, seen.name, startTime, recorded); !looked)
        return Result::failure(databaseFailure(transaction.database(), QStringLiteral("查找结账记录"),
                                               looked.message()));
    if (recorded)
        return startInRecordedSecondRefused(seen.name);
    const qint64 id = items.first().id;
    Result started = Result::success();
    if (const std::optional<QDateTime> start = dateTimeOfText(startTime)) {
        started = transaction.exec(QStringLiteral("UPDATE items SET status_text = NULL, start_text = NULL WHERE id = ?"),
                                   {id});
        if (started)
            started = transaction.exec(
                    QStringLiteral("INSERT INTO uses (item_id, started_at, start_text, desk) VALUES (?, ?, ?, ?)"),
                    {id, start->toUTC(), gbkToUnicode(startTime), m_desk});
    } else {
        // A start the rows cannot type is kept as its text, as a hand edit is.
        started = transaction.exec(QStringLiteral("UPDATE items SET status_text = ?, start_text = ? WHERE id = ?"),
                                   {gbkToUnicode(storedtext::kInUse), gbkToUnicode(startTime), id});
    }
    if (started)
        started = transaction.commit();
    return started;
}

Result SqlStore::returnItemToIdle(const SeenItem &seen)
{
    const QString label = itemLabel(seen.name);
    const auto notSaved = [&](const Result &failure) { return itemNotSaved(label, failure); };
    Transaction transaction(*this, label + QStringLiteral("恢复空闲"));
    if (Result begun = transaction.begin(); !begun)
        return notSaved(begun);
    QList<LockedItem> items;
    Result refusal = Result::success();
    if (!transaction.lockSeen(seen, {}, /*mustBeStopped=*/false, notSaved, items, refusal))
        return refusal;
    Result ended = transaction.endUse(items.first().id);
    if (ended)
        ended = transaction.commit();
    return ended ? ended : notSaved(ended);
}

Result SqlStore::switchItem(const SeenItem &source, const QByteArray &target)
{
    const QString label = switchLabel(source.name, target);
    const auto notSaved = [&](const Result &failure) { return itemNotSaved(label, failure); };
    Transaction transaction(*this, label);
    if (Result begun = transaction.begin(); !begun)
        return notSaved(begun);
    QList<LockedItem> items;
    Result refusal = Result::success();
    if (!transaction.lockSeen(source, {target}, /*mustBeStopped=*/false, notSaved, items, refusal))
        return refusal;
    if (const QString change = switchTargetChange(transaction.settings(), target); !change.isEmpty())
        return refusedAsChanged(change);
    std::optional<RecordOfUse> recorded;
    if (Result looked = findRecord(transaction, target, source.startTime, recorded); !looked)
        return notSaved(looked);
    if (recorded)
        return switchOntoRecordedUseRefused(target, source.startTime);

    // Both were found by the reader's rule, the case of ASCII letters aside.
    const auto find = [&](const QByteArray &name) {
        for (const LockedItem &item : items) {
            if (sameIniName(unicodeToGbk(item.row.name), name))
                return item;
        }
        return LockedItem{};
    };
    const LockedItem from = find(source.name);
    const LockedItem to = find(target);
    if (from.id == to.id)
        return refusedAsChanged(switchTargetChange(transaction.settings(), target));
    // The target takes the source's tariff, status and start (its use moves
    // with it); the source takes the target's tariff and goes idle.
    const QString setItem = QStringLiteral(
            "UPDATE items SET initial_period = ?, initial_fee = ?, minimum_unit = ?, overtime_price = ?, "
            "initial_period_text = ?, initial_fee_text = ?, minimum_unit_text = ?, overtime_price_text = ?, "
            "status_text = ?, start_text = ? WHERE id = ?");
    QList<QVariant> toValues = tariffBindings(from.row.tariff);
    toValues += {nullable(from.row.statusText), nullable(from.row.startText), to.id};
    QList<QVariant> fromValues = tariffBindings(to.row.tariff);
    fromValues += {nullable(std::optional<QString>()), nullable(std::optional<QString>()), from.id};
    Result moved = transaction.exec(QStringLiteral("UPDATE uses SET item_id = ? WHERE item_id = ? AND ended_at IS NULL"),
                                    {to.id, from.id});
    if (moved)
        moved = transaction.exec(setItem, toValues);
    if (moved)
        moved = transaction.exec(setItem, fromValues);
    if (moved)
        moved = transaction.commit();
    return moved ? moved : notSaved(moved);
}

namespace {

QList<QVariant> recordBindings(int month, const QString &desk, const HistoryRecord &record)
{
    const QList<QByteArray> fields(record.fields.begin(), record.fields.end());
    std::optional<RecordRow> row = recordRowOf(fields);
    if (!row) {
        // A bill whose texts cannot be typed is kept as its line.
        row.emplace();
        row->keptLine = record.toLine() + "\r\n";
    }
    return SqlStore::recordValues(month, desk, *row);
}

} // namespace

QString SqlStore::recordInsertStatement(int rows)
{
    const QString oneRow = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values.append(oneRow);
    return QStringLiteral("INSERT INTO records (month, desk, raw_line, ") + kRecordTextColumns
            + QStringLiteral(", started_at, ended_at, used_seconds, initial_period_seconds, overtime_seconds, "
                             "minimum_unit_seconds, overtime_price_yuan, initial_fee_yuan, overtime_fee_yuan, "
                             "total_fee_yuan) VALUES ")
            + values.join(QStringLiteral(", "));
}

QList<QVariant> SqlStore::recordValues(int month, const QString &desk, const RecordRow &row)
{
    // The column is NOT NULL: a null text would be sent as NULL.
    QList<QVariant> values{month, desk.isNull() ? QStringLiteral("") : desk};
    if (row.isKept()) {
        values.append(*row.keptLine);
        for (int i = 0; i < HistoryRecord::FieldCount; ++i)
            values.append(QVariant(QMetaType(QMetaType::QString)));
        for (int i = 0; i < 10; ++i)
            values.append(QVariant(QMetaType(QMetaType::LongLong)));
        return values;
    }
    values.append(QVariant(QMetaType(QMetaType::QByteArray)));
    for (const QString &text : row.texts)
        values.append(text);
    values += {row.start.toUTC(), row.end.toUTC(), nullable(row.usedSeconds),
               nullable(row.initialPeriodSeconds), nullable(row.overtimeSeconds),
               nullable(row.minimumUnitSeconds), nullable(row.overtimePriceYuan),
               nullable(row.initialFee), nullable(row.overtimeFee), nullable(row.totalFee)};
    return values;
}

CheckoutOutcome SqlStore::checkOut(const SeenItem &seen, const HistoryRecord &record)
{
    const QByteArray &itemName = seen.name;
    const QString notCheckedOut = checkoutNotDoneOpening(itemName);
    const auto notDone = [&](const Result &failure) {
        return Result::failure(notCheckedOut + failure.message());
    };
    Transaction transaction(*this, itemLabel(itemName) + QStringLiteral("结账"));
    if (Result begun = transaction.begin(); !begun)
        return {CheckoutStep::RecordNotStored, notDone(begun).message()};
    QList<LockedItem> items;
    Result refusal = Result::success();
    // The bill is for the use the window showed; another desk may have
    // checked it out, and started the item again, since.
    bool failed = false;
    const auto notLocked = [&](const Result &failure) {
        failed = true;
        return notDone(failure);
    };
    if (!transaction.lockSeen(seen, {}, /*mustBeStopped=*/false, notLocked, items, refusal))
        return {failed ? CheckoutStep::RecordNotStored : CheckoutStep::ChangedElsewhere, refusal.message()};
    const QByteArray &startTime = record.fields[HistoryRecord::StartTime];
    std::optional<RecordOfUse> earlier;
    if (Result looked = findRecord(transaction, itemName, startTime, earlier); !looked)
        return {CheckoutStep::RecordNotStored, notDone(looked).message()};
    Result stored = Result::success();
    if (!earlier)
        stored = transaction.exec(recordInsertStatement(1), recordBindings(m_recordMonth, m_desk, record));
    if (stored)
        stored = transaction.endUse(items.first().id);
    if (stored)
        stored = transaction.commit();
    if (!stored)
        return {CheckoutStep::RecordNotStored, notDone(stored).message()};
    if (earlier)
        return {CheckoutStep::AlreadyRecorded,
                alreadyRecordedSaying(itemName, startTime, *earlier) + alreadyRecordedAndIdle()};
    return {};
}

RecoveryReport SqlStore::recover()
{
    RecoveryReport report;
    Transaction transaction(*this, QStringLiteral("恢复已结账的项目"));
    report.result = transaction.begin();
    QSqlQuery query;
    if (report.result)
        report.result = transaction.exec(
                query, QStringLiteral("SELECT i.id, i.name FROM items i JOIN uses u ON u.item_id = i.id "
                                      "AND u.ended_at IS NULL WHERE EXISTS (SELECT 1 FROM records r WHERE "
                                      "r.item_name = i.name AND r.start_text = u.start_text) "
                                      "ORDER BY i.display_order FOR UPDATE OF i"));
    QList<qint64> ids;
    while (report.result && query.next()) {
        ids.append(query.value(0).toLongLong());
        report.returnedToIdle.append(unicodeToGbk(query.value(1).toString()));
    }
    for (const qint64 id : ids) {
        if (report.result)
            report.result = transaction.endUse(id);
    }
    if (report.result && !ids.isEmpty())
        report.result = transaction.commit();
    if (!report.result)
        report.returnedToIdle.clear();
    return report;
}
