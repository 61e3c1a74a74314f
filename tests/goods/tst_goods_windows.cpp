/*
 * Drives the goods windows and the main window's goods commands as an operator would, over a
 * settings file with one running and one idle item and a ledger reached through LedgerAccess. Each
 * test gets fresh storage and ledger access from init(); helpers add and look up goods straight in
 * the ledger so each test can set up or check state around what the windows do. Modal windows are
 * worked by actInModal, which queues its steps before opening them, and refusals are caught as
 * message texts by MessageBoxCatcher. Several checks confirm that the ledger file does not exist
 * until goods are actually added.
 */
#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "goods/counter_sale_window.h"
#include "goods/goods_picker.h"
#include "goods/goods_window.h"
#include "goods/use_goods_window.h"
#include "ledger/ledger.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char *const kStart = "2025/07/04 15:04:05";

// Builds one settings section; the fee values are the same for every item, and only the name,
// status and start time vary. The section header and each value pass through gbk(), while the line
// ends are plain ASCII.
QByteArray section(const char *name, const char *status, const char *startTime)
{
    return gbk("[") + gbk(name) + gbk("]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=")
           + gbk(status) + gbk("\r\n开始时间=") + gbk(startTime) + "\r\n";
}

// The row of the table whose first column reads `name`, or -1.
int rowOf(const QTableWidget *table, const QString &name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        // Cells can be empty, so the item is checked for null before its text is read.
        if (table->item(row, 0) && table->item(row, 0)->text() == name)
            return row;
    }
    return -1;
}

// Runs `act` on the modal window of type Window that `open` shows, then
// closes it; false when no such window came up.
template <typename Window>
bool actInModal(const std::function<void()> &open, const std::function<void(Window &)> &act)
{
    bool found = false;
    // Queued before open() because open() blocks in a modal loop; the zero timer fires inside that
    // loop once the window is up. Any modal widget is closed, even one of another type, so open()
    // returns and the test goes on instead of waiting for input.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *window = qobject_cast<Window *>(modal)) {
            found = true;
            act(*window);
        }
        if (modal)
            modal->close();
    });
    open();
    // Read only after open() returns, by which time the queued step has run inside the modal loop.
    return found;
}

