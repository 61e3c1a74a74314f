#include "app/window_composer.h"

#include "app/desk_module_loader.h"
#include "items/item_editor_window.h"
#include "foundation/codepage.h"
#include "items/switch_window.h"
#include "ledger/ledger.h"
#include "preferences/preferences.h"
#include "preferences/preferences_window.h"
#include "shifts/open_shift_window.h"
#include "store/store.h"
#include "widgets/prompts.h"

#include <QTableView>

namespace {

// The ledger, made first when there is none yet; null after telling the
// operator why it cannot be had.
Ledger *openedLedger(LedgerAccess &access, const QString &caption, QWidget *owner)
{
    Result failure = Result::success();
    Ledger *ledger = access.opened(failure);
    if (!ledger)
        warningBox(failure.message(), caption, owner);
    return ledger;
}

class ComposedMainWindowOpeners final : public MainWindowOpeners {
public:
    ComposedMainWindowOpeners(Store &store, LedgerAccess *ledger) : m_store(store), m_ledger(ledger) {}

    void runCheckout(QWidget *owner, const ItemStoreChanged &itemStoreChanged,
                     const std::function<void()> &checkedOut) override
    {
        CheckoutWindow window(m_store, owner, checkoutBillButtons());
        QObject::connect(&window, &CheckoutWindow::checkedOut, &window, checkedOut);
        run(window, itemStoreChanged);
    }

    void runSwitch(QWidget *owner, const ItemStoreChanged &itemStoreChanged, const Switched &switched) override
    {
        SwitchWindow window(m_store, owner);
        QObject::connect(&window, &SwitchWindow::switched, &window, switched);
        run(window, itemStoreChanged);
    }

    void runItemEditor(const ItemStoreChanged &itemStoreChanged) override
    {
        ItemEditorWindow window(m_store);
        run(window, itemStoreChanged);
    }

    void runPreferences(QWidget *owner, const std::function<void(const AlertSettings &)> &alertsSaved) override
    {
        PreferencesWindow window(owner);
        QObject::connect(&window, &PreferencesWindow::preferencesSaved, &window,
                         [alertsSaved](const Preferences &saved) { alertsSaved(saved.alerts); });
        window.exec();
    }

    QWidget *createHistoryWindow() override
    {
        return new HistoryWindow(m_store, historyWindowParts(m_store));
    }

    bool offersShifts() const override { return m_ledger && loadPreferences().shiftsEnabled; }

    void runShifts(QWidget *owner) override
    {
        if (Ledger *ledger = openedLedger(*m_ledger, QStringLiteral("交班"), owner)) {
            ShiftWindow window(*ledger, shiftWindowParts(), owner);
            window.exec();
        }
    }

private:
    template <typename Window>
    static void run(Window &window, const ItemStoreChanged &itemStoreChanged)
    {
        QObject::connect(&window, &Window::itemStoreChanged, &window, itemStoreChanged);
        window.exec();
    }

    Store &m_store;
    LedgerAccess *m_ledger;
};

} // namespace

ReceiptCommands receiptCommands()
{
    return {
        [](QWidget *window, const HistoryRecord &bill) {
            if (const DeskModule *desk = deskModuleFor(QStringLiteral("无法打印小票"), QStringLiteral("打印小票"), window))
                desk->printReceiptWithPreview(window, bill);
        },
        [](QWidget *window, const HistoryRecord &bill) {
            if (const DeskModule *desk = deskModuleFor(QStringLiteral("无法保存PDF"), QStringLiteral("保存PDF"), window))
                desk->saveReceiptPdfWithDialog(window, bill);
        },
    };
}

HistoryBooksPanel::StatisticsWindows statisticsWindows(HistorySource &source)
{
    return {
        [&source](QWidget *parent, const std::optional<BooksPeriod> &firstPeriod) -> QWidget * {
            const DeskModule *desk = deskModuleFor(QStringLiteral("无法打开营业统计"),
                                                   QStringLiteral("营业统计"), parent);
            // The hour as saved when the window opens.
            return desk ? desk->createStatisticsWindow(source, parent, firstPeriod,
                                                       loadPreferences().businessDayStartHour)
                        : nullptr;
        },
        // Only ever given a window the module made, so the module is there.
        [](QWidget *statisticsWindow, const BooksPeriod &period) {
            if (const DeskModule *desk = providedDeskModule())
                desk->showStatisticsPeriod(statisticsWindow, period);
        },
    };
}

CheckoutWindow::BillButtons checkoutBillButtons()
{
    return [commands = receiptCommands()](QWidget *window, QRect printPlace, QRect pdfPlace,
                                          const HistoryRecord &bill, bool enabled) {
        addReceiptButtons(window, printPlace, pdfPlace, bill, enabled, commands);
    };
}

HistoryWindowParts historyWindowParts(HistorySource &source)
{
    return {
        [commands = receiptCommands()](QAbstractItemView *table, int recordTextRole) {
            installRecordReceiptMenu(table, recordTextRole, commands);
        },
        [statistics = statisticsWindows(source)](QTableView *table, QWidget *parent) -> HistoryPanel * {
            return new HistoryBooksPanel(table, parent, statistics);
        },
    };
}

std::function<bool(QWidget *owner)> shiftOpener(LedgerAccess &ledger)
{
    return [&ledger](QWidget *owner) {
        Ledger *opened = openedLedger(ledger, QStringLiteral("开班"), owner);
        return opened && ensureShiftOpen(*opened, owner);
    };
}

ShiftWindow::Parts shiftWindowParts()
{
    ShiftWindow::Parts parts;
    parts.dayStartHour = loadPreferences().businessDayStartHour;
    parts.print = [](QWidget *owner, const QString &title, const QList<ShiftReportRow> &rows) {
        const DeskModule *desk = deskModuleFor(QStringLiteral("无法打印交班报告"), QStringLiteral("打印"), owner);
        if (!desk)
            return;
        QList<ReceiptRow> receiptRows;
        for (const ShiftReportRow &row : rows)
            receiptRows.append({unicodeToGbk(row.caption), unicodeToGbk(row.value)});
        const Preferences preferences = loadPreferences();
        desk->printComposedReceiptWithPreview(owner, composeRowsReceipt(unicodeToGbk(title), receiptRows,
                                                                        preferences.venueName,
                                                                        preferences.receiptFooter,
                                                                        currentDateTime()));
    };
    return parts;
}

std::unique_ptr<MainWindowOpeners> mainWindowOpeners(Store &store, LedgerAccess *ledger)
{
    return std::make_unique<ComposedMainWindowOpeners>(store, ledger);
}
