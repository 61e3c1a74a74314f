#pragma once

#include "ledger/ledger.h"

#include <QDialog>

class GoodsPicker;
class QLabel;
class QTableWidget;

// "添加商品" for one running use: the goods on sale to pick quantities from
// (添加 puts them on the use, taking them from stock), and below the lines
// the use has with their sum; 撤销所选 takes the selected line off again
// (back into stock). Refusals (a good retired meanwhile, stock short) are
// told in a message box and change nothing.
class UseGoodsWindow : public QDialog {
    Q_OBJECT
public:
    enum LineColumn { NameColumn, PriceColumn, QuantityColumn, AmountColumn, LineColumnCount };

    UseGoodsWindow(Ledger &ledger, const UseKey &use, QWidget *owner = nullptr);

    GoodsPicker *picker() const { return m_picker; }
    QTableWidget *linesTable() const { return m_lines; }
    // "商品合计：11.00 元".
    QLabel *sumLabel() const { return m_sum; }

    // The commands of the buttons.
    void addPicked();
    void removeSelectedLine();

signals:
    // Lines were put on the use or taken off.
    void goodsChanged();

private:
    void buildLayout();
    void reload();
    void showLines();
    void finish(const Result &done);

    Ledger &m_ledger;
    UseKey m_use;
    QList<GoodsLine> m_shownLines;
    GoodsPicker *m_picker = nullptr;
    QTableWidget *m_lines = nullptr;
    QLabel *m_sum = nullptr;
};
