/*
 * Keeps the goods, the goods put on running uses, the bills passed through the till, the shifts
 * and the sums over them, in one SQLite file or a PostgreSQL database. Every call goes through
 * LedgerConnection, which prepares statements with bound values and turns failures into a Result
 * naming what was being done and where. Each write runs inside inTransaction, which commits on
 * success and rolls back otherwise. A checkout takes two steps, prepareCheckout leaving a pending
 * settlement and settleCheckout moving the use's open lines onto it, and switches are likewise
 * noted in ledger_moves before their goods follow. LedgerAccess opens the ledger when first needed
 * and remembers the last failure.
 */
#include "ledger.h"

#include "database/database_connection.h"
#include "database/schema_migrations.h"
#include "foundation/datetime.h"
#include "ledger/ledger_migrations.h"
#include "ledger/shift_report.h"
#include "store/item_commands.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <initializer_list>

namespace {

// ---- Values ------------------------------------------------------------------

QVariant nullInt()
{
    // A null QVariant of the 64-bit integer type, bound as NULL in the optional integer columns.
    return QVariant(QMetaType::fromType<qlonglong>());
}

QVariant optionalInt(const std::optional<std::int64_t> &value)
{
    // An empty optional is bound as NULL, a present one as its value.
    return value ? QVariant(qlonglong(*value)) : nullInt();
}

std::optional<std::int64_t> optionalIntOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // NULL reads back as an empty optional, any other value as a 64-bit integer.
    return value.toLongLong();
}

// Qt binds a null QString as NULL; a text column that is never NULL takes
// an empty text instead.
QVariant textValue(const QString &text)
{
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

qlonglong msOf(const QDateTime &moment)
{
    // Moments are stored as milliseconds since the epoch; momentOf reads them back in local time.
    return moment.toMSecsSinceEpoch();
}

QDateTime momentOf(const QVariant &ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong());
}

// The same in the zone given: a read of many rows converts through one zone
// object instead of asking the C library's local time for each row (which
// looks at the zone file every time).
QDateTime momentOf(const QVariant &ms, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), zone);
}

QString quoted(const QString &name)
{
    // Names in messages appear inside Chinese quotation marks.
    return QStringLiteral("“%1”").arg(name);
}

QString goodLabel(const QString &name)
{
    return QStringLiteral("商品") + quoted(name);
}

QString useLabel(const UseKey &use)
{
    // A use is known by its item name and start text, the two columns that key its lines, moves
    // and settlement.
    return QStringLiteral("项目%1（%2 开始）").arg(quoted(use.itemName), use.startTime);
}

// The connections of every ledger of the process are named apart.
QString newConnectionName()
{
    // The counter is shared by every caller, and fetchAndAddRelaxed gives each call its own number
    // (0, 1, 2…), so two ledgers never share a connection name.
    static QAtomicInteger<int> counter;
    return QStringLiteral("koravel-ledger-%1").arg(counter.fetchAndAddRelaxed(1));
}

// ---- The rules of goods --------------------------------------------------------

// A good's name follows the rules of item names; only the words differ.
Result checkGoodName(const QString &name)
{
    if (Result checked = checkItemName(name); !checked)
        return Result::failure(QString(checked.message()).replace(QStringLiteral("项目名称"), QStringLiteral("商品名称")));
    return Result::success();
}

Result checkGoodFields(const Good &good)
{
    if (Result checked = checkGoodName(good.name); !checked)
        return checked;
    // Prices from 0 to kMaxPriceFen inclusive; a free good is allowed.
    if (good.price < 0 || good.price > kMaxPriceFen) {
        return Result::failure(QStringLiteral("商品价格须在 0 到 %1 元之间。").arg(yuanText(kMaxPriceFen)));
    }
    // Not keeping stock or a warning level is allowed; only a present negative count is refused.
    if ((good.stock && *good.stock < 0) || (good.lowStock && *good.lowStock < 0))
        return Result::failure(QStringLiteral("库存和库存预警数量不能为负数。"));
    return Result::success();
}

Result checkQuantity(std::int64_t quantity)
{
    // Quantities from 1 to kMaxQuantity inclusive; zero and negative ones are refused.
    if (quantity < 1 || quantity > kMaxQuantity)
        return Result::failure(QStringLiteral("数量须在 1 到 %1 之间。").arg(kMaxQuantity));
    return Result::success();
}

// What a change or retirement checks of the good as seen: not its stock,
// which sales change all the time.
bool sameForChange(const Good &a, const Good &b)
{
    // Stock counts only by whether it is kept, so a sale made by another desk meanwhile does not
    // block a change or a retirement.
    return a.name == b.name && a.price == b.price && a.lowStock == b.lowStock && a.retired == b.retired
        && a.stock.has_value() == b.stock.has_value();
}

Result goodChangedMeanwhile(const QString &name)
{
    return Result::failure(goodLabel(name) + QStringLiteral("已被其他窗口或电脑修改。未作任何更改，请重新打开后再试。"));
}

// settlementOf reads these columns by position 0 to 7, and every statement using them must call
// the settlements table s.
const char kSettlementColumns[] =
    "s.id, s.item_name, s.start_text, s.settled_at_ms, s.time_fee, s.goods, s.payment, s.shift_id";
const char kShiftColumns[] =
    "id, operator_name, opened_at_ms, opening_cash, closed_at_ms, counted_cash, comment";

Shift shiftOf(const QSqlQuery &row)
{
    Shift shift;
    // Positions follow kShiftColumns.
    shift.id = row.value(0).toLongLong();
    shift.operatorName = row.value(1).toString();
    shift.openedAt = momentOf(row.value(2));
    shift.openingCash = row.value(3).toLongLong();
    // A NULL close time marks the open shift; closedAt is then left empty.
    if (!row.value(4).isNull())
        shift.closedAt = momentOf(row.value(4));
    shift.countedCash = optionalIntOf(row.value(5));
    shift.comment = row.value(6).toString();
    return shift;
}

Settlement settlementOf(const QSqlQuery &row, const QTimeZone &zone)
{
    Settlement settlement;
    settlement.id = row.value(0).toLongLong();
    // A bill without an item name is a counter sale (sellAtCounter inserts none), so it has no
    // use.
    if (!row.value(1).isNull())
        settlement.use = UseKey{row.value(1).toString(), row.value(2).toString()};
    settlement.settledAt = momentOf(row.value(3), zone);
    settlement.timeFee = row.value(4).toLongLong();
    settlement.goods = row.value(5).toLongLong();
    // The payment is stored as the enum's integer.
    settlement.payment = static_cast<PaymentMethod>(row.value(6).toInt());
    settlement.shiftId = optionalIntOf(row.value(7));
    return settlement;
}

// first is the position where the five kLineColumns start, after whatever columns the statement
// puts before them (0, 1 or 2 here).
GoodsLine lineOf(const QSqlQuery &row, int first)
{
    GoodsLine line;
    line.id = row.value(first).toLongLong();
    line.goodId = row.value(first + 1).toLongLong();
    line.goodName = row.value(first + 2).toString();
    line.unitPrice = row.value(first + 3).toLongLong();
    line.quantity = row.value(first + 4).toLongLong();
    return line;
}

const char kLineColumns[] = "l.id, l.good_id, l.good_name, l.unit_price, l.quantity";

}  // namespace

// ---- Plain values -------------------------------------------------------------------

bool isLowOnStock(const Good &good)
{
    // Low only when both counts are kept, and reaching the level counts: stock 3 with a warning
    // level of 3 is low.
    return good.stock && good.lowStock && *good.stock <= *good.lowStock;
}

Fen sumOfLines(const QList<GoodsLine> &lines)
{
    Fen sum = 0;
    for (const GoodsLine &line : lines)
        sum += line.amount();
    return sum;
}

QString paymentMethodText(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::Cash:
        return QStringLiteral("现金");
    case PaymentMethod::WeChat:
        return QStringLiteral("微信");
    case PaymentMethod::Alipay:
        return QStringLiteral("支付宝");
    case PaymentMethod::Other:
        // Other leaves the switch for the shared return, which also serves any value the switch
        // does not list.
        break;
    }
    return QStringLiteral("其他");
}