// With KORAVEL_SCREENSHOT_DIR set (see docs/screenshots.md).
void saveScreenshot(QWidget &window, const char *name)
{
    // Screenshots are optional: without the variable nothing is drawn or saved.
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The cell widgets of rows just shown are placed on the next pass.
    QCoreApplication::processEvents();
    // QVERIFY here only returns from this helper on failure; the calling test goes on.
    QVERIFY(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

} // namespace

// The goods windows as the operator drives them, over a ledger in a
// temporary data folder, and the main window's goods commands.
class TestGoodsWindows : public QObject {
    Q_OBJECT

private slots:
    // Sets up the temporary config location once for the whole run.
    void initTestCase();
    // Makes a fresh settings file with 台球桌1 running since kStart and 台球桌2 idle, plus ledger access
    // for it.
    void init();
    void cleanup();

    void goodsAreAddedChangedStockedInAndRetired();
    void aBadPriceIsRefusedWithAMessage();
    void goodsGoOnARunningUseAndComeOffAgain();
    void aCounterSaleSellsAndHandsItsReceipt();
    void withoutGoodsTheDesksControlsStayAndNoLedgerIsMade();

private:
    // The ledger path is derived from the settings path, so it changes with each test's storage.
    QString ledgerPath() const { return ledgerFilePath(m_storage->settingsPath()); }
    Ledger &ledger();
    std::int64_t addGood(const char *name, Fen price, std::optional<std::int64_t> stock);
    Good goodNamed(const char *name);
    std::unique_ptr<MainWindow> openMainWindow();
    void fillForm(GoodsWindow &window, const char *name, const char *price, bool keepsStock = false,
                  const char *stock = "", const char *lowStock = "");

    // Lives for the whole run because XDG_CONFIG_HOME points into it from initTestCase onward.
    QTemporaryDir m_config;
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<LedgerAccess> m_ledger;
};

void TestGoodsWindows::initTestCase()
{
    installFontSubstitutions();
    QVERIFY(m_config.isValid());
    // Set before any window is built, so configuration under the XDG location goes to the
    // temporary folder and not the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestGoodsWindows::init()
{
    m_storage = std::make_unique<TestStorage>();
    m_storage->writeSettings(section("台球桌1", "使用中", kStart) + section("台球桌2", "空闲中", "无"));
    m_ledger = std::make_unique<LedgerAccess>(ledgerPath());
}

void TestGoodsWindows::cleanup()
{
    // Ledger access is dropped before the storage whose settings path it was derived from.
    m_ledger.reset();
    m_storage.reset();
}

Ledger &TestGoodsWindows::ledger()
{
    Result failure = Result::success();
    Ledger *opened = m_ledger->opened(failure);
    // A ledger that cannot be opened leaves every later step meaningless, so the whole run stops
    // with the reason.
    if (!opened)
        qFatal("no ledger: %s", qPrintable(failure.message()));
    return *opened;
}

std::int64_t TestGoodsWindows::addGood(const char *name, Fen price, std::optional<std::int64_t> stock)
{
    std::int64_t id = 0;
    Good good;
    good.name = u(name);
    good.price = price;
    good.stock = stock;
    // Goes straight to the ledger, not through a window, so tests can set up goods without the
    // form's checks.
    const Result added = ledger().addGood(good, id);
    if (!added)
        qFatal("good not added: %s", qPrintable(added.message()));
    return id;
}

Good TestGoodsWindows::goodNamed(const char *name)
{
    QList<Good> goods;
    // Retired goods are listed too, so a retired good can still be found and checked; a failed
    // listing or an unknown name gives a default Good.
    if (!ledger().listGoods(goods, /*withRetired=*/true))
        return {};
    for (const Good &good : std::as_const(goods)) {
        if (good.name == u(name))
            return good;
    }
    return {};
}

std::unique_ptr<MainWindow> TestGoodsWindows::openMainWindow()
{
    // The ledger access is passed into the openers, so goods commands in the window use this
    // test's ledger.
    auto window = std::make_unique<MainWindow>(m_storage->store(),
                                               mainWindowOpeners(m_storage->store(), {m_ledger.get(), {}}));
    window->show();
    // Returns null when the window is never exposed; callers QVERIFY the result.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestGoodsWindows::fillForm(GoodsWindow &window, const char *name, const char *price, bool keepsStock,
                                const char *stock, const char *lowStock)
{
    // Fields are found by object name, so these names must match the ones GoodsWindow gives its
    // editors.
    window.findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(u(name));
    window.findChild<QLineEdit *>(QStringLiteral("priceEdit"))->setText(u(price));
    window.findChild<QCheckBox *>(QStringLiteral("keepsStockBox"))->setChecked(keepsStock);
    window.findChild<QLineEdit *>(QStringLiteral("stockEdit"))->setText(u(stock));
    window.findChild<QLineEdit *>(QStringLiteral("lowStockEdit"))->setText(u(lowStock));
}

void TestGoodsWindows::goodsAreAddedChangedStockedInAndRetired()
{
    GoodsWindow window(*m_ledger);
    QTableWidget *table = window.goodsTable();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY2(!QFile::exists(ledgerPath()), "looking at no goods makes no ledger");
    QSignalSpy changed(&window, &GoodsWindow::goodsChanged);
    // Accept answers yes to every question, which lets the retire step go through.
    MessageBoxCatcher boxes(MessageBoxCatcher::Answer::Accept);

    fillForm(window, "可乐", "3.5", true, "5", "5");
    window.addGood();
    fillForm(window, "薯片", "12", false);
    window.addGood();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(table->rowCount(), 2);
    int cola = rowOf(table, u("可乐"));
    QVERIFY(cola >= 0);
    QCOMPARE(table->item(cola, GoodsWindow::PriceColumn)->text(), u("3.50"));
    // At its warning level: marked, and red.
    QCOMPARE(table->item(cola, GoodsWindow::StockColumn)->text(), u("5（库存不足）"));
    QCOMPARE(table->item(cola, GoodsWindow::NameColumn)->foreground().color(), QColor(Qt::red));
    QCOMPARE(table->item(rowOf(table, u("薯片")), GoodsWindow::StockColumn)->text(), u("不计库存"));

    // A change takes name, price and warning level; the stock stays.
    table->selectRow(cola);
    // The stock field says 999, but a change keeps the stock: it stays 5 while the level becomes
    // 2.
    fillForm(window, "可乐", "4", true, "999", "2");
    window.changeGood();
    QCOMPARE(goodNamed("可乐").price, Fen(400));
    QCOMPARE(goodNamed("可乐").stock, std::optional<std::int64_t>(5));
    QCOMPARE(goodNamed("可乐").lowStock, std::optional<std::int64_t>(2));

    // Rows are looked up again after each command, so the checks do not assume the table keeps its
    // row order.
    cola = rowOf(table, u("可乐"));
    table->selectRow(cola);
    window.findChild<QLineEdit *>(QStringLiteral("stockInEdit"))->setText(QStringLiteral("10"));
    window.findChild<QLineEdit *>(QStringLiteral("noteEdit"))->setText(u("周一进货"));
    // A stock-in of 10 onto 5 gives 15, now above the level of 2, so the name is no longer red.
    window.stockIn();
    QCOMPARE(goodNamed("可乐").stock, std::optional<std::int64_t>(15));
    saveScreenshot(window, "goods-window.png");
    cola = rowOf(table, u("可乐"));
    QCOMPARE(table->item(cola, GoodsWindow::StockColumn)->text(), u("15"));
    QVERIFY(table->item(cola, GoodsWindow::NameColumn)->foreground().color() != QColor(Qt::red));

    // Stock-in of a good without stock is refused.
    table->selectRow(rowOf(table, u("薯片")));
    window.findChild<QLineEdit *>(QStringLiteral("stockInEdit"))->setText(QStringLiteral("3"));
    window.stockIn();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().last().contains(u("不计库存")));

    table->selectRow(rowOf(table, u("薯片")));
    window.retireGood();
    // One box from the refused stock-in and one retire question.
    QCOMPARE(boxes.texts().size(), 2);  // the question, answered yes
    QCOMPARE(rowOf(table, u("薯片")), -1);
    QVERIFY(goodNamed("薯片").retired);
    // Five changes: two adds, one change, one stock-in and one retire; the refused stock-in emits
    // nothing.
    QCOMPARE(changed.size(), 5);
}

void TestGoodsWindows::aBadPriceIsRefusedWithAMessage()
{
    GoodsWindow window(*m_ledger);
    MessageBoxCatcher boxes;
    // "3.555" has three decimals, finer than a fen, so the price is refused.
    fillForm(window, "可乐", "3.555");
    window.addGood();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].contains(u("单价")), qPrintable(boxes.texts()[0]));
    QVERIFY2(!QFile::exists(ledgerPath()), "a refused form makes no ledger");

    // Refused on a change too, the good staying as it was.
    addGood("可乐", 350, {});
    // Built after the good is added so its table holds that good at row 0.
    GoodsWindow again(*m_ledger);
    again.goodsTable()->selectRow(0);
    // "100000" is above the largest price 99999.99, so the change is refused and the price stays
    // 350.
    fillForm(again, "可乐", "100000");
    again.changeGood();
    QCOMPARE(boxes.texts().size(), 2);
    QVERIFY(boxes.texts()[1].contains(u("单价")));
    QCOMPARE(goodNamed("可乐").price, Fen(350));
}

