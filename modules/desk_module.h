#pragma once

#include "books/books_period.h"
#include "foundation/result.h"
#include "history/history_file.h"

#include <optional>

class HistorySource;
class QString;
class QWidget;

// The statistics window and the receipts on paper and in PDF need Qt Charts
// and Qt Print Support, which would cost every start of the program time and
// memory. They live in a module of their own, loaded the first time one of
// them is used; the other windows reach them through this table.
struct DeskModule {
    // The statistics window ("营业统计") of the source's months, a window of
    // its own over `parent`, opened on `firstPeriod` (else on the newest month
    // with a file); not yet shown. The source must outlive the window.
    QWidget *(*createStatisticsWindow)(HistorySource &source, QWidget *parent,
                                       const std::optional<BooksPeriod> &firstPeriod);
    // Turns a window made by createStatisticsWindow to `period`.
    void (*showStatisticsPeriod)(QWidget *statisticsWindow, const BooksPeriod &period);
    // The receipt commands on a bill; they tell the operator of their own
    // failures.
    void (*printReceiptWithPreview)(QWidget *parent, const HistoryRecord &bill);
    void (*saveReceiptPdfWithDialog)(QWidget *parent, const HistoryRecord &bill);
};

// The module's one exported function, extern "C": returns its table.
using DeskModuleEntry = const DeskModule *(*)();
inline constexpr char kDeskModuleEntryName[] = "koravelDeskModule";

// Sets `module` to the table: the one provided in this process, else the
// module file at deskModulePath(), loaded on the first call. A failure (file
// missing or not fitting the program) names the file and the reason and
// leaves `module` as it was; the next call tries again. GUI thread only.
Result deskModule(const DeskModule *&module);

// deskModule() for an operator's command: on failure tells the operator in a
// warning box over `owner` headed `caption` that `failedCommand` (such as
// "无法打开营业统计") and why, and gives null.
const DeskModule *deskModuleFor(const QString &failedCommand, const QString &caption, QWidget *owner);

// The module file the program loads: in its library folder, reached from the
// program's own folder.
QString deskModulePath();

// Loads the module file at `path` and sets `module` to its table, every
// reference of the module to the program bound at once. Failures as for
// deskModule().
Result loadDeskModule(const QString &path, const DeskModule *&module);

// Makes `module` the table deskModule() gives, without any loading; the
// module's code registers itself so in programs that link it in.
void provideDeskModule(const DeskModule *module);