QList<PaymentMethod> allPaymentMethods()
{
    return {PaymentMethod::Cash, PaymentMethod::WeChat, PaymentMethod::Alipay, PaymentMethod::Other};
}

// ---- The connection and its transactions -----------------------------------------------

namespace {

// The ledger's connection and the few ways its calls use it.
struct LedgerConnection {
    QString connectionName;
    QString place;
    bool sqlite = true;

    // Looks up the connection without opening it; openFile or openDatabase opened it under this
    // name.
    QSqlDatabase database() const { return QSqlDatabase::database(connectionName, false); }

    Result failure(const QString &doing, const QString &reason) const
    {
        // Every failure reads as what was being done, the place of the ledger and the driver's
        // reason, trimmed.
        return Result::failure(QStringLiteral("%1失败（%2）：%3").arg(doing, place, reason.trimmed()));
    }

    // Prepares and runs a statement with its values bound in order.
    Result run(QSqlQuery &query, const QString &statement, std::initializer_list<QVariant> values,
               const QString &doing) const
    {
        return run(query, statement, QVariantList(values), doing);
    }
    Result run(QSqlQuery &query, const QString &statement, const QVariantList &values, const QString &doing) const
    {
        // A fresh query on this connection replaces whatever the caller's query held, so reusing
        // one query for a second statement drops the first result set.
        query = QSqlQuery(database());
        // Every read goes through its rows once: SQLite keeps no cache of
        // them then. (PostgreSQL's driver would fetch row by row, and lose
        // the rest when the next statement runs before the last row is read.)
        query.setForwardOnly(sqlite);
        if (!query.prepare(statement))
            return failure(doing, query.lastError().text());
        // Values bind in list order to the statement's ? placeholders.
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return failure(doing, query.lastError().text());
        return Result::success();
    }
    Result run(const QString &statement, std::initializer_list<QVariant> values, const QString &doing) const
    {
        // For statements whose rows the caller does not need: the query is dropped on return.
        QSqlQuery query;
        return run(query, statement, values, doing);
    }

    // A call's one transaction. On SQLite it takes the file's write lock at
    // once (BEGIN IMMEDIATE), so that another program on the same file makes
    // it wait (busy timeout) rather than fail halfway.
    Result begin(const QString &doing) const
    {
        if (!sqlite) {
            QSqlDatabase db = database();
            return db.transaction() ? Result::success() : failure(doing, db.lastError().text());
        }
        return run(QStringLiteral("BEGIN IMMEDIATE"), {}, doing);
    }
    // A read's one transaction, so that its statements see the database as
    // of one moment: on SQLite a plain BEGIN, which waits for no writer (WAL);
    // on PostgreSQL one snapshot for the whole transaction rather than one per
    // statement.
    Result beginRead(const QString &doing) const
    {
        if (sqlite)
            return run(QStringLiteral("BEGIN"), {}, doing);
        QSqlDatabase db = database();
        if (!db.transaction())
            return failure(doing, db.lastError().text());
        // Not statements PostgreSQL prepares: run as they are. A year's days
        // joined to the bills look like millions of rows to the planner,
        // which would then compile the query first (JIT), taking longer than
        // the query itself.
        QSqlQuery set(db);
        // A failure here leaves the transaction begun; inTransaction then rolls it back, since the
        // failure becomes its result.
        for (const char *statement : {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY", "SET LOCAL jit = off"}) {
            if (!set.exec(QString::fromLatin1(statement)))
                return failure(doing, set.lastError().text());
        }
        return Result::success();
    }
    Result commit(const QString &doing) const
    {
        QSqlDatabase db = database();
        if (db.commit())
            return Result::success();
        const QString reason = db.lastError().text();
        // The reason is taken before the rollback, which could replace the last error, and the
        // rollback keeps the connection from staying inside a dead transaction.
        db.rollback();
        return failure(doing, reason);
    }
    void rollback() const { database().rollback(); }
};

}  // namespace

// Private adds nothing: the ledger's hidden state is the connection itself.
struct Ledger::Private : LedgerConnection {};

namespace {

// Runs body inside one transaction of the ledger: committed when body
// succeeds, rolled back otherwise. A RedoableWrite is committed without
// waiting for the disk: a power cut may lose it but never half of it, and
// only a write whose loss the start-up redoes from what an earlier, flushed
// write left (recoverTill) may be one.
enum class Access { Write, RedoableWrite, Read };

// Flushing to disk only at the next flushed commit while `redoable`: on
// SQLite (WAL) the connection's synchronous level, on PostgreSQL the
// transaction's own commit.
Result setFlushing(const LedgerConnection &d, bool redoable, const QString &doing)
{
    // On SQLite the level belongs to the connection and outlasts the transaction, which is why
    // inTransaction sets it before beginning and sets FULL again afterwards.
    if (d.sqlite)
        return d.run(redoable ? QStringLiteral("PRAGMA synchronous = NORMAL") : QStringLiteral("PRAGMA synchronous = FULL"),
                     {}, doing);
    // On PostgreSQL a flushed write needs nothing: its default commit is left alone.
    if (!redoable)
        return Result::success();
    QSqlQuery set(d.database());
    // SET LOCAL lasts only to the end of the transaction, so it must run after the transaction has
    // begun, which is where inTransaction calls it.
    return set.exec(QStringLiteral("SET LOCAL synchronous_commit = off")) ? Result::success()
                                                                          : d.failure(doing, set.lastError().text());
}

template <typename Body>
Result inTransaction(const LedgerConnection &d, const QString &doing, Body body, Access access = Access::Write)
{
    const bool redoable = access == Access::RedoableWrite;
    // On SQLite the level is lowered before BEGIN; on PostgreSQL it is set only once the
    // transaction exists.
    if (redoable && d.sqlite) {
        if (Result set = setFlushing(d, true, doing); !set)
            return set;
    }
    Result begun = access == Access::Read ? d.beginRead(doing) : d.begin(doing);
    // Not attempted when beginning failed.
    if (begun && redoable && !d.sqlite)
        begun = setFlushing(d, true, doing);
    Result done = begun ? body() : begun;
    // Success commits (a failed commit rolls back by itself); failure rolls back and keeps the
    // body's failure as the result.
    done = done ? d.commit(doing) : (d.rollback(), done);
    if (redoable && d.sqlite) {
        // Back to flushing every commit, whatever became of this one.
        if (Result set = setFlushing(d, false, doing); !set && done)
            return set;
    }
    return done;
}

}  // namespace

Ledger::Ledger() : d(std::make_unique<Private>()) {}

Ledger::~Ledger()
{
    closeDatabase(d->connectionName);
}

QString Ledger::placeName() const
{
    return d->place;
}

Result Ledger::openFile(const QString &path, std::unique_ptr<Ledger> &ledger)
{
    // Built apart and handed to the caller only when every step has succeeded, so on any failure
    // ledger is left as it was.
    std::unique_ptr<Ledger> opened(new Ledger);
    opened->d->connectionName = newConnectionName();
    opened->d->place = QStringLiteral("账本文件 %1").arg(QDir::toNativeSeparators(path));
    opened->d->sqlite = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), opened->d->connectionName);
        db.setDatabaseName(path);
        // Two programs on one file wait for each other's transactions.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            return opened->d->failure(QStringLiteral("打开账本"), db.lastError().text());
    }
    const QString doing = QStringLiteral("设置账本文件");
    QSqlQuery journal;
    if (Result set = opened->d->run(journal, QStringLiteral("PRAGMA journal_mode = WAL"), {}, doing); !set)
        return set;
    if (!journal.next() || journal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return opened->d->failure(doing, QStringLiteral("无法使用预写日志（WAL）模式"));
    journal = QSqlQuery();
    // FULL flushes every commit until inTransaction lowers it for a redoable write; SQLite
    // enforces foreign keys only where a connection asks for it.
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        if (Result set = opened->d->run(QString::fromLatin1(pragma), {}, doing); !set)
            return set;
    }
    QSqlDatabase db = opened->d->database();
    // The ledger is handed out only once its schema has been brought up to date.
    if (Result migrated = migrateSchema(db, ledgerMigrations(LedgerDialect::Sqlite),
                                        QLatin1String(kLedgerVersionTable));
        !migrated)
        return migrated;
    ledger = std::move(opened);
    return Result::success();
}