void TestGoodsWindows::goodsGoOnARunningUseAndComeOffAgain()
{
    addGood("可乐", 350, 10);
    addGood("薯片", 500, {});
    std::unique_ptr<MainWindow> window = openMainWindow();
    QVERIFY(window);
    QAction *goods = window->goodsAction();
    QVERIFY(goods);
    QCOMPARE(window->listMenu()->actions().last(), goods);
    // Popping up the menu is what refreshes the action's enabled state; row 0 is the running item
    // and row 1 the idle one.
    const auto enabledAt = [&](int row) {
        window->itemListView()->selectRow(row);
        window->popUpListMenu(window->mapToGlobal(QPoint(100, 100)));
        window->listMenu()->close();
        return goods->isEnabled();
    };
    QVERIFY(!enabledAt(1));
    QVERIFY(enabledAt(0));

    MessageBoxCatcher boxes;
    const bool opened = actInModal<UseGoodsWindow>([&] { goods->trigger(); }, [&](UseGoodsWindow &use) {
        GoodsPicker *picker = use.picker();
        // Stock 10 less the 2 put on leaves the picker showing 8, and the lines sum 2 × 3.50 +
        // 5.00 = 12.00.
        picker->setQuantity(rowOf(picker->table(), u("可乐")), 2);
        picker->setQuantity(rowOf(picker->table(), u("薯片")), 1);
        use.addPicked();
        QCOMPARE(use.linesTable()->rowCount(), 2);
        QCOMPARE(use.sumLabel()->text(), u("商品合计：12.00 元"));
        QCOMPARE(picker->table()->item(rowOf(picker->table(), u("可乐")), GoodsPicker::StockColumn)->text(),
                 u("8"));
        // More than there is: refused whole, nothing put on.
        picker->setQuantity(rowOf(picker->table(), u("可乐")), 9);
        use.addPicked();
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(use.linesTable()->rowCount(), 2);
        use.linesTable()->selectRow(rowOf(use.linesTable(), u("薯片")));
        use.removeSelectedLine();
        QCOMPARE(use.linesTable()->rowCount(), 1);
        QCOMPARE(use.sumLabel()->text(), u("商品合计：7.00 元"));
        saveScreenshot(use, "use-goods-window.png");
        // Checked out elsewhere meanwhile: nothing more goes on the ended use.
        m_storage->writeSettings(section("台球桌1", "空闲中", "无") + section("台球桌2", "空闲中", "无"));
        picker->setQuantity(rowOf(picker->table(), u("薯片")), 1);
        use.addPicked();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(use.linesTable()->rowCount(), 1);
        // Restored with the same start time so the use, keyed by item name and start time, is
        // again the one read from the ledger below.
        m_storage->writeSettings(section("台球桌1", "使用中", kStart) + section("台球桌2", "空闲中", "无"));
    });
    QVERIFY(opened);

    QList<GoodsLine> lines;
    // Only the 可乐 line stays after 薯片 was removed, at quantity 2, leaving stock 8.
    QVERIFY(ledger().linesOfUse({u("台球桌1"), u(kStart)}, lines));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].quantity, 2);
    QCOMPARE(goodNamed("可乐").stock, std::optional<std::int64_t>(8));

    // The running row tells of its goods on hover; the idle one does not.
    const QString tip = u("可乐 × 2  7.00\n商品合计：7.00 元");
    const ItemListModel *model = window->itemListModel();
    QCOMPARE(model->data(model->index(0, ItemListModel::Status), Qt::ToolTipRole).toString(), tip);
    QVERIFY(model->data(model->index(1, ItemListModel::Status), Qt::ToolTipRole).isNull());
    // Also after a reload, and at the next start.
    window->reloadItemList();
    QCOMPARE(model->useTip(0), tip);
    // The old window is destroyed before a new one opens, so the tip must come back from the
    // ledger rather than from the old window's state.
    window.reset();
    window = openMainWindow();
    QVERIFY(window);
    QCOMPARE(window->itemListModel()->useTip(0), tip);
    // The columns stay the ones the list always had.
    QCOMPARE(window->itemListModel()->columnCount(), int(ItemListModel::ColumnCount));
}

