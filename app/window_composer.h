#pragma once

#include "billing/checkout_window.h"
#include "books/history_books_panel.h"
#include "history/history_window.h"
#include "mainwindow/main_window_openers.h"
#include "receipts/receipt_menu.h"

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

// The checkout's receipt buttons.
CheckoutWindow::BillButtons checkoutBillButtons();

// The history window's receipt menu and books panel, the panel's statistics
// over `source`'s months and the goods of `ledgers` (may be null).
HistoryWindowParts historyWindowParts(HistorySource &source, LedgerAccess *ledgers = nullptr);

// The checkout, switch, item editor, settings and history windows, as the
// main window opens them, each over `store`; the books with the goods of
// `ledgers` (may be null; it must outlive what is made).
std::unique_ptr<MainWindowOpeners> mainWindowOpeners(Store &store, LedgerAccess *ledgers = nullptr);
