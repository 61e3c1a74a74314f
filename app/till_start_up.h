#pragma once

#include "ledger/till.h"

#include <QString>

class LedgerAccess;
class Store;

// The till at start-up, after Store::recover and before the list is read:
// the checkouts and moves a crash left pending between the store and the
// ledger are completed or dropped by what the store holds. A venue without
// a ledger has nothing pending, and no ledger is made for it.
TillRecovery recoverLedger(Store &store, LedgerAccess &ledger);

// What the operator is told of it, like the store's recovery message: empty
// when nothing was pending.
QString tillRecoveryMessage(const TillRecovery &recovery);
