#include "modules/desk_module.h"

#include "books/statistics_window.h"
#include "receipts/receipt_output.h"

#include <type_traits>

namespace {

QWidget *createStatisticsWindow(HistorySource &source, QWidget *parent,
                                const std::optional<BooksPeriod> &firstPeriod, int dayStartHour,
                                const GoodsBooksReader &goods)
{
    return new StatisticsWindow(source, parent, firstPeriod, dayStartHour, goods);
}

void showStatisticsPeriod(QWidget *statisticsWindow, const BooksPeriod &period)
{
    static_cast<StatisticsWindow *>(statisticsWindow)->showPeriod(period);
}

const DeskModule kDeskModule{
    createStatisticsWindow,
    showStatisticsPeriod,
    printReceiptWithPreview,
    saveReceiptPdfWithDialog,
    printSourcedReceiptWithPreview,
    saveSourcedReceiptPdfWithDialog,
};

// A program that links this code in (tests, benchmarks) uses it as it is.
// Loaded as the module, this registers the table the loader is about to
// resolve anyway.
[[maybe_unused]] const bool kProvided = (provideDeskModule(&kDeskModule), true);

} // namespace

extern "C" Q_DECL_EXPORT const DeskModule *koravelDeskModule()
{
    return &kDeskModule;
}

static_assert(std::is_same_v<decltype(&koravelDeskModule), DeskModuleEntry>);