Result Ledger::openDatabase(const DatabaseUri &uri, std::unique_ptr<Ledger> &ledger)
{
    std::unique_ptr<Ledger> opened(new Ledger);
    opened->d->connectionName = newConnectionName();
    opened->d->place = QStringLiteral("数据库 %1 中的账本").arg(uri.placeForDisplay());
    opened->d->sqlite = false;
    QSqlDatabase db;
    // The global openDatabase that connects under this name, not this member of the same name.
    if (Result connected = ::openDatabase(uri, opened->d->connectionName, db); !connected)
        return connected;
    if (Result migrated = migrateSchema(db, ledgerMigrations(LedgerDialect::PostgreSql),
                                        QLatin1String(kLedgerVersionTable));
        !migrated)
        return migrated;
    ledger = std::move(opened);
    return Result::success();
}

// ---- Goods ---------------------------------------------------------------------------

namespace {

// goodOf reads these columns by position.
const char kGoodColumns[] = "id, name, price, stock, low_stock, retired";

Good goodOf(const QSqlQuery &row)
{
    Good good;
    good.id = row.value(0).toLongLong();
    good.name = row.value(1).toString();
    good.price = row.value(2).toLongLong();
    good.stock = optionalIntOf(row.value(3));
    good.lowStock = optionalIntOf(row.value(4));
    // Retired is stored as an integer; any non-zero value counts as retired.
    good.retired = row.value(5).toInt() != 0;
    return good;
}

Result readGood(const LedgerConnection &d, std::int64_t id, std::optional<Good> &good)
{
    QSqlQuery query;
    if (Result read = d.run(query, QStringLiteral("SELECT %1 FROM ledger_goods WHERE id = ?").arg(QLatin1String(kGoodColumns)),
                            {qlonglong(id)}, QStringLiteral("读取商品"));
        !read)
        return read;
    // Reset first, so a missing good ends as an empty optional with success rather than as a
    // failure.
    good.reset();
    if (query.next())
        good = goodOf(query);
    return Result::success();
}

// Refuses a name an unretired good other than exceptId has.
Result checkNameFree(const LedgerConnection &d, const QString &name, std::int64_t exceptId)
{
    QSqlQuery query;
    // Names compare through lower(), and retired goods are left out, so a retired good's name may
    // be taken again; addGood passes 0 for a good not inserted yet.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT count(*) FROM ledger_goods WHERE retired = 0 AND lower(name) = lower(?) AND id <> ?"),
                            {name, qlonglong(exceptId)}, QStringLiteral("检查商品名称"));
        !read)
        return read;
    if (query.next() && query.value(0).toLongLong() > 0)
        return Result::failure(goodLabel(name) + QStringLiteral("已经存在。请换一个名称。"));
    return Result::success();
}

// The good as the caller saw it, still so; otherwise the refusal.
Result checkGoodAsSeen(const LedgerConnection &d, const Good &seen, Good &current)
{
    std::optional<Good> found;
    if (Result read = readGood(d, seen.id, found); !read)
        return read;
    // A good that has gone counts as changed.
    if (!found || !sameForChange(*found, seen))
        return goodChangedMeanwhile(seen.name);
    current = *found;
    return Result::success();
}

}  // namespace

Result Ledger::listGoods(QList<Good> &goods, bool withRetired)
{
    QSqlQuery query;
    // Without retired goods the WHERE is added; goods with equal names are kept in id order.
    const QString statement = QStringLiteral("SELECT %1 FROM ledger_goods %2 ORDER BY name, id")
                                  .arg(QLatin1String(kGoodColumns),
                                       withRetired ? QString() : QStringLiteral("WHERE retired = 0"));
    if (Result read = d->run(query, statement, {}, QStringLiteral("读取商品")); !read)
        return read;
    QList<Good> found;
    while (query.next())
        found.append(goodOf(query));
    // The caller's list is replaced only after every row has been read.
    goods = std::move(found);
    return Result::success();
}

Result Ledger::addGood(const Good &good, std::int64_t &id)
{
    // Fields are checked before any transaction begins, so a refused good touches no database.
    if (Result checked = checkGoodFields(good); !checked)
        return checked;
    std::int64_t made = 0;
    const QString doing = QStringLiteral("添加") + goodLabel(good.name);
    Result done = inTransaction(*d, doing, [&] {
        // The name is checked inside the same transaction as the insert.
        if (Result free = checkNameFree(*d, good.name, 0); !free)
            return free;
        QSqlQuery query;
        if (Result inserted = d->run(query,
                                     QStringLiteral("INSERT INTO ledger_goods (name, price, stock, low_stock, retired) "
                                                    "VALUES (?, ?, ?, ?, 0) RETURNING id"),
                                     {good.name, qlonglong(good.price), optionalInt(good.stock), optionalInt(good.lowStock)},
                                     doing);
            !inserted)
            return inserted;
        if (!query.next())
            return d->failure(doing, QStringLiteral("没有得到新商品的编号"));
        made = query.value(0).toLongLong();
        return Result::success();
    });
    // id is written only when the whole transaction committed.
    if (done)
        id = made;
    return done;
}

Result Ledger::changeGood(const Good &seen, const Good &changed)
{
    if (Result checked = checkGoodFields(changed); !checked)
        return checked;
    const QString doing = QStringLiteral("修改") + goodLabel(seen.name);
    return inTransaction(*d, doing, [&] {
        Good current;
        if (Result same = checkGoodAsSeen(*d, seen, current); !same)
            return same;
        // A retired good is refused even when it was seen retired.
        if (current.retired)
            return Result::failure(goodLabel(seen.name) + QStringLiteral("已停售，不能修改。"));
        if (Result free = checkNameFree(*d, changed.name, seen.id); !free)
            return free;
        // Stock changes by stock-in and sales; a change only starts or ends
        // keeping it.
        std::optional<std::int64_t> stock = current.stock;
        // For example: kept stock 12 and a changed value of 20 keep 12; a changed value of none
        // stops keeping stock; kept none and a changed value of 5 starts at 5.
        if (current.stock.has_value() != changed.stock.has_value())
            stock = changed.stock;
        return d->run(QStringLiteral("UPDATE ledger_goods SET name = ?, price = ?, stock = ?, low_stock = ? WHERE id = ?"),
                      {changed.name, qlonglong(changed.price), optionalInt(stock), optionalInt(changed.lowStock),
                       qlonglong(seen.id)},
                      doing);
    });
}

Result Ledger::retireGood(const Good &seen)
{
    const QString doing = QStringLiteral("停售") + goodLabel(seen.name);
    return inTransaction(*d, doing, [&] {
        Good current;
        if (Result same = checkGoodAsSeen(*d, seen, current); !same)
            return same;
        // Retiring a good that was seen retired is allowed again; only a difference from what the
        // caller saw is refused.
        return d->run(QStringLiteral("UPDATE ledger_goods SET retired = 1 WHERE id = ?"), {qlonglong(seen.id)}, doing);
    });
}

