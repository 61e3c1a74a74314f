#pragma once

#include "history/history_file.h"
#include "ledger/ledger.h"
#include "store/item_commands.h"

#include <QDialog>
#include <QRect>

#include <functional>

// Shows the bill of the item named by selectedItemName(), computed once for
// the moment the window is built from the store's items, and on confirmation
// records it and then puts the item back to idle (Store::checkOut).
// When the record cannot be stored the item stays running, the operator is
// told why and the window stays open; when the use was recorded before, the
// operator is told what was recorded and the item only goes back to idle.
// A bill whose end is before its start (the clock was set back) is recorded
// only after the operator confirms it. An item whose stored start time cannot
// be read has no bill: the window shows its name and start time only, and
// confirming ends the use without a record once the operator agrees. Closing
// the window any other way changes nothing. When the item no longer runs the
// use the window billed (another desk checked it out, maybe started it again),
// nothing is recorded: the operator is told what changed and the window closes.
//
// Through the till (CheckoutTill): when the use has goods, the window shows
// below the bill, which keeps its texts and places, the goods lines, their
// sum and the total due ("合计应收"), and grows downward for them; with shifts
// on it asks the payment method. Confirming settles the goods with the use
// (checkOutThroughTill). With no goods and shifts off the window is the same
// as without a ledger.
class QComboBox;
class Store;

// What the till offers the checkout, handed in by the composer. The default
// (no ledger, shifts off) is the checkout of the hours alone.
struct CheckoutTill {
    Ledger *ledger = nullptr;  // the venue's ledger when there is one
    bool shiftsEnabled = false;
    // Why there is no ledger where one is needed (shifts are on, or the
    // ledger is there but cannot be opened); a checkout is then refused with
    // it, since the use's goods or its payment could not be recorded.
    QString ledgerFailure;
    // Asks the operator to open a shift; true once one is open. Called on
    // confirmation when shifts are on and none is open.
    std::function<bool(QWidget *owner)> openShift;
};

class CheckoutWindow : public QDialog {
    Q_OBJECT
public:
    // Puts another feature's commands on the bill (the receipt on paper and
    // in PDF) as two buttons at the given places of the window; disabled when
    // `enabled` is false. Handed in by the composer.
    // `goods` are the lines on the use the bill is of (none: the bill alone).
    using BillButtons = std::function<void(QWidget *window, QRect firstPlace, QRect secondPlace,
                                           const HistoryRecord &bill, const QList<GoodsLine> &goods,
                                           bool enabled)>;

    // The store and the till's ledger must outlive the window.
    CheckoutWindow(Store &store, QWidget *owner, const BillButtons &billButtons,
                   const CheckoutTill &till = {});

signals:
    // The record is stored and the item is idle again.
    void checkedOut();
    // The settings file changed in another way (the record was stored but
    // the item could not be put back to idle, or the item changed elsewhere).
    void itemStoreChanged();

private:
    void readGoods();
    void buildLayout(const BillButtons &billButtons);
    int addTillRows(int top);
    int addGoodsTable(int top);
    int addPaymentChoice(int top);
    void confirm();
    // Tells the operator and is true when the ledger is needed but cannot be had.
    bool ledgerMissing();
    bool shiftIsOpen();
    PaymentMethod chosenPayment() const;
    void tellOfChangedGoods(const std::optional<Settlement> &settled);
    void endUseWithoutBill();

    Store &m_store;
    CheckoutTill m_till;
    QByteArray m_itemName;
    SeenItem m_seen;  // the item as the window found it: the use it bills
    HistoryRecord m_bill;
    bool m_billable = false;
    bool m_endsBeforeStart = false;
    QList<GoodsLine> m_goods;  // on the use as the window found it
    QString m_goodsFailure;     // the goods could not be read: no checkout
    QComboBox *m_paymentChoice = nullptr;
};
