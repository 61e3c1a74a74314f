#pragma once

#include "ledger/ledger.h"

#include <QWidget>

class QTableWidget;

// The goods on sale, one row each (名称, 单价, 库存, 数量), with a quantity
// box per row (0 to kMaxQuantity) where the operator says how many of each:
// what the add-goods and the counter sale windows pick from. Low stock shows
// in red.
class GoodsPicker : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, PriceColumn, StockColumn, QuantityColumn, ColumnCount };

    explicit GoodsPicker(QWidget *parent = nullptr);

    // Shows the goods that are not retired, every quantity 0.
    void showGoods(const QList<Good> &goods);
    // The rows with a quantity above 0, in row order.
    QList<GoodsPick> picks() const;
    // Sum of price × quantity of the picks, in 64 bits.
    Fen pickedSum() const;
    // For a test or the keyboard: the quantity of the good in `row`.
    void setQuantity(int row, int quantity);
    QTableWidget *table() const { return m_table; }

signals:
    void picksChanged();

private:
    QTableWidget *m_table = nullptr;
    QList<Good> m_goods;  // as shown, row by row
};