Result Ledger::stockIn(std::int64_t goodId, std::int64_t quantity, const QString &note)
{
    if (Result checked = checkQuantity(quantity); !checked)
        return checked;
    const QString doing = QStringLiteral("商品入库");
    return inTransaction(*d, doing, [&] {
        std::optional<Good> good;
        if (Result read = readGood(*d, goodId, good); !read)
            return read;
        // A good deleted meanwhile is refused by name-less message.
        if (!good)
            return Result::failure(QStringLiteral("这件商品已不存在。"));
        if (!good->stock)
            return Result::failure(goodLabel(good->name) + QStringLiteral("不记库存，无需入库。"));
        // The stock and the stock-in record are written in one transaction: both or neither.
        if (Result added = d->run(QStringLiteral("UPDATE ledger_goods SET stock = stock + ? WHERE id = ?"),
                                  {qlonglong(quantity), qlonglong(goodId)}, doing);
            !added)
            return added;
        return d->run(QStringLiteral("INSERT INTO ledger_stock_ins (good_id, quantity, note, at_ms) VALUES (?, ?, ?, ?)"),
                      {qlonglong(goodId), qlonglong(quantity), textValue(note), msOf(currentMoment())}, doing);
    });
}

// ---- Goods on a running use --------------------------------------------------------------

namespace {

Result readLinesOfUse(const LedgerConnection &d, const UseKey &use, QList<GoodsLine> &lines)
{
    QSqlQuery query;
    if (Result read = d.run(query,
                            QStringLiteral("SELECT %1 FROM ledger_lines l WHERE l.item_name = ? AND l.start_text = ? "
                                           "AND l.settlement_id IS NULL ORDER BY l.id")
                                .arg(QLatin1String(kLineColumns)),
                            {use.itemName, use.startTime}, QStringLiteral("读取") + useLabel(use) + QStringLiteral("的商品"));
        !read)
        return read;
    QList<GoodsLine> found;
    while (query.next())
        found.append(lineOf(query, 0));
    lines = std::move(found);
    return Result::success();
}

// A use whose bill has gone (or is going) through the till takes no goods
// any more: they would never be paid.
Result checkUseNotBilled(const LedgerConnection &d, const UseKey &use)
{
    QSqlQuery query;
    // Any settlement counts, pending or settled, so a bill prepared by prepareCheckout already
    // closes the use to goods.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT count(*) FROM ledger_settlements WHERE item_name = ? AND start_text = ?"),
                            {use.itemName, use.startTime}, QStringLiteral("读取结账记录"));
        !read)
        return read;
    if (query.next() && query.value(0).toLongLong() > 0)
        return Result::failure(useLabel(use) + QStringLiteral("已经结账，不能再更改它的商品。"));
    return Result::success();
}

// Takes the picks from stock and gives the lines they make (names and prices
// as they are now, no ids yet). Refused whole on a retired good, a quantity
// out of range or short stock; the caller's transaction then rolls back.
Result takePicks(const LedgerConnection &d, const QList<GoodsPick> &picks, QList<GoodsLine> &lines)
{
    QHash<std::int64_t, std::int64_t> wanted;
    for (const GoodsPick &pick : picks) {
        if (Result checked = checkQuantity(pick.quantity); !checked)
            return checked;
        // Picks of one good add up before any check: picks of 2 and 3 of the same good want 5,
        // checked against its stock once.
        wanted[pick.goodId] += pick.quantity;
    }
    QHash<std::int64_t, Good> goods;
    // Every good is read and checked before any stock is taken.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        std::optional<Good> good;
        if (Result read = readGood(d, it.key(), good); !read)
            return read;
        // A good that no longer exists is reported as retired too.
        if (!good || good->retired)
            return Result::failure((good ? goodLabel(good->name) : QStringLiteral("这件商品"))
                                   + QStringLiteral("已停售。"));
        if (good->stock && *good->stock < it.value()) {
            return Result::failure(goodLabel(good->name) + QStringLiteral("库存不足：剩 %1").arg(*good->stock));
        }
        goods.insert(good->id, *good);
    }
    const QString doing = QStringLiteral("扣减库存");
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const Good &good = goods[it.key()];
        // Goods that keep no stock are sold without an update.
        if (!good.stock)
            continue;
        // Taken only while enough is left: another desk may have sold some
        // since the read above.
        QSqlQuery taken;
        if (Result done = d.run(taken, QStringLiteral("UPDATE ledger_goods SET stock = stock - ? WHERE id = ? AND stock >= ?"),
                                {qlonglong(it.value()), qlonglong(it.key()), qlonglong(it.value())}, doing);
            !done)
            return done;
        // No row changed means the guard in the UPDATE failed: less than wanted was left.
        if (taken.numRowsAffected() != 1)
            return Result::failure(goodLabel(good.name) + QStringLiteral("库存不足：刚被其他电脑售出。"));
    }
    QList<GoodsLine> made;
    // Lines follow the picks, not the summed quantities: two picks of one good make two lines.
    for (const GoodsPick &pick : picks) {
        const Good &good = goods[pick.goodId];
        // Id 0 until insertLines writes the id the database gives.
        made.append(GoodsLine{0, good.id, good.name, good.price, pick.quantity});
    }
    lines = std::move(made);
    return Result::success();
}

// Inserts the lines on a use (settlementId 0) or on a settlement (use null).
Result insertLines(const LedgerConnection &d, const UseKey *use, std::int64_t settlementId, QList<GoodsLine> &lines)
{
    const QString doing = QStringLiteral("记录商品");
    // A typed null text for the two use columns of settlement lines.
    const QVariant nullText(QMetaType::fromType<QString>());
    for (GoodsLine &line : lines) {
        QSqlQuery query;
        if (Result inserted = d.run(query,
                                    QStringLiteral("INSERT INTO ledger_lines (item_name, start_text, settlement_id, good_id, "
                                                   "good_name, unit_price, quantity) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                                    {use ? QVariant(use->itemName) : nullText, use ? QVariant(use->startTime) : nullText,
                                     settlementId ? QVariant(qlonglong(settlementId)) : nullInt(),
                                     qlonglong(line.goodId), line.goodName, qlonglong(line.unitPrice),
                                     qlonglong(line.quantity)},
                                    doing);
            !inserted)
            return inserted;
        // The id is written only when RETURNING gave a row; otherwise it stays 0.
        if (query.next())
            line.id = query.value(0).toLongLong();
    }
    return Result::success();
}

}  // namespace

Result Ledger::linesOfUse(const UseKey &use, QList<GoodsLine> &lines)
{
    return readLinesOfUse(*d, use, lines);
}

Result Ledger::openUses(QList<QPair<UseKey, QList<GoodsLine>>> &uses)
{
    QSqlQuery query;
    // Only lines still open on a use; the ORDER BY puts each use's lines next to each other.
    if (Result read = d->run(query,
                             QStringLiteral("SELECT l.item_name, l.start_text, %1 FROM ledger_lines l "
                                            "WHERE l.settlement_id IS NULL AND l.item_name IS NOT NULL "
                                            "ORDER BY l.item_name, l.start_text, l.id")
                                 .arg(QLatin1String(kLineColumns)),
                             {}, QStringLiteral("读取使用中的商品"));
        !read)
        return read;
    QList<QPair<UseKey, QList<GoodsLine>>> found;
    while (query.next()) {
        const UseKey use{query.value(0).toString(), query.value(1).toString()};
        // A new entry starts whenever the use changes: rows of (A, 10:00), (A, 10:00), (B, 09:00)
        // make two entries, the first with two lines.
        if (found.isEmpty() || !(found.constLast().first == use))
            found.append({use, {}});
        found.last().second.append(lineOf(query, 2));
    }
    uses = std::move(found);
    return Result::success();
}

Result Ledger::addToUse(const UseKey &use, const QList<GoodsPick> &picks)
{
    return inTransaction(*d, QStringLiteral("添加商品"), [&] {
        if (Result open = checkUseNotBilled(*d, use); !open)
            return open;
        QList<GoodsLine> lines;
        if (Result taken = takePicks(*d, picks, lines); !taken)
            return taken;
        // Settlement 0 stores NULL, leaving the lines open on the use.
        return insertLines(*d, &use, 0, lines);
    });
}

