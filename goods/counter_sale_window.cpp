/*
 * Runs the counter sale dialog. The constructor builds the widgets and loads the goods into the
 * GoodsPicker, whose picksChanged signal keeps the sum label showing the amount due. sell reads
 * the picks and the payment method, asks the Ledger to sell, and reloads the picker from the
 * ledger whatever the outcome. On success it keeps the Settlement in m_lastSale, enables the
 * receipt button and emits sold; printReceipt later passes that kept sale to the receipt callback.
 */
#include "goods/counter_sale_window.h"

#include "goods/goods_picker.h"
#include "goods/goods_texts.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CounterSaleWindow::CounterSaleWindow(Ledger &ledger, Receipt receipt, QWidget *owner)
    : QDialog(owner), m_ledger(ledger), m_receipt(std::move(receipt))
{
    setWindowTitle(QStringLiteral("零售"));
    buildLayout();
    reload();
}

void CounterSaleWindow::buildLayout()
{
    m_picker = new GoodsPicker(this);
    connect(m_picker, &GoodsPicker::picksChanged, this, &CounterSaleWindow::showPickedSum);
    m_payment = new QComboBox(this);
    m_payment->setObjectName(QStringLiteral("paymentBox"));
    // Each entry stores the method's int value as item data, which sell turns back into a
    // PaymentMethod; the text is only what the operator sees.
    for (const PaymentMethod method : allPaymentMethods())
        m_payment->addItem(paymentMethodText(method), int(method));
    m_sum = new QLabel(this);
    m_sum->setObjectName(QStringLiteral("sumLabel"));
    auto *sell = new QPushButton(QStringLiteral("结账"), this);
    sell->setObjectName(QStringLiteral("sellButton"));
    // Kept from becoming the dialog's default button, so pressing Enter does not sell.
    sell->setAutoDefault(false);
    connect(sell, &QPushButton::clicked, this, &CounterSaleWindow::sell);
    m_receiptButton = new QPushButton(QStringLiteral("打印小票"), this);
    m_receiptButton->setObjectName(QStringLiteral("receiptButton"));
    m_receiptButton->setAutoDefault(false);
    // Disabled until the first successful sale, since before that there is nothing to print.
    m_receiptButton->setEnabled(false);
    // An empty std::function converts to false, so with no receipt callback the button never
    // shows.
    m_receiptButton->setVisible(bool(m_receipt));
    connect(m_receiptButton, &QPushButton::clicked, this, &CounterSaleWindow::printReceipt);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("付款方式："), this));
    bar->addWidget(m_payment);
    bar->addWidget(m_sum, 1);
    bar->addWidget(sell);
    bar->addWidget(m_receiptButton);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picker, 1);
    layout->addLayout(bar);
    layout->addWidget(close);
    resize(520, 460);
}

void CounterSaleWindow::reload()
{
    QList<Good> goods;
    const Result read = m_ledger.listGoods(goods);
    m_picker->showGoods(goods);
    // The picker is refilled before the failure is told, so it does not keep showing goods from
    // before.
    if (!read)
        warningBox(read.message(), windowTitle(), this);
}

void CounterSaleWindow::showPickedSum()
{
    m_sum->setText(QStringLiteral("应收：") + yuanWithUnit(m_picker->pickedSum()));
}

void CounterSaleWindow::sell()
{
    const QList<GoodsPick> picks = m_picker->picks();
    if (picks.isEmpty()) {
        warningBox(QStringLiteral("请先填写要售出的商品数量。"), windowTitle(), this);
        return;
    }
    const auto payment = PaymentMethod(m_payment->currentData().toInt());
    Settlement sale;
    const Result sold = m_ledger.sellAtCounter(picks, payment, sale);
    // Stock as it now is, after a sale or a refusal alike.
    reload();
    if (!sold) {
        warningBox(sold.message(), windowTitle(), this);
        return;
    }
    // A refused sale leaves the previous sale here, so the receipt button still prints that one.
    m_lastSale = sale;
    // Set after reload, because reload's picksChanged rewrites this label with the amount due,
    // which is 0 once the boxes are rebuilt.
    m_sum->setText(QStringLiteral("已售出，收款 %1（%2）").arg(yuanWithUnit(sale.total()), paymentMethodText(payment)));
    m_receiptButton->setEnabled(true);
    emit this->sold(sale);
}

void CounterSaleWindow::printReceipt()
{
    // Does nothing before the first sale or when no callback was given.
    if (m_receipt && m_lastSale)
        m_receipt(this, *m_lastSale);
}
