#pragma once

#include "books/books_period.h"
#include "books/goods_books.h"
#include "history/history_file.h"
#include "receipts/receipt.h"

#include <optional>

class HistorySource;
class QWidget;

// The statistics window and the receipts on paper and in PDF need Qt Charts
// and Qt Print Support, which would cost every start of the program time and
// memory. They live in a module of their own, loaded the first time one of
// them is used (app/desk_module_loader.h); the composer hands the windows
// what they need of this table.
struct DeskModule {
    // The statistics window ("营业统计") of the source's months, a window of
    // its own over `parent`, opened on `firstPeriod` (else on the newest month
    // with a file); not yet shown, its days business days that start at
    // dayStartHour:00 (0: calendar days). The source must outlive the window.
    // With `goods` (may be empty) it shows the goods sold beside the time fees.
    QWidget *(*createStatisticsWindow)(HistorySource &source, QWidget *parent,
                                       const std::optional<BooksPeriod> &firstPeriod, int dayStartHour,
                                       const GoodsBooksReader &goods);
    // Turns a window made by createStatisticsWindow to `period`.
    void (*showStatisticsPeriod)(QWidget *statisticsWindow, const BooksPeriod &period);
    // The receipt commands on a bill; they tell the operator of their own
    // failures.
    void (*printReceiptWithPreview)(QWidget *parent, const HistoryRecord &bill);
    void (*saveReceiptPdfWithDialog)(QWidget *parent, const HistoryRecord &bill);
    // The same on any receipt: a bill with goods, a counter sale.
    void (*printSourcedReceiptWithPreview)(QWidget *parent, const ReceiptSource &source);
    void (*saveSourcedReceiptPdfWithDialog)(QWidget *parent, const ReceiptSource &source);
};

// The module's one exported function, extern "C": returns its table.
using DeskModuleEntry = const DeskModule *(*)();
inline constexpr char kDeskModuleEntryName[] = "koravelDeskModule";

// Makes `module` the table of this process, so that the loader finds it
// without loading anything; the module's code registers itself so in
// programs that link it in, and the loader after a successful load.
void provideDeskModule(const DeskModule *module);

// The table provided in this process; null before any.
const DeskModule *providedDeskModule();