Result Ledger::removeFromUse(const UseKey &use, std::int64_t lineId)
{
    const QString doing = QStringLiteral("取消商品");
    return inTransaction(*d, doing, [&] {
        if (Result open = checkUseNotBilled(*d, use); !open)
            return open;
        QSqlQuery query;
        // The line must belong to this use and still be open, so a line of another use or one
        // already billed is not removed.
        if (Result read = d->run(query,
                                 QStringLiteral("SELECT good_id, quantity FROM ledger_lines WHERE id = ? AND item_name = ? "
                                                "AND start_text = ? AND settlement_id IS NULL"),
                                 {qlonglong(lineId), use.itemName, use.startTime}, doing);
            !read)
            return read;
        if (!query.next())
            return Result::failure(QStringLiteral("这项商品已不在") + useLabel(use) + QStringLiteral("上。"));
        const qlonglong goodId = query.value(0).toLongLong();
        const qlonglong quantity = query.value(1).toLongLong();
        if (Result removed = d->run(QStringLiteral("DELETE FROM ledger_lines WHERE id = ?"), {qlonglong(lineId)}, doing);
            !removed)
            return removed;
        // Stock goes back only to a good that still keeps it; a good that stopped keeping stock
        // meanwhile gets nothing back.
        return d->run(QStringLiteral("UPDATE ledger_goods SET stock = stock + ? WHERE id = ? AND stock IS NOT NULL"),
                      {quantity, goodId}, doing);
    });
}

// ---- Bills through the till ---------------------------------------------------------------

namespace {

Result openShiftId(const LedgerConnection &d, QVariant &shiftId)
{
    QSqlQuery query;
    if (Result read = d.run(query, QStringLiteral("SELECT id FROM ledger_shifts WHERE closed_at_ms IS NULL"), {},
                            QStringLiteral("读取班次"));
        !read)
        return read;
    // Without an open shift the bill is bound to NULL and belongs to no shift; only the first row
    // found is used.
    shiftId = query.next() ? QVariant(query.value(0).toLongLong()) : nullInt();
    return Result::success();
}

enum class BillState { None, Pending, Settled };

Result billStateOf(const LedgerConnection &d, const UseKey &use, BillState &state, std::int64_t &id)
{
    QSqlQuery query;
    if (Result read = d.run(query,
                            QStringLiteral("SELECT id, pending FROM ledger_settlements WHERE item_name = ? AND start_text = ?"),
                            {use.itemName, use.startTime}, QStringLiteral("读取结账记录"));
        !read)
        return read;
    state = BillState::None;
    if (query.next()) {
        id = query.value(0).toLongLong();
        // Any non-zero pending counts as pending.
        state = query.value(1).toInt() ? BillState::Pending : BillState::Settled;
    }
    return Result::success();
}

// Reads the settlements a condition selects ("s" is the settlement), with
// their lines, in the order of settledAt.
Result readSettlements(const LedgerConnection &d, const QString &condition, std::initializer_list<QVariant> values,
                       QList<Settlement> &settlements)
{
    const QString doing = QStringLiteral("读取结账记录");
    QSqlQuery query;
    if (Result read = d.run(query,
                            QStringLiteral("SELECT %1 FROM ledger_settlements s WHERE %2 ORDER BY s.settled_at_ms, s.id")
                                .arg(QLatin1String(kSettlementColumns), condition),
                            values, doing);
        !read)
        return read;
    QList<Settlement> found;
    QHash<std::int64_t, qsizetype> indexOf;
    // A shift or a month has thousands: counted first, so that neither list
    // grows by copying its settlements again and again.
    QSqlQuery count;
    // The same condition and values as the main read, so the count matches the rows that follow.
    if (Result counted = d.run(count, QStringLiteral("SELECT count(*) FROM ledger_settlements s WHERE %1").arg(condition),
                               values, doing);
        !counted)
        return counted;
    if (count.next()) {
        found.reserve(count.value(0).toLongLong());
        indexOf.reserve(count.value(0).toLongLong());
    }
    // Releases the count's statement before the main query's rows are read.
    count.finish();
    // One zone for every row.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    while (query.next()) {
        found.append(settlementOf(query, zone));
        indexOf.insert(found.constLast().id, found.size() - 1);
    }
    // The lines of them all in one read, however many there are.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT l.settlement_id, %1 FROM ledger_lines l JOIN ledger_settlements s "
                                           "ON l.settlement_id = s.id WHERE %2 ORDER BY l.id")
                                .arg(QLatin1String(kLineColumns), condition),
                            values, doing);
        !read)
        return read;
    while (query.next()) {
        const auto it = indexOf.constFind(query.value(0).toLongLong());
        // A line whose settlement was not among the first read is skipped.
        if (it != indexOf.cend())
            found[*it].lines.append(lineOf(query, 1));
    }
    settlements = std::move(found);
    return Result::success();
}

Result readSettlement(const LedgerConnection &d, std::int64_t id, Settlement &settlement)
{
    QList<Settlement> found;
    if (Result read = readSettlements(d, QStringLiteral("s.id = ?"), {qlonglong(id)}, found); !read)
        return read;
    // No row with the id is a failure, not an empty result.
    if (found.isEmpty())
        return d.failure(QStringLiteral("读取结账记录"), QStringLiteral("记录不存在"));
    settlement = found.constFirst();
    return Result::success();
}

// Completes the moves still noted into the use (a switch whose last step
// failed): its bill takes the goods that followed it.
Result takeMovesInto(const LedgerConnection &d, const UseKey &use, const QString &doing)
{
    // Lines still open on any use whose move names this use as its target are renamed to this use;
    // the moves are then deleted.
    if (Result moved = d.run(QStringLiteral("UPDATE ledger_lines SET item_name = ?, start_text = ? "
                                            "WHERE settlement_id IS NULL AND EXISTS (SELECT 1 FROM ledger_moves m "
                                            "WHERE m.from_item = ledger_lines.item_name AND m.from_start = ledger_lines.start_text "
                                            "AND m.to_item = ? AND m.to_start = ?)"),
                             {use.itemName, use.startTime, use.itemName, use.startTime}, doing);
        !moved)
        return moved;
    return d.run(QStringLiteral("DELETE FROM ledger_moves WHERE to_item = ? AND to_start = ?"),
                 {use.itemName, use.startTime}, doing);
}

}  // namespace

Result Ledger::prepareCheckout(const UseKey &use, const QDateTime &settledAt, Fen timeFee, PaymentMethod payment)
{
    const QString doing = QStringLiteral("记录") + useLabel(use) + QStringLiteral("的结账");
    return inTransaction(*d, doing, [&] {
        BillState state = BillState::None;
        std::int64_t id = 0;
        if (Result read = billStateOf(*d, use, state, id); !read)
            return read;
        // A bill already settled is left alone, so repeating the call changes nothing.
        if (state == BillState::Settled)
            return Result::success();
        QVariant shift;
        if (Result read = openShiftId(*d, shift); !read)
            return read;
        // A pending bill takes the new time, fee, payment and shift; its goods stay 0 until
        // settled.
        if (state == BillState::Pending) {
            return d->run(QStringLiteral("UPDATE ledger_settlements SET settled_at_ms = ?, time_fee = ?, payment = ?, "
                                         "shift_id = ? WHERE id = ?"),
                          {msOf(settledAt), qlonglong(timeFee), int(payment), shift, qlonglong(id)}, doing);
        }
        // A new bill starts pending with goods 0; settleCheckout fills the goods and clears
        // pending.
        return d->run(QStringLiteral("INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, time_fee, "
                                     "goods, payment, shift_id, pending) VALUES (?, ?, ?, ?, 0, ?, ?, 1)"),
                      {use.itemName, use.startTime, msOf(settledAt), qlonglong(timeFee), int(payment), shift}, doing);
    });
}

