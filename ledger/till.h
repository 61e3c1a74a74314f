#pragma once

#include "foundation/result.h"
#include "history/history_file.h"
#include "ledger/ledger.h"
#include "store/item_commands.h"

#include <optional>

class Store;

// The commands that reach both the store and the ledger. The store and the
// ledger are two databases (or files and a database), so no one transaction
// spans both; instead the ledger notes each command as pending before the
// store's step and completes it after, keyed by the use (UseKey), and the
// start-up (recoverTill) completes or drops what a crash left pending by what
// the store holds. A use is billed once in the store and settled once in the
// ledger, whatever happens in between.

UseKey useKeyOf(const SeenItem &seen);
UseKey useKeyOf(const HistoryRecord &record);

// A checkout through the till: with `ledger` null (no goods used, shifts
// off) exactly Store::checkOut; otherwise prepareCheckout, the store's
// checkout, then settleCheckout (or dropPendingCheckout when the store did not
// check out). The goods are settled whenever the store holds the record after
// its step (Done, AlreadyRecorded, RecordStoredItemBusy), noted again first
// when another copy's start-up dropped the note meanwhile; when the ledger
// fails then, the outcome keeps the store's step and its message says the
// goods will be settled at the next start. `settled` receives the settlement
// when there is one.
CheckoutOutcome checkOutThroughTill(Store &store, Ledger *ledger, const SeenItem &seen,
                                    const HistoryRecord &record, PaymentMethod payment,
                                    std::optional<Settlement> &settled);

// A switch that carries the use's goods to the target. When the store
// switched but the ledger then failed, the failure says so: the goods follow
// at the next start (or with the moved use's bill).
Result switchThroughTill(Store &store, Ledger *ledger, const SeenItem &source, const QByteArray &target);

// Ending a use without a bill is refused while goods are on it (they would
// go unpaid): the operator takes them off or checks out.
Result returnToIdleThroughTill(Store &store, Ledger *ledger, const SeenItem &seen);

struct TillRecovery {
    int checkoutsSettled = 0;
    int checkoutsDropped = 0;
    int movesCompleted = 0;
    int movesDropped = 0;
    Result result = Result::success();
};
// After Store::recover: completes or drops every pending checkout and move.
// A checkout is settled when the store's months hold the use's record (they
// are read, newest first, only when something is pending), dropped
// otherwise; a move is completed when the target runs the use or has its
// record, dropped otherwise. Meant for the start, before the windows open:
// with several desks on one database, a checkout another desk has in flight
// at that moment is dropped here and noted again by that desk's till.
TillRecovery recoverTill(Store &store, Ledger &ledger);