void TestGoodsWindows::aCounterSaleSellsAndHandsItsReceipt()
{
    addGood("可乐", 350, 10);
    addGood("薯片", 500, {});
    QList<Settlement> receipts;
    // The callback only records what it is handed, so the receipt click can be checked by sale id.
    CounterSaleWindow window(ledger(), [&](QWidget *, const Settlement &sale) { receipts.append(sale); });
    QVERIFY(!window.receiptButton()->isHidden());
    QVERIFY(!window.receiptButton()->isEnabled());
    GoodsPicker *picker = window.picker();
    picker->setQuantity(rowOf(picker->table(), u("可乐")), 2);
    picker->setQuantity(rowOf(picker->table(), u("薯片")), 1);
    // 2 × 3.50 + 1 × 5.00 makes 12.00 due.
    QCOMPARE(window.sumLabel()->text(), u("应收：12.00 元"));
    window.paymentBox()->setCurrentIndex(window.paymentBox()->findText(u("微信")));
    window.sell();

    QVERIFY(window.lastSale());
    const Settlement &sale = *window.lastSale();
    // A counter sale belongs to no use and carries no time fee, so its total is the goods alone,
    // 1200 fen.
    QVERIFY(!sale.use);
    QCOMPARE(sale.timeFee, Fen(0));
    QCOMPARE(sale.total(), Fen(1200));
    QCOMPARE(sale.payment, PaymentMethod::WeChat);
    QCOMPARE(sale.lines.size(), 2);
    QCOMPARE(goodNamed("可乐").stock, std::optional<std::int64_t>(8));
    QVERIFY(window.sumLabel()->text().contains(u("12.00 元")));
    // After a sale the picks are cleared for the next one while the label still shows what was
    // sold.
    QVERIFY(picker->picks().isEmpty());

    saveScreenshot(window, "counter-sale-window.png");
    QTest::mouseClick(window.receiptButton(), Qt::LeftButton);
    QCOMPARE(receipts.size(), 1);
    QCOMPARE(receipts[0].id, sale.id);

    // Nothing picked: refused, nothing sold.
    MessageBoxCatcher boxes;
    // With nothing picked the sale is refused and lastSale keeps the earlier sale's id.
    window.sell();
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(window.lastSale()->id, sale.id);

    // Without a receipt to hand it to, no receipt button.
    CounterSaleWindow plain(ledger(), {});
    QVERIFY(plain.receiptButton()->isHidden());
}

