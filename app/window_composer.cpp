#include "app/window_composer.h"

#include "app/desk_module_loader.h"
#include "books/goods_books.h"
#include "items/item_editor_window.h"
#include "items/switch_window.h"
#include "preferences/preferences.h"
#include "preferences/preferences_window.h"
#include "store/store.h"

#include <QTableView>

namespace {

class ComposedMainWindowOpeners final : public MainWindowOpeners {
public:
    ComposedMainWindowOpeners(Store &store, LedgerAccess *ledgers) : m_store(store), m_ledgers(ledgers) {}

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
        return new HistoryWindow(m_store, historyWindowParts(m_store, m_ledgers));
    }

private:
    template <typename Window>
    static void run(Window &window, const ItemStoreChanged &itemStoreChanged)
    {
        QObject::connect(&window, &Window::itemStoreChanged, &window, itemStoreChanged);
        window.exec();
    }

    Store &m_store;
    LedgerAccess *m_ledgers;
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

HistoryBooksPanel::StatisticsWindows statisticsWindows(HistorySource &source, LedgerAccess *ledgers)
{
    GoodsBooksReader goods = ledgers ? goodsBooksReader(*ledgers) : GoodsBooksReader();
    return {
        [&source, goods](QWidget *parent, const std::optional<BooksPeriod> &firstPeriod) -> QWidget * {
            const DeskModule *desk = deskModuleFor(QStringLiteral("无法打开营业统计"),
                                                   QStringLiteral("营业统计"), parent);
            return desk ? desk->createStatisticsWindow(source, parent, firstPeriod, goods) : nullptr;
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

HistoryWindowParts historyWindowParts(HistorySource &source, LedgerAccess *ledgers)
{
    return {
        [commands = receiptCommands()](QAbstractItemView *table, int recordTextRole) {
            installRecordReceiptMenu(table, recordTextRole, commands);
        },
        [statistics = statisticsWindows(source, ledgers)](QTableView *table, QWidget *parent) -> HistoryPanel * {
            return new HistoryBooksPanel(table, parent, statistics);
        },
    };
}

std::unique_ptr<MainWindowOpeners> mainWindowOpeners(Store &store, LedgerAccess *ledgers)
{
    return std::make_unique<ComposedMainWindowOpeners>(store, ledgers);
}
