#pragma once

#include "billing/checkout_window.h"
#include "goods/counter_sale_window.h"
#include "books/history_books_panel.h"
#include "history/history_window.h"
#include "mainwindow/main_window_openers.h"
#include "receipts/receipt_menu.h"
#include "shifts/shift_window.h"

#include <functional>
#include <memory>

class HistorySource;
class LedgerAccess;
class Store;

// The composer: hands each window what it offers of other features. The
// windows that need Qt Charts or Qt Print Support come from the module loaded
// on first use (app/desk_module_loader.h); a module that cannot be loaded is
// told to the operator by the command that needed it. The store or history
// source handed to a maker must outlive everything made from what it gives.

// The receipt on paper and in PDF.
ReceiptCommands receiptCommands();

// The statistics window over `source`'s months as the history window's books
// panel opens it; with the venue's ledger (may be null) also its goods.
HistoryBooksPanel::StatisticsWindows statisticsWindows(HistorySource &source, LedgerAccess *ledgers = nullptr);

// The checkout's receipt buttons: the bill's receipt, with the goods of the
// use when it has any.
CheckoutWindow::BillButtons checkoutBillButtons();

// The receipt of a settlement (a counter sale above all) on paper and in PDF.
std::function<void(QWidget *window, const Settlement &settlement)> printSettlementReceipt();
std::function<void(QWidget *window, const Settlement &settlement)> saveSettlementReceiptPdf();

// What the till offers the checkout: the ledger when there is one (made
// first when shifts are on, which need it), shifts on or off, and the way to
// open a shift. A null `ledgerAccess` offers no ledger.
CheckoutTill checkoutTill(LedgerAccess *ledgerAccess);

// The history window's receipt menu and books panel, the panel's statistics
// over `source`'s months and the goods of `ledgers` (may be null).
HistoryWindowParts historyWindowParts(HistorySource &source, LedgerAccess *ledgers = nullptr);

// What the checkout asks when shifts are on (Preferences::shiftsEnabled):
// true once a shift is open, after opening one in the 开班 window over
// `owner` when none is (the ledger made first when there is none yet);
// false when the operator gives up or the ledger cannot be had, the
// operator told why. The ledger must outlive the function.
std::function<bool(QWidget *owner)> shiftOpener(LedgerAccess &ledger);

// The 交班 window's parts: the report printed on the receipt printer through
// the module, and the business day's start hour of the preferences.
ShiftWindow::Parts shiftWindowParts();

// What the goods windows need from the desk: the venue's ledger (null: the
// main window offers no goods) and the receipt of a counter sale (empty:
// none is offered).
struct GoodsParts {
    LedgerAccess *ledger = nullptr;
    CounterSaleWindow::Receipt saleReceipt;
};

// The checkout, switch, item editor, settings and history windows, as the
// main window opens them, each over `store`; with a ledger also the goods,
// counter sale and add-goods windows and the goods tooltips of the list, the
// 交班 window while shifts are on and the goods in the books; the checkout,
// the switch and the end of a use without a bill go through the till of its
// ledger when there is one. The ledger must outlive the openers.
std::unique_ptr<MainWindowOpeners> mainWindowOpeners(Store &store, GoodsParts goods = {});