void TestGoodsWindows::withoutGoodsTheDesksControlsStayAndNoLedgerIsMade()
{
    std::unique_ptr<MainWindow> window = openMainWindow();
    QVERIFY(window);
    // Positions are pinned in pixels so the goods buttons are seen not to move the desk's own
    // controls.
    QCOMPARE(window->frameGeometry(), QRect(50, 50, 866, 604));
    struct Expected {
        const char *text;
        QRect geometry;
        bool visible;
    };
    const Expected desk[] = {
        {"增加项目", {5, 5, 85, 30}, true},   {"刷新列表", {95, 5, 85, 30}, true},
        {"历史记录", {770, 5, 85, 30}, true}, {"删除项目", {185, 5, 85, 30}, false},
        {"修改项目", {275, 5, 85, 30}, false}, {"设置", {710, 5, 55, 30}, true},
    };
    for (const Expected &expected : desk) {
        QPushButton *button = buttonWithText(window.get(), u(expected.text));
        QVERIFY2(button, expected.text);
        QCOMPARE(button->geometry(), expected.geometry);
        QCOMPARE(button->isVisible(), expected.visible);
    }
    // The new buttons stand in free space: clear of every visible button
    // and of the list.
    for (const char *text : {"商品", "零售"}) {
        QPushButton *added = buttonWithText(window.get(), u(text));
        QVERIFY2(added && added->isVisible(), text);
        QCOMPARE(added->font().pixelSize(), 12);
        QVERIFY(!added->geometry().intersects(window->itemListView()->geometry()));
        for (QPushButton *other : window->findChildren<QPushButton *>()) {
            if (other != added && other->isVisible())
                QVERIFY2(!added->geometry().intersects(other->geometry()), qPrintable(other->text()));
        }
    }
    QStringList menuTexts;
    for (QAction *action : window->listMenu()->actions())
        menuTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(menuTexts, QStringList({u("开始计时"), u("结束记账"), u("-"), u("切换项目"), u("-"), u("修改项目"),
                                     u("删除项目"), u("-"), u("添加商品")}));
    QHeaderView *header = window->itemListView()->horizontalHeader();
    // Eight columns with fixed widths: goods add no column, only a tooltip.
    QCOMPARE(header->count(), 8);
    const int widths[] = {35, 100, 80, 180, 120, 100, 80, 80};
    for (int column = 0; column < 8; ++column)
        QCOMPARE(header->sectionSize(column), widths[column]);

    window->reloadItemList();
    // With no ledger there are no goods on the running use, so its status cell has no tooltip.
    QVERIFY(window->itemListModel()->data(window->itemListModel()->index(0, ItemListModel::Status),
                                          Qt::ToolTipRole)
                    .isNull());
    // A sale or goods on a use need goods first: told, and still no ledger.
    MessageBoxCatcher boxes;
    window->openCounterSale();
    window->itemListView()->selectRow(0);
    window->openGoodsOfUse();
    // Both commands are refused, one box each, and the first names the lack of usable goods;
    // neither makes a ledger file.
    QCOMPARE(boxes.texts().size(), 2);
    QVERIFY(boxes.texts()[0].contains(u("没有可用的商品")));
    QVERIFY(!QFile::exists(ledgerPath()));
    saveScreenshot(*window, "main-window-goods.png");
}

// Creates the application and runs each private slot as a test, with init() and cleanup() around
// each one.
QTEST_MAIN(TestGoodsWindows)
#include "tst_goods_windows.moc"
