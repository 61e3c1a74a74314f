/*
 * Builds the callbacks and window openers that the desk's windows receive, tying receipts,
 * statistics, shifts and goods to the store, the venue's ledger and the desk module. Receipt and
 * statistics commands are lambdas that look up the desk module each time they run, so a module
 * that cannot be loaded is reported by the command that needed it and not when the pieces are
 * built. ComposedMainWindowOpeners keeps a reference to the store and the GoodsParts. Each of its
 * run methods builds a modal window on the stack, connects its signals to the caller's callbacks
 * and blocks in exec(). The ledger is reached through LedgerAccess: existing() returns only a
 * ledger that is already there, while opened() may create one and reports a Result when it cannot.
 */
#include "app/window_composer.h"

#include "app/desk_module_loader.h"
#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "goods/goods_texts.h"
#include "goods/goods_window.h"
#include "goods/use_goods_window.h"
#include "books/goods_books.h"
#include "items/item_editor_window.h"
#include "items/switch_window.h"
#include "ledger/ledger.h"
#include "ledger/till.h"
#include "preferences/preferences.h"
#include "preferences/preferences_window.h"
#include "shifts/open_shift_window.h"
#include "receipts/goods_receipt.h"
#include "store/store.h"
#include "widgets/prompts.h"

#include <QTableView>

namespace {

// The ledger, made first when there is none yet; null after telling the
// operator why it cannot be had.
Ledger *openedLedger(LedgerAccess &access, const QString &caption, QWidget *owner)
{
    // Starts as success so that opened() has somewhere to put its failure; the message is read
    // only when no ledger comes back.
    Result failure = Result::success();
    Ledger *ledger = access.opened(failure);
    if (!ledger)
        warningBox(failure.message(), caption, owner);
    return ledger;
}

// m_store is a reference, so the store must outlive the openers. runShifts, runGoods,
// runCounterSale, runGoodsOfUse and goodsTips dereference m_goods.ledger, so they are meant to be
// called only while offersGoods() is true.
class ComposedMainWindowOpeners final : public MainWindowOpeners {
public:
    ComposedMainWindowOpeners(Store &store, GoodsParts goods) : m_store(store), m_goods(std::move(goods)) {}

    void runCheckout(QWidget *owner, const ItemStoreChanged &itemStoreChanged,
                     const std::function<void()> &checkedOut) override
    {
        // checkoutTill reads the preferences now, so the checkout follows the shifts setting in
        // force when it opens.
        CheckoutWindow window(m_store, owner, checkoutBillButtons(), checkoutTill(m_goods.ledger));
        // The window is the context object, so the connection goes away with the window when this
        // method returns.
        QObject::connect(&window, &CheckoutWindow::checkedOut, &window, checkedOut);
        run(window, itemStoreChanged);
    }

    void runSwitch(QWidget *owner, const ItemStoreChanged &itemStoreChanged, const Switched &switched) override
    {
        // A venue without a ledger has no goods to carry along.
        Ledger *ledger = m_goods.ledger ? m_goods.ledger->existing() : nullptr;
        // The ledger pointer is taken once, before the window opens, and may be null;
        // switchThroughTill gets it as it is.
        SwitchWindow window(m_store, owner, [this, ledger](const SeenItem &source, const QByteArray &target) {
            return switchThroughTill(m_store, ledger, source, target);
        });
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
        // Only the alert part of the saved preferences reaches the caller.
        QObject::connect(&window, &PreferencesWindow::preferencesSaved, &window,
                         [alertsSaved](const Preferences &saved) { alertsSaved(saved.alerts); });
        window.exec();
    }

    QWidget *createHistoryWindow() override
    {
        // The caller owns the returned window. The store also serves as the history source for the
        // receipt menu and the books panel.
        return new HistoryWindow(m_store, historyWindowParts(m_store, m_goods.ledger));
    }

    // Preferences are read on every call, so turning shifts on or off takes effect the next time
    // the main window asks.
    bool offersShifts() const override { return m_goods.ledger && loadPreferences().shiftsEnabled; }

    void runShifts(QWidget *owner) override
    {
        // opened() may create the ledger, and 交班 titles the warning shown when it cannot.
        if (Ledger *ledger = openedLedger(*m_goods.ledger, QStringLiteral("交班"), owner)) {
            ShiftWindow window(*ledger, shiftWindowParts(), owner);
            window.exec();
        }
    }

    bool offersGoods() const override { return m_goods.ledger != nullptr; }

    void runGoods(QWidget *owner) override
    {
        // The goods window gets the LedgerAccess itself rather than an opened ledger.
        GoodsWindow window(*m_goods.ledger, owner);
        window.exec();
    }

