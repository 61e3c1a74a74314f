#pragma once

#include "ledger/ledger.h"

#include <QDialog>

#include <functional>
#include <optional>

class GoodsPicker;
class QComboBox;
class QLabel;
class QPushButton;

// "零售": goods sold with no item. The operator picks quantities and the
// payment method (现金, 微信, 支付宝, 其他); 结账 sells them at once
// (Ledger::sellAtCounter), tells the amount and clears the quantities.
// 打印小票 hands the last sale to the receipt it is given; without one the
// button is hidden.
class CounterSaleWindow : public QDialog {
    Q_OBJECT
public:
    using Receipt = std::function<void(QWidget *, const Settlement &)>;

    CounterSaleWindow(Ledger &ledger, Receipt receipt, QWidget *owner = nullptr);

    GoodsPicker *picker() const { return m_picker; }
    QComboBox *paymentBox() const { return m_payment; }
    // "应收：11.00 元" while picking; what was sold after a sale.
    QLabel *sumLabel() const { return m_sum; }
    QPushButton *receiptButton() const { return m_receiptButton; }
    const std::optional<Settlement> &lastSale() const { return m_lastSale; }

    // The commands of the buttons.
    void sell();
    void printReceipt();

signals:
    void sold(const Settlement &sale);

private:
    void buildLayout();
    void reload();
    void showPickedSum();

    Ledger &m_ledger;
    Receipt m_receipt;
    std::optional<Settlement> m_lastSale;
    GoodsPicker *m_picker = nullptr;
    QComboBox *m_payment = nullptr;
    QLabel *m_sum = nullptr;
    QPushButton *m_receiptButton = nullptr;
};
