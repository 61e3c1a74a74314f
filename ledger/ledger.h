#pragma once

#include "database/database_uri.h"
#include "foundation/result.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The till beyond the hours: the goods a venue sells, the goods put on a
// running use's bill, counter sales, the settlement of every bill that goes
// through the till, and the shifts that close it. It lives in a database of
// the program's own through Qt SQL, never in the settings or month files:
// by default a SQLite file in the data folder (ledgerFilePath: WAL, full
// sync), and for a venue on a shared PostgreSQL store the same tables in that
// database. Its tables are made and changed in numbered steps, each in one
// transaction (ledger_migrations.h); a ledger of a newer version is refused
// with a message.
//
// Money is integer fen (1 yuan = 100 fen), summed in 64 bits; a time fee of a
// bill (integer yuan) enters as yuan * 100. Texts are Unicode here; names of
// goods follow the rules of item names (checkItemName).
//
// Every call is one transaction: it changes everything or nothing, and a call
// that changes a row first checks, inside that transaction, that the row is
// still what the caller saw. Failures name the ledger's place and the reason
// in Chinese. The object belongs to the thread that opened it.

using Fen = std::int64_t;

// The price and amount bounds the windows accept.
inline constexpr Fen kMaxPriceFen = 9'999'999;  // 99,999.99 元
inline constexpr std::int64_t kMaxQuantity = 9'999;

// A use of an item as the settings and the month files name it: the item's
// name and its start-time text ("2025/07/04 14:03:09"). A use is billed once,
// so it is the key that ties its goods, its history record and its
// settlement together.
struct UseKey {
    QString itemName;
    QString startTime;
    bool operator==(const UseKey &) const = default;
};

struct Good {
    std::int64_t id = 0;
    QString name;
    Fen price = 0;
    std::optional<std::int64_t> stock;      // nullopt: stock not kept
    std::optional<std::int64_t> lowStock;   // warn at or below; nullopt: never
    bool retired = false;
    bool operator==(const Good &) const = default;
};

// True when the good keeps stock and has fallen to its warning level.
bool isLowOnStock(const Good &good);

// A good on a bill: name and price as they were when it was put there.
struct GoodsLine {
    std::int64_t id = 0;
    std::int64_t goodId = 0;
    QString goodName;
    Fen unitPrice = 0;
    std::int64_t quantity = 0;
    Fen amount() const { return unitPrice * quantity; }
    bool operator==(const GoodsLine &) const = default;
};
Fen sumOfLines(const QList<GoodsLine> &lines);

// What the operator picks: a good and how many.
struct GoodsPick {
    std::int64_t goodId = 0;
    std::int64_t quantity = 0;
};

enum class PaymentMethod { Cash, WeChat, Alipay, Other };
// 现金, 微信, 支付宝, 其他.
QString paymentMethodText(PaymentMethod method);
QList<PaymentMethod> allPaymentMethods();

// One bill through the till: a checkout (use set) or a counter sale (零售,
// no use). timeFee is 0 for a counter sale.
struct Settlement {
    std::int64_t id = 0;
    std::optional<UseKey> use;
    QDateTime settledAt;  // the bill's end time for a checkout
    Fen timeFee = 0;
    Fen goods = 0;
    PaymentMethod payment = PaymentMethod::Cash;
    std::optional<std::int64_t> shiftId;
    QList<GoodsLine> lines;
    Fen total() const { return timeFee + goods; }
};

struct Shift {
    std::int64_t id = 0;
    QString operatorName;
    QDateTime openedAt;
    Fen openingCash = 0;
    std::optional<QDateTime> closedAt;
    std::optional<Fen> countedCash;
    QString comment;
};

// Goods sold in a period, for the books: per good (name as sold) the
// quantity and takings, and the sum.
struct GoodsSold {
    QString goodName;
    std::int64_t quantity = 0;
    Fen takings = 0;
};

// A business day's settled bills as the database sums them: time fees,
// goods, how many bills and how many of them carry goods (a good at price 0
// included).
struct DayTill {
    QDate day;
    Fen timeFees = 0;
    Fen goods = 0;
    std::int64_t bills = 0;
    std::int64_t billsWithGoods = 0;
    bool operator==(const DayTill &) const = default;
};

// The settled bills of a run of business days, summed.
struct PeriodTill {
    QList<DayTill> byDay;   // oldest first; days with bills only
    QList<GoodsSold> sold;  // per good name as sold, in no set order
    // False when a sum leaves the 64-bit range: the figures are then not
    // given, and a caller that must add up what fits reads the bills.
    bool exact = true;
};

struct ShiftReport;  // shift_report.h

class Ledger {
public:
    // Opens (creating and migrating) the SQLite ledger at path.
    static Result openFile(const QString &path, std::unique_ptr<Ledger> &ledger);
    // Opens (migrating) the ledger's tables in the shared database.
    static Result openDatabase(const DatabaseUri &uri, std::unique_ptr<Ledger> &ledger);
    ~Ledger();

    // Where the ledger lives, for messages.
    QString placeName() const;

    // ---- Goods ------------------------------------------------------------
    // Every good, retired ones included when asked, in name order.
    Result listGoods(QList<Good> &goods, bool withRetired = false);
    // Refuses a name checkItemName refuses or one an unretired good has
    // (without regard to case), a price outside 0..kMaxPriceFen, negative
    // stock or warning level.
    Result addGood(const Good &good, std::int64_t &id);
    // Changes name, price and warning level of the good as `seen`; stock
    // changes only by stock-in and sales (a change only starts keeping it,
    // at changed.stock, or stops). Refused when its name, price, warning
    // level, stock keeping or retirement changed meanwhile (not its stock,
    // which sales change all the time).
    Result changeGood(const Good &seen, const Good &changed);
    Result retireGood(const Good &seen);
    // Adds quantity (> 0) to a good that keeps stock, with a note.
    Result stockIn(std::int64_t goodId, std::int64_t quantity, const QString &note);

