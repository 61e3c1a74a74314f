/*
 * Runs the goods dialog over a LedgerAccess, which yields an existing ledger or opens one on
 * demand. reload lists the goods into m_goods and showGoods writes them into the table, so table
 * row i is m_goods[i] and selectedGood can map the current row back to a Good. Selecting a row
 * copies that good into the form. Each command reads the form or the stock-in fields, calls the
 * ledger and hands the Result to finish, which reloads, reselects the good concerned, then tells
 * the failure or emits goodsChanged. Only addGood may create the ledger; the other commands need
 * an existing one and otherwise fail with ledgerMissing.
 */
#include "goods/goods_window.h"

#include "goods/goods_texts.h"
#include "ledger/shift_report.h"
#include "widgets/integer_box.h"
#include "widgets/prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *cell(const QString &text, bool low)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The whole row turns red when the good is low on stock, not just its stock cell.
    if (low)
        item->setForeground(Qt::red);
    return item;
}

QPushButton *commandButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Not auto-default, so pressing Enter in a form field does not trigger a command.
    button->setAutoDefault(false);
    return button;
}

// A good shown is a good of a ledger that was there; gone since, it is
// told rather than made anew.
Result ledgerMissing()
{
    // Used by the commands that act on a shown good when existing() returns null.
    return Result::failure(QStringLiteral("商品账本无法打开。"));
}

} // namespace

GoodsWindow::GoodsWindow(LedgerAccess &ledger, QWidget *owner) : QDialog(owner), m_ledger(ledger)
{
    setWindowTitle(QStringLiteral("商品"));
    buildLayout();
    reload();
}

void GoodsWindow::buildLayout()
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("goodsTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("单价（元）"),
                                        QStringLiteral("库存"), QStringLiteral("预警数量")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Each selection change fills the form from the selected good.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &GoodsWindow::showSelectedInForm);

    const auto edit = [this](const QString &name) {
        auto *line = new QLineEdit(this);
        line->setObjectName(name);
        return line;
    };
    m_nameEdit = edit(QStringLiteral("nameEdit"));
    m_priceEdit = edit(QStringLiteral("priceEdit"));
    m_priceEdit->setPlaceholderText(QStringLiteral("如 12.50"));
    m_keepsStockBox = new QCheckBox(QStringLiteral("计库存"), this);
    m_keepsStockBox->setObjectName(QStringLiteral("keepsStockBox"));
    m_stockEdit = edit(QStringLiteral("stockEdit"));
    m_stockEdit->setPlaceholderText(QStringLiteral("期初库存，仅添加时"));
    makeIntegerBox(m_stockEdit);
    m_lowStockEdit = edit(QStringLiteral("lowStockEdit"));
    m_lowStockEdit->setPlaceholderText(QStringLiteral("留空则不预警"));
    makeIntegerBox(m_lowStockEdit);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), m_nameEdit);
    form->addRow(QStringLiteral("单价（元）："), m_priceEdit);
    auto *stockRow = new QHBoxLayout;
    stockRow->addWidget(m_keepsStockBox);
    stockRow->addWidget(m_stockEdit, 1);
    form->addRow(QStringLiteral("库存："), stockRow);
    form->addRow(QStringLiteral("预警数量："), m_lowStockEdit);

    auto *commands = new QHBoxLayout;
    // commands is captured by reference; the lambda runs only inside this function while that
    // layout is alive.
    const auto addCommand = [&](const QString &text, const QString &name, void (GoodsWindow::*slot)()) {
        QPushButton *button = commandButton(text, name, this);
        connect(button, &QPushButton::clicked, this, slot);
        commands->addWidget(button);
    };
    addCommand(QStringLiteral("添加"), QStringLiteral("addButton"), &GoodsWindow::addGood);
    addCommand(QStringLiteral("修改"), QStringLiteral("changeButton"), &GoodsWindow::changeGood);
    addCommand(QStringLiteral("停售"), QStringLiteral("retireButton"), &GoodsWindow::retireGood);

    m_stockInEdit = edit(QStringLiteral("stockInEdit"));
    makeIntegerBox(m_stockInEdit);
    m_noteEdit = edit(QStringLiteral("noteEdit"));
    auto *stockIn = new QHBoxLayout;
    stockIn->addWidget(new QLabel(QStringLiteral("入库数量："), this));
    stockIn->addWidget(m_stockInEdit);
    stockIn->addWidget(new QLabel(QStringLiteral("备注："), this));
    stockIn->addWidget(m_noteEdit, 1);
    QPushButton *stockInButton = commandButton(QStringLiteral("入库"), QStringLiteral("stockInButton"), this);
    connect(stockInButton, &QPushButton::clicked, this, &GoodsWindow::stockIn);
    stockIn->addWidget(stockInButton);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(form);
    layout->addLayout(commands);
    layout->addLayout(stockIn);
    layout->addWidget(close);
    resize(560, 520);
}

void GoodsWindow::reload()
{
    m_goods.clear();
    // No ledger yet: no goods yet, and none is made for looking.
    if (Ledger *ledger = m_ledger.existing()) {
        if (const Result listed = ledger->listGoods(m_goods); !listed)
            refuse(listed.message());
    }
    showGoods();
}