Result Ledger::settleCheckout(const UseKey &use, Settlement &settled)
{
    const QString doing = QStringLiteral("结清") + useLabel(use);
    std::int64_t id = 0;
    // Redoable: the pending bill, flushed before the store's checkout, is
    // settled again at the next start when a power cut loses this.
    Result done = inTransaction(*d, doing, [&] {
        BillState state = BillState::None;
        if (Result read = billStateOf(*d, use, state, id); !read)
            return read;
        // prepareCheckout must have run first.
        if (state == BillState::None)
            return Result::failure(useLabel(use) + QStringLiteral("没有待结清的结账记录。"));
        // Already settled: success, and the bill is read below as it stands.
        if (state == BillState::Settled)
            return Result::success();
        // Moves first, so goods that followed a switch onto this use land on its bill.
        if (Result moved = takeMovesInto(*d, use, doing); !moved)
            return moved;
        QList<GoodsLine> lines;
        // Read before they are taken, so the goods total is the sum of exactly these lines.
        if (Result read = readLinesOfUse(*d, use, lines); !read)
            return read;
        if (Result taken = d->run(QStringLiteral("UPDATE ledger_lines SET settlement_id = ? WHERE item_name = ? "
                                                 "AND start_text = ? AND settlement_id IS NULL"),
                                  {qlonglong(id), use.itemName, use.startTime}, doing);
            !taken)
            return taken;
        return d->run(QStringLiteral("UPDATE ledger_settlements SET goods = ?, pending = 0 WHERE id = ?"),
                      {qlonglong(sumOfLines(lines)), qlonglong(id)}, doing);
    }, Access::RedoableWrite);
    if (!done)
        return done;
    // The settled bill is read after the commit, outside the transaction.
    return readSettlement(*d, id, settled);
}

Result Ledger::dropPendingCheckout(const UseKey &use)
{
    // Only a pending bill is deleted; a settled one stays.
    return d->run(QStringLiteral("DELETE FROM ledger_settlements WHERE item_name = ? AND start_text = ? AND pending = 1"),
                  {use.itemName, use.startTime}, QStringLiteral("撤销") + useLabel(use) + QStringLiteral("的结账"));
}

Result Ledger::pendingCheckouts(QList<UseKey> &uses)
{
    QSqlQuery query;
    if (Result read = d->run(query,
                             QStringLiteral("SELECT item_name, start_text FROM ledger_settlements WHERE pending = 1 "
                                            "ORDER BY id"),
                             {}, QStringLiteral("读取待结清的结账"));
        !read)
        return read;
    QList<UseKey> found;
    while (query.next())
        found.append(UseKey{query.value(0).toString(), query.value(1).toString()});
    uses = std::move(found);
    return Result::success();
}

Result Ledger::prepareMove(const UseKey &from, const UseKey &to)
{
    const QString doing = QStringLiteral("记录") + useLabel(from) + QStringLiteral("的切换");
    return inTransaction(*d, doing, [&] {
        // Any earlier move from the same use is dropped first, so each use has at most one noted
        // move.
        if (Result dropped = d->run(QStringLiteral("DELETE FROM ledger_moves WHERE from_item = ? AND from_start = ?"),
                                    {from.itemName, from.startTime}, doing);
            !dropped)
            return dropped;
        return d->run(QStringLiteral("INSERT INTO ledger_moves (from_item, from_start, to_item, to_start) VALUES (?, ?, ?, ?)"),
                      {from.itemName, from.startTime, to.itemName, to.startTime}, doing);
    });
}

Result Ledger::completeMove(const UseKey &from)
{
    const QString doing = QStringLiteral("把") + useLabel(from) + QStringLiteral("的商品移到切换后的项目");
    return inTransaction(*d, doing, [&] {
        QSqlQuery query;
        if (Result read = d->run(query, QStringLiteral("SELECT to_item, to_start FROM ledger_moves WHERE from_item = ? AND from_start = ?"),
                                 {from.itemName, from.startTime}, doing);
            !read)
            return read;
        // No move noted: nothing to do, and success.
        if (!query.next())
            return Result::success();
        const QString toItem = query.value(0).toString();
        const QString toStart = query.value(1).toString();
        // The open lines follow to the target before the note is deleted, in one transaction.
        if (Result moved = d->run(QStringLiteral("UPDATE ledger_lines SET item_name = ?, start_text = ? WHERE item_name = ? "
                                                 "AND start_text = ? AND settlement_id IS NULL"),
                                  {toItem, toStart, from.itemName, from.startTime}, doing);
            !moved)
            return moved;
        return d->run(QStringLiteral("DELETE FROM ledger_moves WHERE from_item = ? AND from_start = ?"),
                      {from.itemName, from.startTime}, doing);
    });
}

Result Ledger::dropMove(const UseKey &from)
{
    return d->run(QStringLiteral("DELETE FROM ledger_moves WHERE from_item = ? AND from_start = ?"),
                  {from.itemName, from.startTime}, QStringLiteral("撤销") + useLabel(from) + QStringLiteral("的切换"));
}

Result Ledger::pendingMoves(QList<QPair<UseKey, UseKey>> &moves)
{
    QSqlQuery query;
    if (Result read = d->run(query, QStringLiteral("SELECT from_item, from_start, to_item, to_start FROM ledger_moves"), {},
                             QStringLiteral("读取待完成的切换"));
        !read)
        return read;
    QList<QPair<UseKey, UseKey>> found;
    while (query.next()) {
        found.append({UseKey{query.value(0).toString(), query.value(1).toString()},
                      UseKey{query.value(2).toString(), query.value(3).toString()}});
    }
    moves = std::move(found);
    return Result::success();
}

Result Ledger::sellAtCounter(const QList<GoodsPick> &picks, PaymentMethod payment, Settlement &settled)
{
    // An empty sale is refused before any transaction.
    if (picks.isEmpty())
        return Result::failure(QStringLiteral("请先选择要零售的商品。"));
    const QString doing = QStringLiteral("零售");
    std::int64_t id = 0;
    Result done = inTransaction(*d, doing, [&] {
        QList<GoodsLine> lines;
        if (Result taken = takePicks(*d, picks, lines); !taken)
            return taken;
        QVariant shift;
        if (Result read = openShiftId(*d, shift); !read)
            return read;
        QSqlQuery query;
        if (Result inserted = d->run(query,
                                     QStringLiteral("INSERT INTO ledger_settlements (settled_at_ms, time_fee, goods, payment, "
                                                    "shift_id, pending) VALUES (?, 0, ?, ?, ?, 0) RETURNING id"),
                                     {msOf(currentMoment()), qlonglong(sumOfLines(lines)), int(payment), shift},
                                     doing);
            !inserted)
            return inserted;
        if (!query.next())
            return d->failure(doing, QStringLiteral("没有得到新记录的编号"));
        id = query.value(0).toLongLong();
        // The lines go on the new bill, with no use.
        return insertLines(*d, nullptr, id, lines);
    });
    if (!done)
        return done;
    return readSettlement(*d, id, settled);
}

// ---- Sums by the database ------------------------------------------------------------

