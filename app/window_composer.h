#pragma once

#include "billing/checkout_window.h"
#include "books/history_books_panel.h"
#include "history/history_window.h"
#include "mainwindow/main_window_openers.h"
#include "receipts/receipt_menu.h"

#include <memory>

// The composer: hands each window what it offers of other features. The
// windows that need Qt Charts or Qt Print Support come from the module loaded
// on first use (app/desk_module_loader.h); a module that cannot be loaded is
// told to the operator by the command that needed it.

// The receipt on paper and in PDF.
ReceiptCommands receiptCommands();

// The statistics window as the history window's books panel opens it.
HistoryBooksPanel::StatisticsWindows statisticsWindows();

// The checkout's receipt buttons.
CheckoutWindow::BillButtons checkoutBillButtons();

// The history window's receipt menu and books panel.
HistoryWindowParts historyWindowParts();

// The checkout, switch, item editor, settings and history windows, as the
// main window opens them.
std::unique_ptr<MainWindowOpeners> mainWindowOpeners();