void GoodsWindow::showGoods()
{
    // Shrinking the row count drops the extra rows; the remaining cells are replaced one by one.
    m_table->setRowCount(int(m_goods.size()));
    for (int row = 0; row < m_goods.size(); ++row) {
        const Good &good = m_goods[row];
        const bool low = isLowOnStock(good);
        m_table->setItem(row, NameColumn, cell(good.name, low));
        m_table->setItem(row, PriceColumn, cell(yuanText(good.price), low));
        m_table->setItem(row, StockColumn, cell(stockText(good), low));
        m_table->setItem(row, LowStockColumn,
                         cell(good.lowStock ? QString::number(*good.lowStock) : QString(), low));
    }
}

const Good *GoodsWindow::selectedGood() const
{
    const int row = m_table->currentRow();
    // currentRow can stay set after the selection is cleared, so an empty selection also counts as
    // nothing selected; the bounds check guards rows past m_goods.
    if (row < 0 || row >= m_goods.size() || m_table->selectedItems().isEmpty())
        return nullptr;
    // Points into m_goods, so it is valid only until the next reload.
    return &m_goods[row];
}

void GoodsWindow::showSelectedInForm()
{
    const Good *good = selectedGood();
    // With nothing selected, the form keeps what it holds.
    if (!good)
        return;
    m_nameEdit->setText(good->name);
    m_priceEdit->setText(yuanText(good->price));
    m_keepsStockBox->setChecked(good->stock.has_value());
    m_stockEdit->setText(good->stock ? QString::number(*good->stock) : QString());
    m_lowStockEdit->setText(good->lowStock ? QString::number(*good->lowStock) : QString());
}

GoodFormTexts GoodsWindow::formTexts() const
{
    // Brace order follows the fields of GoodFormTexts: name, price, keepsStock, stock, lowStock.
    return {m_nameEdit->text(), m_priceEdit->text(), m_keepsStockBox->isChecked(), m_stockEdit->text(),
            m_lowStockEdit->text()};
}

void GoodsWindow::addGood()
{
    Good good;
    // The form is checked before the ledger is opened, so an invalid form never creates it.
    if (const Result read = readGoodForm(formTexts(), good); !read)
        return refuse(read.message());
    Result made = Result::success();
    // opened may create the ledger; if it cannot, made carries the reason.
    Ledger *ledger = m_ledger.opened(made);
    if (!ledger)
        return refuse(made.message());
    std::int64_t id = 0;
    const Result added = ledger->addGood(good, id);
    // The id that addGood returns lets finish select the new row.
    finish(added, id);
}

void GoodsWindow::changeGood()
{
    const Good *seen = selectedGood();
    if (!seen)
        return refuse(QStringLiteral("请先在列表中选择要修改的商品。"));
    // Starting from the shown good keeps its id and retired flag, which readGoodForm leaves alone.
    Good changed = *seen;
    if (const Result read = readGoodForm(formTexts(), changed); !read)
        return refuse(read.message());
    // Stock moves only by stock-in and sales; whether it is kept, too, stays.
    changed.stock = seen->stock;
    // If the good keeps no stock, a warning level typed with the box checked is still dropped.
    if (!seen->stock)
        changed.lowStock.reset();
    Ledger *ledger = m_ledger.existing();
    const Good before = *seen;
    // The ledger gets the good as shown together with the changed one.
    finish(ledger ? ledger->changeGood(before, changed) : ledgerMissing(),
           before.id);
}

void GoodsWindow::retireGood()
{
    const Good *seen = selectedGood();
    if (!seen)
        return refuse(QStringLiteral("请先在列表中选择要停售的商品。"));
    const Good before = *seen;
    if (!confirmBox(QStringLiteral("是否停售商品“%1”？停售后不能再添加到账单，已售记录保留。").arg(before.name),
                    windowTitle(), this))
        return;
    Ledger *ledger = m_ledger.existing();
    // selectId 0 selects no row, since a retired good is not reselected.
    finish(ledger ? ledger->retireGood(before) : ledgerMissing(), 0);
}

void GoodsWindow::stockIn()
{
    const Good *seen = selectedGood();
    if (!seen)
        return refuse(QStringLiteral("请先在列表中选择要入库的商品。"));
    // Refused before the quantity is read, so the operator learns the real reason first.
    if (!seen->stock)
        return refuse(QStringLiteral("商品“%1”不计库存，无需入库。").arg(seen->name));
    std::int64_t quantity = 0;
    if (const Result read = readQuantity(m_stockInEdit->text(), quantity); !read)
        return refuse(read.message());
    const std::int64_t id = seen->id;
    Ledger *ledger = m_ledger.existing();
    const Result added = ledger ? ledger->stockIn(id, quantity, m_noteEdit->text().trimmed())
                                : ledgerMissing();
    // The quantity and note are cleared only on success, so a refused entry can be corrected.
    if (added) {
        m_stockInEdit->clear();
        m_noteEdit->clear();
    }
    finish(added, id);
}

void GoodsWindow::finish(const Result &done, std::int64_t selectId)
{
    // Also after a refusal: what changed meanwhile is then shown.
    reload();
    for (int row = 0; row < m_goods.size(); ++row) {
        // 0 never matches, because finish skips it before comparing ids.
        if (selectId != 0 && m_goods[row].id == selectId)
            m_table->selectRow(row);
    }
    // Told after reload, so the table behind the message box is current.
    if (!done)
        return refuse(done.message());
    emit goodsChanged();
}

void GoodsWindow::refuse(const QString &message)
{
    warningBox(message, windowTitle(), this);
}