    void runCounterSale(QWidget *owner) override
    {
        if (Ledger *ledger = ledgerWithGoods(owner)) {
            CounterSaleWindow window(*ledger, m_goods.saleReceipt, owner);
            window.exec();
        }
    }

    void runGoodsOfUse(QWidget *owner, const SeenItem &seen, const std::function<void()> &goodsChanged) override
    {
        if (Ledger *ledger = ledgerWithGoods(owner)) {
            // seen is captured by value, so each check compares the store's current content with
            // the item as it was when the window opened.
            UseGoodsWindow window(*ledger, useKeyOf(seen), [this, seen] { return stillAsSeen(seen); }, owner);
            QObject::connect(&window, &UseGoodsWindow::goodsChanged, &window, goodsChanged);
            window.exec();
        }
    }

    ItemListModel::UseTips goodsTips() override
    {
        ItemListModel::UseTips tips;
        // existing() never creates a ledger, so building tips never makes one just to show them.
        Ledger *ledger = m_goods.ledger->existing();
        QList<QPair<UseKey, QList<GoodsLine>>> uses;
        // A tip is no place to tell a failure; the windows tell it.
        if (!ledger || !ledger->openUses(uses))
            return tips;
        for (const auto &[use, lines] : std::as_const(uses))
            tips.insert({unicodeToGbk(use.itemName), unicodeToGbk(use.startTime)}, goodsLinesText(lines));
        return tips;
    }

private:
    // The ledger, or null after telling the operator that there are no goods
    // to use: none was ever added, or the ledger cannot be opened (the goods
    // window tells why when a good is added).
    Ledger *ledgerWithGoods(QWidget *owner)
    {
        // existing() is used rather than opened(): this path must not create a ledger just to find
        // it empty.
        if (Ledger *ledger = m_goods.ledger->existing())
            return ledger;
        // The caption is the title of the owner's top-level window.
        informationBox(QStringLiteral("没有可用的商品：请先点击“商品”添加商品。"), owner->window()->windowTitle(), owner);
        return nullptr;
    }

    // The item as the store now holds it is the one the operator saw.
    Result stillAsSeen(const SeenItem &seen)
    {
        QByteArray content;
        // A failure to read the store is returned unchanged.
        if (Result read = m_store.readItems(content); !read)
            return read;
        // The store's content is parsed into a snapshot and compared with the seen item. An empty
        // description means nothing changed.
        const QString change = changeSinceSeen(IniSnapshot::fromContent(content), seen, /*mustBeStopped=*/false);
        return change.isEmpty() ? Result::success() : refusedAsChanged(change);
    }

    // Window must declare an itemStoreChanged signal, and the connection ends with the window.
    template <typename Window>
    static void run(Window &window, const ItemStoreChanged &itemStoreChanged)
    {
        QObject::connect(&window, &Window::itemStoreChanged, &window, itemStoreChanged);
        window.exec();
    }

    Store &m_store;
    GoodsParts m_goods;
};

// Print and PDF commands over a ReceiptSource, kept in the same order as in receiptCommands.
SourcedReceiptCommands sourcedReceiptCommands()
{
    return {
        [](QWidget *window, const ReceiptSource &source) {
            // deskModuleFor gets the failure caption and the command's title. When it returns
            // null, the click does nothing further.
            if (const DeskModule *desk = deskModuleFor(QStringLiteral("无法打印小票"), QStringLiteral("打印小票"), window))
                desk->printSourcedReceiptWithPreview(window, source);
        },
        [](QWidget *window, const ReceiptSource &source) {
            if (const DeskModule *desk = deskModuleFor(QStringLiteral("无法保存PDF"), QStringLiteral("保存PDF"), window))
                desk->saveSourcedReceiptPdfWithDialog(window, source);
        },
    };
}

} // namespace

// The same pair as the sourced commands, but over a history bill.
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
    // The goods reader is made once, from the ledger's place, when the windows are composed.
    // Without a ledger access a default reader is used.
    GoodsBooksReader goods = ledgers ? goodsBooksReader(ledgers->place()) : GoodsBooksReader();
    return {
        [&source, goods](QWidget *parent, const std::optional<BooksPeriod> &firstPeriod) -> QWidget * {
            const DeskModule *desk = deskModuleFor(QStringLiteral("无法打开营业统计"),
                                                   QStringLiteral("营业统计"), parent);
            // The hour as saved when the window opens.
            return desk ? desk->createStatisticsWindow(source, parent, firstPeriod,
                                                       loadPreferences().businessDayStartHour, goods)
                        : nullptr;
        },
        // Only ever given a window the module made, so the module is there.
        [](QWidget *statisticsWindow, const BooksPeriod &period) {
            // providedDeskModule is used here instead of deskModuleFor, so nothing is loaded and
            // no failure is shown.
            if (const DeskModule *desk = providedDeskModule())
                desk->showStatisticsPeriod(statisticsWindow, period);
        },
    };
}