    // ---- Goods on a running use -------------------------------------------
    Result linesOfUse(const UseKey &use, QList<GoodsLine> &lines);
    // Every use that has unsettled goods, with its lines, for the list.
    Result openUses(QList<QPair<UseKey, QList<GoodsLine>>> &uses);
    // Puts the picks on the use (taking them from stock); refused whole when
    // a good is retired, a quantity is outside 1..kMaxQuantity or stock is
    // short ("商品“可乐”库存不足：剩 3").
    Result addToUse(const UseKey &use, const QList<GoodsPick> &picks);
    // Takes the line off the use again (back into stock).
    Result removeFromUse(const UseKey &use, std::int64_t lineId);

    // ---- Bills through the till -------------------------------------------
    // A checkout in two steps around the store's checkout, so that a crash at
    // any point neither loses nor doubles a good or a record (till.h):
    // prepare notes the bill as pending (its fee, payment and shift), settle
    // marks it settled with the use's lines (and those of a move into the
    // use still noted). Both are idempotent per use; prepare on a settled
    // use changes nothing. A use with a bill pending or settled takes no
    // goods any more (addToUse, removeFromUse refuse).
    Result prepareCheckout(const UseKey &use, const QDateTime &settledAt, Fen timeFee, PaymentMethod payment);
    Result settleCheckout(const UseKey &use, Settlement &settled);
    // Drops a pending checkout whose store checkout did not happen.
    Result dropPendingCheckout(const UseKey &use);
    Result pendingCheckouts(QList<UseKey> &uses);

    // A switch moves the use's goods to the target's key, in the same two
    // steps (prepareMove before the store's switch, completeMove or dropMove
    // after it, pendingMoves for the recovery).
    Result prepareMove(const UseKey &from, const UseKey &to);
    Result completeMove(const UseKey &from);
    Result dropMove(const UseKey &from);
    Result pendingMoves(QList<QPair<UseKey, UseKey>> &moves);

    // A counter sale (no use), settled at once.
    Result sellAtCounter(const QList<GoodsPick> &picks, PaymentMethod payment, Settlement &settled);

    // ---- Shifts -----------------------------------------------------------
    Result openShift(const QString &operatorName, Fen openingCash, Shift &shift);
    // The open shift, if any.
    Result currentShift(std::optional<Shift> &shift);
    Result settlementsOfShift(std::int64_t shiftId, QList<Settlement> &settlements);
    // Closes the open shift as seen: counted cash, and a comment required
    // when the count differs from the expected cash (shift_report.h).
    Result closeShift(const Shift &seen, Fen countedCash, const QString &comment, Shift &closed);
    // Every closed shift, the one opened last first.
    Result closedShifts(QList<Shift> &shifts);

    // ---- Books ------------------------------------------------------------
    // Settlements whose settledAt lies in [from, to).
    Result settlementsBetween(const QDateTime &from, const QDateTime &to, QList<Settlement> &settlements);
    Result goodsSoldBetween(const QDateTime &from, const QDateTime &to, QList<GoodsSold> &sold);
    // The settled bills of the business days first..last (each from
    // businessDayStart(day, dayStartHour) to the next day's start), summed
    // by the database per day and per good name, both as of one moment.
    // Nothing for first > last.
    Result tillOfDays(QDate first, QDate last, int dayStartHour, PeriodTill &till);
    // The shift's report with its bills summed by the database per payment
    // method: the figures shiftReportOf gives over settlementsOfShift.
    Result reportOfShift(const Shift &shift, ShiftReport &report);

private:
    Ledger();
    struct Private;
    std::unique_ptr<Private> d;
};

// The default ledger's file, beside the settings file: "<folder>/koravel-ledger.sqlite".
QString ledgerFilePath(const QByteArray &settingsFilePath);

// Where a venue's ledger lives: the file beside the settings file, or the
// shared database's tables. A plain value that any thread may hold.
struct LedgerPlace {
    QString filePath;                        // when databaseUri is not set
    std::optional<DatabaseUri> databaseUri;  // the shared store's database
};

// True when there may be a ledger to open there: its file is there, or it
// is a database.
bool ledgerMayExistAt(const LedgerPlace &place);

// Opens the ledger at `place` on the calling thread, which then owns it: a
// connection of its own, beside any other thread's on the same SQLite file
// (WAL) or database. Leaves `ledger` null, and makes no file, when
// ledgerMayExistAt is false; a failure to open is returned.
Result openExistingLedger(const LedgerPlace &place, std::unique_ptr<Ledger> &ledger);

// The venue's ledger as the program reaches it, opened on first need so that
// a venue that never uses goods or shifts never gets a ledger file: the file
// beside the settings file, or the shared database's tables when the store is
// that database. Belongs to the GUI thread.
class LedgerAccess {
public:
    explicit LedgerAccess(const QString &filePath);        // the files store
    explicit LedgerAccess(const DatabaseUri &databaseUri);  // the shared store
    ~LedgerAccess();

    // The ledger when it exists already (its file is there, or the store is a
    // database); null otherwise or when it cannot be opened.
    Ledger *existing();
    // True when there may be a ledger to open (its file is there, or the
    // store is a database), whether or not it opens.
    bool mayExist() const;
    // Where the ledger lives, for a thread that opens a ledger of its own
    // (openExistingLedger).
    LedgerPlace place() const;
    // The ledger, made first when there is none yet; null and the reason on
    // failure.
    Ledger *opened(Result &failure);

private:
    LedgerPlace m_place;
    std::unique_ptr<Ledger> m_ledger;
    Result m_lastFailure = Result::success();
};
