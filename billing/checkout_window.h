#pragma once

#include "history/history_file.h"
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
class Store;

class CheckoutWindow : public QDialog {
    Q_OBJECT
public:
    // Puts another feature's commands on the bill (the receipt on paper and
    // in PDF) as two buttons at the given places of the window; disabled when
    // `enabled` is false. Handed in by the composer.
    using BillButtons = std::function<void(QWidget *window, QRect firstPlace, QRect secondPlace,
                                           const HistoryRecord &bill, bool enabled)>;

    // The store must outlive the window.
    CheckoutWindow(Store &store, QWidget *owner, const BillButtons &billButtons);

signals:
    // The record is stored and the item is idle again.
    void checkedOut();
    // The settings file changed in another way (the record was stored but
    // the item could not be put back to idle, or the item changed elsewhere).
    void itemStoreChanged();

private:
    void buildLayout(const BillButtons &billButtons);
    void confirm();
    void endUseWithoutBill();

    Store &m_store;
    QByteArray m_itemName;
    SeenItem m_seen;  // the item as the window found it: the use it bills
    HistoryRecord m_bill;
    bool m_billable = false;
    bool m_endsBeforeStart = false;
};