namespace {

// Summed inside the database a 64-bit sum could leave the range (SQLite
// stops with an error, PostgreSQL's sum is a decimal): the high and low 32
// bits of the values are summed apart, two columns that cannot overflow
// before 2^31 rows, and joined by joinSplitSum.
QString splitSum(const QString &value)
{
    // The high part is an arithmetic shift and the low part the bottom 32 bits: 5 000 000 000
    // splits into 1 and 705 032 704, and -1 into -1 and 4 294 967 295.
    return QStringLiteral("CAST(sum((%1) >> 32) AS bigint), CAST(sum((%1) & 4294967295) AS bigint)").arg(value);
}

// The sum of the two columns from `first` on; false when it leaves the range.
bool joinSplitSum(const QSqlQuery &row, int first, std::int64_t &sum)
{
    const std::int64_t high = row.value(first).toLongLong();
    const std::int64_t low = row.value(first + 1).toLongLong();
    std::int64_t shifted = 0;
    // high × 2^32 + low: 1 × 4 294 967 296 + 705 032 704 gives 5 000 000 000 back. False when the
    // multiplication or the addition leaves the 64-bit range.
    return !__builtin_mul_overflow(high, std::int64_t(1) << 32, &shifted) && !__builtin_add_overflow(shifted, low, &sum);
}

// The days summed in one statement: a year's, so that the statement's
// values stay far below what either database binds.
constexpr qsizetype kDaysPerStatement = 366;

// The days first..first+count-1 as a table of their bounds in milliseconds
// ("days": day as an offset from `first`, from_ms, to_ms), with its values.
QString daysTable(QDate first, qsizetype count, int dayStartHour, QVariantList &values)
{
    QStringList rows;
    // Each day ends where the next begins, so the days touch with no gap; every day adds two bound
    // values, 732 for 366 days.
    qlonglong from = msOf(businessDayStart(first, dayStartHour));
    for (qsizetype i = 0; i < count; ++i) {
        const qlonglong to = msOf(businessDayStart(first.addDays(i + 1), dayStartHour));
        // The day offset is written into the text; the two bounds are bound values, cast so both
        // databases compare them as bigint.
        rows.append(QStringLiteral("(%1, CAST(? AS bigint), CAST(? AS bigint))").arg(i));
        values << from << to;
        from = to;
    }
    // The table is a WITH clause put in front of the SELECT that uses it.
    return QStringLiteral("WITH days (day, from_ms, to_ms) AS (VALUES %1) ").arg(rows.join(QLatin1Char(',')));
}

// Adds the sums of the days first..first+count-1 to till.byDay. The days
// lead the join (CROSS JOIN keeps SQLite to that order), each a range of the
// settlements' time index; SQLite is told the index, since for a year of
// days it would rather build one of its own on every read.
Result sumDays(const LedgerConnection &d, QDate first, qsizetype count, int dayStartHour, PeriodTill &till)
{
    QVariantList values;
    // count(*) counts every settled bill of a day; the CASE counts those with a goods amount or
    // any line. A day without bills gives no row, so byDay skips it.
    const QString statement =
            daysTable(first, count, dayStartHour, values)
            + QStringLiteral("SELECT d.day, %1, %2, count(*), sum(CASE WHEN s.goods <> 0 OR EXISTS (SELECT 1 FROM "
                             "ledger_lines l WHERE l.settlement_id = s.id) THEN 1 ELSE 0 END) "
                             "FROM days d CROSS JOIN ledger_settlements s %3 "
                             "WHERE s.pending = 0 AND s.settled_at_ms >= d.from_ms AND s.settled_at_ms < d.to_ms "
                             "GROUP BY d.day ORDER BY d.day")
                      .arg(splitSum(QStringLiteral("s.time_fee")), splitSum(QStringLiteral("s.goods")),
                           d.sqlite ? QStringLiteral("INDEXED BY ledger_settlements_by_time") : QString());
    QSqlQuery query;
    if (Result read = d.run(query, statement, values, QStringLiteral("按营业日统计结账")); !read)
        return read;
    while (query.next()) {
        DayTill day;
        // The offset turns back into the date.
        day.day = first.addDays(query.value(0).toLongLong());
        // Once any sum has left the range exact stays false; the day is still added.
        till.exact = joinSplitSum(query, 1, day.timeFees) && joinSplitSum(query, 3, day.goods) && till.exact;
        day.bills = query.value(5).toLongLong();
        day.billsWithGoods = query.value(6).toLongLong();
        till.byDay.append(day);
    }
    return Result::success();
}

Result sumGoodsSold(const LedgerConnection &d, const QDateTime &from, const QDateTime &to, PeriodTill &till)
{
    QSqlQuery query;
    // Grouped by the name as sold, so a good sold under two names appears twice; takings are
    // quantity times the unit price of each line.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT l.good_name, %1, %2 FROM ledger_settlements s "
                                           "JOIN ledger_lines l ON l.settlement_id = s.id "
                                           "WHERE s.pending = 0 AND s.settled_at_ms >= ? AND s.settled_at_ms < ? "
                                           "GROUP BY l.good_name")
                                    .arg(splitSum(QStringLiteral("l.quantity")),
                                         splitSum(QStringLiteral("l.quantity * l.unit_price"))),
                            {msOf(from), msOf(to)}, QStringLiteral("统计售出的商品"));
        !read)
        return read;
    while (query.next()) {
        GoodsSold sold;
        sold.goodName = query.value(0).toString();
        till.exact = joinSplitSum(query, 1, sold.quantity) && joinSplitSum(query, 3, sold.takings) && till.exact;
        till.sold.append(sold);
    }
    return Result::success();
}

// The shift's settled bills summed per payment method.
Result sumShift(const LedgerConnection &d, const Shift &shift, ShiftReport &report)
{
    const QString doing = QStringLiteral("统计班次");
    QSqlQuery query;
    // Only settled bills of this shift, one row per payment method used.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT payment, %1, %2, count(*) FROM ledger_settlements "
                                           "WHERE pending = 0 AND shift_id = ? GROUP BY payment")
                                    .arg(splitSum(QStringLiteral("time_fee")), splitSum(QStringLiteral("goods"))),
                            {qlonglong(shift.id)}, doing);
        !read)
        return read;
    QList<PaymentTakings> sums;
    while (query.next()) {
        PaymentTakings sum;
        sum.payment = static_cast<PaymentMethod>(query.value(0).toInt());
        if (!joinSplitSum(query, 1, sum.timeFees) || !joinSplitSum(query, 3, sum.goods))
            return d.failure(doing, QStringLiteral("金额之和超出范围"));
        sum.bills = query.value(5).toLongLong();
        sums.append(sum);
    }
    report = shiftReportOfSums(shift, sums);
    return Result::success();
}

}  // namespace

Result Ledger::tillOfDays(QDate first, QDate last, int dayStartHour, PeriodTill &till)
{
    PeriodTill summed;
    // A range with first after last gives an empty till and success, with no read.
    if (first > last) {
        till = summed;
        return Result::success();
    }
    const QString doing = QStringLiteral("统计结账");
    Result done = inTransaction(
            *d, doing,
            [&] {
                for (QDate day = first; day <= last; day = day.addDays(kDaysPerStatement)) {
                    // Steps of 366 days: 800 days make statements of 366, 366 and 68 days, the
                    // last from daysTo(last) + 1.
                    const qsizetype count = std::min<qint64>(kDaysPerStatement, day.daysTo(last) + 1);
                    if (Result summedDays = sumDays(*d, day, count, dayStartHour, summed); !summedDays)
                        return summedDays;
                }
                // Goods over the whole range, from the start of the first business day to the
                // start of the day after the last.
                return sumGoodsSold(*d, businessDayStart(first, dayStartHour),
                                    businessDayStart(last.addDays(1), dayStartHour), summed);
            },
            Access::Read);
    if (done)
        till = std::move(summed);
    return done;
}

Result Ledger::reportOfShift(const Shift &shift, ShiftReport &report)
{
    return sumShift(*d, shift, report);
}

// ---- Shifts ------------------------------------------------------------------------

namespace {

Result readOpenShift(const LedgerConnection &d, std::optional<Shift> &shift)
{
    QSqlQuery query;
    // Only the first open shift found is used.
    if (Result read = d.run(query,
                            QStringLiteral("SELECT %1 FROM ledger_shifts WHERE closed_at_ms IS NULL").arg(QLatin1String(kShiftColumns)),
                            {}, QStringLiteral("读取班次"));
        !read)
        return read;
    shift.reset();
    if (query.next())
        shift = shiftOf(query);
    return Result::success();
}

QString shiftLabel(const Shift &shift)
{
    return QStringLiteral("%1于 %2 开的班").arg(shift.operatorName, shift.openedAt.toString(QStringLiteral("yyyy/MM/dd hh:mm")));
}

}  // namespace

