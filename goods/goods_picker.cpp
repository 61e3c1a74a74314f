/*
 * Shows the goods that are not retired in a table, with one quantity spin box per row, and reads
 * the operator's picks back from those boxes. showGoods rebuilds m_goods and the table together,
 * so table row i always matches m_goods[i]. picks and pickedSum rely on that match to turn a box
 * into its good's id and price. Every box change and every showGoods emits picksChanged, so
 * listeners can recompute the sum.
 */
#include "goods/goods_picker.h"

#include "goods/goods_texts.h"
#include "ledger/shift_report.h"

#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *readOnlyCell(const QString &text)
{
    auto *cell = new QTableWidgetItem(text);
    // Enabled and selectable but not editable, so only the quantity boxes take input.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

} // namespace

GoodsPicker::GoodsPicker(QWidget *parent) : QWidget(parent)
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("goodsPickerTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("库存"), QStringLiteral("数量")});
    m_table->verticalHeader()->hide();
    // Rows tall enough for a quantity box to show its number.
    m_table->verticalHeader()->setDefaultSectionSize(QSpinBox().sizeHint().height() + 4);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

void GoodsPicker::showGoods(const QList<Good> &goods)
{
    // Retired goods are dropped here, so they get no row and cannot be picked.
    m_goods.clear();
    for (const Good &good : goods) {
        if (!good.retired)
            m_goods.append(good);
    }
    // Emptied first, so that no quantity box of the goods shown before stays.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_goods.size()));
    for (int row = 0; row < m_goods.size(); ++row) {
        const Good &good = m_goods[row];
        m_table->setItem(row, NameColumn, readOnlyCell(good.name));
        m_table->setItem(row, PriceColumn, readOnlyCell(yuanText(good.price)));
        QTableWidgetItem *stock = readOnlyCell(stockText(good));
        if (isLowOnStock(good))
            stock->setForeground(Qt::red);
        m_table->setItem(row, StockColumn, stock);
        auto *quantity = new QSpinBox(m_table);
        // 0 means not picked; picks skips such rows.
        quantity->setRange(0, int(kMaxQuantity));
        quantity->setAccessibleName(good.name + QStringLiteral(" 数量"));
        connect(quantity, &QSpinBox::valueChanged, this, &GoodsPicker::picksChanged);
        m_table->setCellWidget(row, QuantityColumn, quantity);
    }
    // The new boxes start at 0 without firing valueChanged, so this one emission tells listeners
    // the sum is now 0.
    emit picksChanged();
}

QList<GoodsPick> GoodsPicker::picks() const
{
    QList<GoodsPick> picked;
    for (int row = 0; row < m_goods.size(); ++row) {
        const auto *box = qobject_cast<QSpinBox *>(m_table->cellWidget(row, QuantityColumn));
        // The cast and null check skip any row without a spin box.
        if (box && box->value() > 0)
            picked.append({m_goods[row].id, box->value()});
    }
    return picked;
}

Fen GoodsPicker::pickedSum() const
{
    Fen sum = 0;
    const QList<GoodsPick> picked = picks();
    for (const GoodsPick &pick : picked) {
        for (const Good &good : m_goods) {
            if (good.id == pick.goodId)
                sum += good.price * pick.quantity;
        }
    }
    return sum;
}

void GoodsPicker::setQuantity(int row, int quantity)
{
    // Rows without a box, including rows out of range, are ignored. setValue clamps to
    // 0..kMaxQuantity and fires picksChanged through valueChanged when the value changes.
    if (auto *box = qobject_cast<QSpinBox *>(m_table->cellWidget(row, QuantityColumn)))
        box->setValue(quantity);
}
