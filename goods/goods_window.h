#pragma once

#include "ledger/ledger.h"

#include <QDialog>

struct GoodFormTexts;
class QCheckBox;
class QLineEdit;
class QTableWidget;

// The "商品" window: the goods on sale (名称, 单价, 库存, 预警数量), low
// stock in red and marked "库存不足"; a form to add a good or change the
// selected one (name, price in yuan with up to two decimals, whether stock is
// kept with its opening count, the warning level), 停售 to retire it, and
// 入库 with a quantity and a note. The ledger is made by the first good
// added, so that merely looking makes no file. Refusals, the ledger's
// included, are told in a message box and change nothing.
class GoodsWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { NameColumn, PriceColumn, StockColumn, LowStockColumn, ColumnCount };

    explicit GoodsWindow(LedgerAccess &ledger, QWidget *owner = nullptr);

    QTableWidget *goodsTable() const { return m_table; }

    // The commands of the buttons.
    void addGood();
    void changeGood();
    void retireGood();
    void stockIn();

signals:
    // A good was added, changed, retired or stocked in.
    void goodsChanged();

private:
    void buildLayout();
    void reload();
    void showGoods();
    void showSelectedInForm();
    // The selected good as shown, or null.
    const Good *selectedGood() const;
    GoodFormTexts formTexts() const;
    // Tells the failure, or reloads and announces the change.
    void finish(const Result &done, std::int64_t selectId);
    void refuse(const QString &message);

    LedgerAccess &m_ledger;
    QList<Good> m_goods;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_priceEdit = nullptr;
    QCheckBox *m_keepsStockBox = nullptr;
    QLineEdit *m_stockEdit = nullptr;
    QLineEdit *m_lowStockEdit = nullptr;
    QLineEdit *m_stockInEdit = nullptr;
    QLineEdit *m_noteEdit = nullptr;
};