Result Ledger::openShift(const QString &operatorName, Fen openingCash, Shift &shift)
{
    const QString name = operatorName.trimmed();
    // The trimmed name is the one checked and stored.
    if (name.isEmpty())
        return Result::failure(QStringLiteral("请填写开班人的姓名。"));
    if (openingCash < 0 || openingCash > kMaxPriceFen)
        return Result::failure(QStringLiteral("备用金须在 0 到 %1 元之间。").arg(yuanText(kMaxPriceFen)));
    const QString doing = QStringLiteral("开班");
    std::int64_t id = 0;
    // Taken once, so the stored and the returned opening times are the same.
    const QDateTime now = currentMoment();
    Result done = inTransaction(*d, doing, [&] {
        std::optional<Shift> open;
        if (Result read = readOpenShift(*d, open); !read)
            return read;
        // Only one open shift at a time.
        if (open)
            return Result::failure(shiftLabel(*open) + QStringLiteral("还没有交班。请先交班，再开新班。"));
        QSqlQuery query;
        if (Result inserted = d->run(query,
                                     QStringLiteral("INSERT INTO ledger_shifts (operator_name, opened_at_ms, opening_cash) "
                                                    "VALUES (?, ?, ?) RETURNING id"),
                                     {name, msOf(now), qlonglong(openingCash)}, doing);
            !inserted)
            return inserted;
        if (!query.next())
            return d->failure(doing, QStringLiteral("没有得到新班次的编号"));
        id = query.value(0).toLongLong();
        return Result::success();
    });
    if (!done)
        return done;
    // Built from the values written rather than read back.
    shift = Shift{id, name, now, openingCash, std::nullopt, std::nullopt, {}};
    return Result::success();
}

Result Ledger::currentShift(std::optional<Shift> &shift)
{
    return readOpenShift(*d, shift);
}

Result Ledger::settlementsOfShift(std::int64_t shiftId, QList<Settlement> &settlements)
{
    return readSettlements(*d, QStringLiteral("s.pending = 0 AND s.shift_id = ?"), {qlonglong(shiftId)}, settlements);
}

Result Ledger::closeShift(const Shift &seen, Fen countedCash, const QString &comment, Shift &closed)
{
    // Only a negative count is refused here; the difference is checked against the bills inside
    // the transaction.
    if (countedCash < 0)
        return Result::failure(QStringLiteral("清点的现金不能为负数。"));
    const QString doing = QStringLiteral("交班");
    const QDateTime now = currentMoment();
    Shift result;
    Result done = inTransaction(*d, doing, [&] {
        std::optional<Shift> open;
        if (Result read = readOpenShift(*d, open); !read)
            return read;
        // The open shift must still be the one seen: the same id, operator and opening cash.
        if (!open || open->id != seen.id || open->operatorName != seen.operatorName || open->openingCash != seen.openingCash)
            return Result::failure(shiftLabel(seen) + QStringLiteral("已经交班或已被其他电脑更改。未作任何更改。"));
        ShiftReport report;
        // Summed inside the same transaction, so the difference is taken against the bills as they
        // are now.
        if (Result read = sumShift(*d, *open, report); !read)
            return read;
        const Fen difference = cashDifference(report, countedCash);
        // Any difference, over or under, needs a comment that is not blank.
        if (difference != 0 && comment.trimmed().isEmpty()) {
            return Result::failure(QStringLiteral("清点的现金与应有现金相差 %1 元，请填写说明。").arg(yuanText(difference)));
        }
        result = *open;
        result.closedAt = now;
        result.countedCash = countedCash;
        result.comment = comment.trimmed();
        return d->run(QStringLiteral("UPDATE ledger_shifts SET closed_at_ms = ?, counted_cash = ?, comment = ? "
                                     "WHERE id = ? AND closed_at_ms IS NULL"),
                      {msOf(now), qlonglong(countedCash), textValue(result.comment), qlonglong(open->id)}, doing);
    });
    if (done)
        closed = result;
    return done;
}

Result Ledger::closedShifts(QList<Shift> &shifts)
{
    QSqlQuery query;
    if (Result read = d->run(query,
                             QStringLiteral("SELECT %1 FROM ledger_shifts WHERE closed_at_ms IS NOT NULL "
                                            "ORDER BY opened_at_ms DESC, id DESC")
                                     .arg(QLatin1String(kShiftColumns)),
                             {}, QStringLiteral("读取班次"));
        !read)
        return read;
    // The caller's list is cleared only once the read has succeeded.
    shifts.clear();
    while (query.next())
        shifts.append(shiftOf(query));
    return Result::success();
}

// ---- Books -------------------------------------------------------------------------

Result Ledger::settlementsBetween(const QDateTime &from, const QDateTime &to, QList<Settlement> &settlements)
{
    // Half-open range: from is included, to is not.
    return readSettlements(*d, QStringLiteral("s.pending = 0 AND s.settled_at_ms >= ? AND s.settled_at_ms < ?"),
                           {msOf(from), msOf(to)}, settlements);
}

Result Ledger::goodsSoldBetween(const QDateTime &from, const QDateTime &to, QList<GoodsSold> &sold)
{
    QSqlQuery query;
    // Plain sums in the database, grouped by the name as sold and ordered by it.
    if (Result read = d->run(query,
                             QStringLiteral("SELECT l.good_name, sum(l.quantity), sum(l.quantity * l.unit_price) "
                                            "FROM ledger_lines l JOIN ledger_settlements s ON l.settlement_id = s.id "
                                            "WHERE s.pending = 0 AND s.settled_at_ms >= ? AND s.settled_at_ms < ? "
                                            "GROUP BY l.good_name ORDER BY l.good_name"),
                             {msOf(from), msOf(to)}, QStringLiteral("统计售出的商品"));
        !read)
        return read;
    QList<GoodsSold> found;
    while (query.next())
        found.append(GoodsSold{query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toLongLong()});
    sold = std::move(found);
    return Result::success();
}

// ---- Where the program reaches its ledger ------------------------------------------------

QString ledgerFilePath(const QByteArray &settingsFilePath)
{
    // The ledger file lies in the directory of the settings file; decodeName turns the path bytes
    // into a file name.
    return QFileInfo(QFile::decodeName(settingsFilePath)).absolutePath() + QStringLiteral("/koravel-ledger.sqlite");
}

namespace {

Result openLedgerAt(const LedgerPlace &place, std::unique_ptr<Ledger> &ledger)
{
    // A database address wins over the file path.
    return place.databaseUri ? Ledger::openDatabase(*place.databaseUri, ledger) : Ledger::openFile(place.filePath, ledger);
}

}  // namespace

bool ledgerMayExistAt(const LedgerPlace &place)
{
    // A database always may hold a ledger; a file only when it exists, so asking never creates
    // one.
    return place.databaseUri || QFileInfo::exists(place.filePath);
}

Result openExistingLedger(const LedgerPlace &place, std::unique_ptr<Ledger> &ledger)
{
    // Reset first, so an absent ledger ends as none with success.
    ledger.reset();
    if (!ledgerMayExistAt(place))
        return Result::success();
    return openLedgerAt(place, ledger);
}

LedgerAccess::LedgerAccess(const QString &filePath) : m_place{filePath, std::nullopt} {}

LedgerAccess::LedgerAccess(const DatabaseUri &databaseUri) : m_place{QString(), databaseUri} {}

LedgerAccess::~LedgerAccess() = default;

Ledger *LedgerAccess::existing()
{
    if (m_ledger)
        return m_ledger.get();
    // A ledger that failed to open is tried again only when asked for with
    // opened(), so that the list's frequent looks never wait on it.
    if (!m_lastFailure.ok())
        return nullptr;
    // A file that does not exist is not created by these looks.
    if (!mayExist())
        return nullptr;
    // The failure stays in m_lastFailure, so later looks return null at once without trying again.
    Result failure = Result::success();
    return opened(failure);
}

bool LedgerAccess::mayExist() const
{
    return m_ledger || ledgerMayExistAt(m_place);
}

LedgerPlace LedgerAccess::place() const
{
    return m_place;
}

Ledger *LedgerAccess::opened(Result &failure)
{
    if (m_ledger)
        return m_ledger.get();
    std::unique_ptr<Ledger> ledger;
    const Result done = openLedgerAt(m_place, ledger);
    // Every try overwrites the last failure, so a success here lets existing() open again later.
    m_lastFailure = done;
    if (!done) {
        failure = done;
        return nullptr;
    }
    m_ledger = std::move(ledger);
    return m_ledger.get();
}