CheckoutWindow::BillButtons checkoutBillButtons()
{
    // Both command pairs are built once and copied into the lambda, which every bill's buttons
    // then share.
    return [commands = receiptCommands(), sourced = sourcedReceiptCommands()](
                   QWidget *window, QRect printPlace, QRect pdfPlace, const HistoryRecord &bill,
                   const QList<GoodsLine> &goods, bool enabled) {
        // A bill with no goods gets the plain receipt. Otherwise its receipt source combines the
        // bill with the goods lines.
        if (goods.isEmpty())
            addReceiptButtons(window, printPlace, pdfPlace, bill, enabled, commands);
        else
            addSourcedReceiptButtons(window, printPlace, pdfPlace, receiptSourceOf(bill, goods), enabled, sourced);
    };
}

std::function<void(QWidget *, const Settlement &)> printSettlementReceipt()
{
    return [commands = sourcedReceiptCommands()](QWidget *window, const Settlement &settlement) {
        // The settlement is turned into a receipt source at each click.
        commands.printWithPreview(window, receiptSourceOf(settlement));
    };
}

std::function<void(QWidget *, const Settlement &)> saveSettlementReceiptPdf()
{
    return [commands = sourcedReceiptCommands()](QWidget *window, const Settlement &settlement) {
        commands.savePdfWithDialog(window, receiptSourceOf(settlement));
    };
}

// Worked cases: with a null access and shifts on, there is no ledger and no shift opener, and the
// failure text is set. With an access, shifts off and mayExist() false, the shift opener is set
// and there is no ledger and no failure. Otherwise opened() decides.
CheckoutTill checkoutTill(LedgerAccess *ledgerAccess)
{
    CheckoutTill till;
    till.shiftsEnabled = loadPreferences().shiftsEnabled;
    if (!ledgerAccess) {
        if (till.shiftsEnabled)
            till.ledgerFailure = QStringLiteral("账本不可用，无法记录付款方式。");
        return till;
    }
    // The opener keeps a reference to ledgerAccess, so the access must outlive the till.
    till.openShift = shiftOpener(*ledgerAccess);
    // A venue that never used goods or shifts has no ledger and gets none.
    if (!till.shiftsEnabled && !ledgerAccess->mayExist())
        return till;
    Result failure = Result::success();
    // The ledger comes out of opened() and may be newly created. A failure leaves it null and puts
    // its message in ledgerFailure.
    till.ledger = ledgerAccess->opened(failure);
    if (!till.ledger)
        till.ledgerFailure = failure.message();
    return till;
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

std::function<bool(QWidget *owner)> shiftOpener(LedgerAccess &ledger)
{
    return [&ledger](QWidget *owner) {
        Ledger *opened = openedLedger(ledger, QStringLiteral("开班"), owner);
        // Because of &&, ensureShiftOpen runs only when a ledger was had.
        return opened && ensureShiftOpen(*opened, owner);
    };
}

ShiftWindow::Parts shiftWindowParts()
{
    ShiftWindow::Parts parts;
    // The hour is read when the parts are built. A change saved later applies from the next 交班
    // window.
    parts.dayStartHour = loadPreferences().businessDayStartHour;
    parts.print = [](QWidget *owner, const QString &title, const QList<ShiftReportRow> &rows) {
        const DeskModule *desk = deskModuleFor(QStringLiteral("无法打印交班报告"), QStringLiteral("打印"), owner);
        if (!desk)
            return;
        QList<ReceiptRow> receiptRows;
        for (const ShiftReportRow &row : rows)
            receiptRows.append({unicodeToGbk(row.caption), unicodeToGbk(row.value)});
        const QByteArray heading = unicodeToGbk(title);
        // The receipt is composed later from the venue name, footer and print time the module
        // supplies. The PDF is named after the heading.
        desk->printSourcedReceiptWithPreview(
                owner, {[heading, receiptRows](const QByteArray &venueName, const QByteArray &footer,
                                               DateTime printedAt) {
                            return composeRowsReceipt(heading, receiptRows, venueName, footer, printedAt);
                        },
                        heading + ".pdf"});
    };
    return parts;
}

std::unique_ptr<MainWindowOpeners> mainWindowOpeners(Store &store, GoodsParts goods)
{
    // goods is moved into the openers, so the ledger pointer it holds must outlive them.
    return std::make_unique<ComposedMainWindowOpeners>(store, std::move(goods));
}
