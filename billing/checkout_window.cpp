#include "billing/checkout_window.h"

#include "billing/bill.h"
#include "billing/checkout_total.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "ledger/shift_report.h"
#include "ledger/till.h"
#include "store/item_commands.h"
#include "store/store.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"
#include "widgets/value_fitting.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

namespace {

QFont windowFont(int pixelSize, bool bold = false)
{
    QFont font = uiFont(pixelSize);
    font.setBold(bold);
    return font;
}

struct ValueStyle {
    int pixelSize;
    bool bold;
    QColor text;
    QColor background;
};

const ValueStyle kPlainValue{19, false, Qt::black, Qt::white};

struct BillRow {
    const char *caption;
    HistoryRecord::Field field;
    QPoint valuePosition;
    int height;
    ValueStyle style;
};

// Rows from top to bottom; the fee rows stand out so the amount is read first.
const BillRow kBillRows[] = {
    {"项目名称", HistoryRecord::ItemName, {119, 10}, 35, {19, true, Qt::black, Qt::white}},
    {"开始时间", HistoryRecord::StartTime, {119, 55}, 35, kPlainValue},
    {"结束时间", HistoryRecord::EndTime, {119, 89}, 35, kPlainValue},
    {"使用时长", HistoryRecord::UsedDuration, {119, 123}, 35, kPlainValue},
    {"初始时段", HistoryRecord::InitialPeriod, {119, 157}, 35, kPlainValue},
    {"超时时长", HistoryRecord::OvertimeDuration, {119, 191}, 35, kPlainValue},
    {"最小计费单位", HistoryRecord::MinimumUnit, {120, 236}, 35, kPlainValue},
    {"超时单价", HistoryRecord::OvertimePrice, {120, 270}, 35, kPlainValue},
    {"初始费用", HistoryRecord::InitialFee, {119, 315}, 35, {21, true, QColor(0, 128, 0), Qt::white}},
    {"超时费用", HistoryRecord::OvertimeFee, {119, 349}, 35, {21, true, QColor(175, 71, 73), Qt::white}},
    {"总费用", HistoryRecord::TotalFee, {119, 383}, 75, {43, true, QColor(255, 255, 0), QColor(255, 0, 0)}},
};

QLabel *addCentredLabel(QWidget *parent, const QString &text, QRect geometry, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    return label;
}

void paintLabel(QLabel *label, const QColor &text, const QColor &background)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

// Shows a value whole: a name too long for its box is shortened with "…"
// and shown whole as a tooltip; a figure is never shortened, its font gets
// smaller until it fits.
void showValue(QLabel *label, const BillRow &row, const QString &value)
{
    constexpr int kSmallestFigurePixels = 9;
    if (row.field == HistoryRecord::ItemName)
        setElidedText(label, value);
    else
        setShrunkText(label, value, kSmallestFigurePixels);
    // The whole value, read out with what it is.
    label->setAccessibleName(QString::fromUtf8(row.caption) + QStringLiteral("：") + value);
}

// Below the bill, for a use with goods or with shifts on: the rows of the
// till, in the bill's columns, kept low so that the window with twenty goods
// and the payment method still fits a screen 768 pixels high.
constexpr int kCaptionLeft = 10;
constexpr int kCaptionWidth = 110;
constexpr int kValueLeft = 119;
constexpr int kValueWidth = 241;
constexpr int kTillTop = 467;      // where the buttons are without the till's rows
constexpr int kRowGap = 4;
constexpr int kButtonHeight = 35;
constexpr int kBottomMargin = 38;  // below the buttons without the till's rows
constexpr int kTillBottomMargin = 10;
constexpr int kGoodsRowHeight = 22;
constexpr int kGoodsVisibleRows = 3;  // more scroll
constexpr int kGoodsSumHeight = 22;
constexpr int kTotalDueHeight = 34;
constexpr int kPaymentHeight = 26;
const ValueStyle kGoodsSumValue{17, false, Qt::black, Qt::white};
const ValueStyle kTotalDueValue{26, true, QColor(255, 255, 0), QColor(255, 0, 0)};

QLabel *addTillRow(QWidget *window, int top, int height, const QString &caption, const QString &value,
                   const QString &objectName, const ValueStyle &style)
{
    addCentredLabel(window, caption, {kCaptionLeft, top, kCaptionWidth, height}, windowFont(14));
    QLabel *label = addCentredLabel(window, QString(), {kValueLeft, top, kValueWidth, height},
                                    windowFont(style.pixelSize, style.bold));
    label->setObjectName(objectName);
    paintLabel(label, style.text, style.background);
    constexpr int kSmallestFigurePixels = 9;
    setShrunkText(label, value, kSmallestFigurePixels);
    label->setAccessibleName(caption + QStringLiteral("：") + value);
    return label;
}

QTableWidgetItem *goodsCell(const QString &text, Qt::Alignment alignment)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

CheckoutWindow::CheckoutWindow(Store &store, QWidget *owner, const BillButtons &billButtons,
                               const CheckoutTill &till)
    : QDialog(owner), m_store(store), m_till(till), m_itemName(selectedItemName())
{
    // A failed read leaves no start time to bill from: the window then offers
    // only to end the use, which the store refuses for an item not as seen.
    QByteArray content;
    (void)m_store.readItems(content);
    const IniSnapshot settings = IniSnapshot::fromContent(content);
    m_seen = seenItemIn(settings, m_itemName);
    const StoredBillTexts stored = readStoredBillTexts(settings, m_itemName);
    m_billable = hasReadableStartTime(stored);
    if (m_billable) {
        // One reading of the clock serves the shown end time and the billed
        // duration, so the two can never disagree.
        const ZonedDateTime now = currentZonedDateTime();
        m_bill = computeBill(m_itemName, stored, now);
        m_endsBeforeStart = endsBeforeStart(stored, now);
    } else {
        // Figures counted from the year 100 would only mislead.
        m_bill.fields[HistoryRecord::ItemName] = m_itemName;
        m_bill.fields[HistoryRecord::StartTime] = stored.startTime;
    }
    readGoods();
    buildLayout(billButtons);
}

void CheckoutWindow::readGoods()
{
    // A use without a bill has no total to add goods to; ending it is
    // refused while goods are on it (returnToIdleThroughTill).
    if (!m_till.ledger || !m_billable)
        return;
    const Result read = m_till.ledger->linesOfUse(useKeyOf(m_seen), m_goods);
    if (!read) {
        m_goods.clear();
        m_goodsFailure = read.message();
    }
}

void CheckoutWindow::buildLayout(const BillButtons &billButtons)
{
    setWindowTitle(QStringLiteral("结账统计"));

    for (const BillRow &row : kBillRows) {
        const int y = row.valuePosition.y();
        addCentredLabel(this, QString::fromUtf8(row.caption), {10, y, 110, row.height}, windowFont(14));
        QLabel *value = addCentredLabel(this, QString(), {row.valuePosition, QSize(241, row.height)},
                                        windowFont(row.style.pixelSize, row.style.bold));
        value->setObjectName(QStringLiteral("value%1").arg(int(row.field)));
        paintLabel(value, row.style.text, row.style.background);
        showValue(value, row, gbkToUnicode(m_bill.fields[row.field]));
    }

    // The buttons follow the till's rows, so that the total due is read
    // before the checkout is confirmed; without them they are where they
    // always were.
    const int buttonsTop = addTillRows(kTillTop);
    const bool tillRowsShown = buttonsTop != kTillTop;
    setFixedSize(376, buttonsTop + kButtonHeight + (tillRowsShown ? kTillBottomMargin : kBottomMargin));

    auto *confirmButton = new QPushButton(QStringLiteral("确定结账"), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setGeometry(260, buttonsTop, 100, kButtonHeight);
    confirmButton->setFont(windowFont(14));
    confirmButton->setAutoDefault(false);
    connect(confirmButton, &QPushButton::clicked, this, &CheckoutWindow::confirm);

    // Beside the confirmation, in the row's free space; a receipt shows the
    // bill and never takes part in the checkout.
    billButtons(this, {40, buttonsTop, 100, kButtonHeight}, {150, buttonsTop, 100, kButtonHeight}, m_bill,
                m_goods, m_billable);
}

int CheckoutWindow::addTillRows(int top)
{
    if (!m_goods.isEmpty()) {
        top = addGoodsTable(top);
        const std::optional<CheckoutTotal> total = checkoutTotalOf(m_bill, m_goods);
        addTillRow(this, top, kGoodsSumHeight, QStringLiteral("商品合计"), yuanText(sumOfLines(m_goods)),
                   QStringLiteral("goodsSumValue"), kGoodsSumValue);
        top += kGoodsSumHeight + kRowGap;
        // A bill's total fee the window wrote itself always reads; should it
        // not, no sum is better than a wrong one.
        addTillRow(this, top, kTotalDueHeight, QStringLiteral("合计应收"), total ? yuanText(total->due) : QString(),
                   QStringLiteral("totalDueValue"), kTotalDueValue);
        top += kTotalDueHeight + kRowGap;
    }
    if (m_till.shiftsEnabled && m_billable)
        top = addPaymentChoice(top);
    return top;
}

int CheckoutWindow::addGoodsTable(int top)
{
    auto *table = new QTableWidget(int(m_goods.size()), 4, this);
    table->setObjectName(QStringLiteral("goodsTable"));
    table->setFont(windowFont(14));
    table->setHorizontalHeaderLabels({QStringLiteral("商品"), QStringLiteral("数量"), QStringLiteral("单价"),
                                      QStringLiteral("金额")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(kGoodsRowHeight);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (int row = 0; row < m_goods.size(); ++row) {
        const GoodsLine &line = m_goods[row];
        table->setItem(row, 0, goodsCell(line.goodName, Qt::AlignLeft));
        table->setItem(row, 1, goodsCell(QString::number(line.quantity), Qt::AlignRight));
        table->setItem(row, 2, goodsCell(yuanText(line.unitPrice), Qt::AlignRight));
        table->setItem(row, 3, goodsCell(yuanText(line.amount()), Qt::AlignRight));
        table->item(row, 0)->setToolTip(line.goodName);
    }
    const int shownRows = std::min<int>(int(m_goods.size()), kGoodsVisibleRows);
    const int height = table->horizontalHeader()->sizeHint().height() + shownRows * kGoodsRowHeight
            + 2 * table->frameWidth();
    table->setGeometry(kCaptionLeft, top, kCaptionWidth + kValueWidth - 1, height);
    return top + height + kRowGap;
}

int CheckoutWindow::addPaymentChoice(int top)
{
    addCentredLabel(this, QStringLiteral("付款方式"), {kCaptionLeft, top, kCaptionWidth, kPaymentHeight},
                    windowFont(14));
    m_paymentChoice = new QComboBox(this);
    m_paymentChoice->setObjectName(QStringLiteral("paymentChoice"));
    m_paymentChoice->setFont(windowFont(15));
    m_paymentChoice->setGeometry(kValueLeft, top, kValueWidth, kPaymentHeight);
    for (const PaymentMethod method : allPaymentMethods())
        m_paymentChoice->addItem(paymentMethodText(method), QVariant::fromValue(int(method)));
    m_paymentChoice->setCurrentIndex(m_paymentChoice->findData(int(PaymentMethod::Cash)));
    return top + kPaymentHeight + kRowGap;
}

PaymentMethod CheckoutWindow::chosenPayment() const
{
    return m_paymentChoice ? PaymentMethod(m_paymentChoice->currentData().toInt()) : PaymentMethod::Cash;
}

bool CheckoutWindow::ledgerMissing()
{
    // A ledger that is there but cannot be read may hold goods of this use:
    // ending the use now would leave them unpaid.
    if (m_till.ledger || m_till.ledgerFailure.isEmpty())
        return false;
    warningBox(m_till.ledgerFailure, windowTitle(), this);
    return true;
}

bool CheckoutWindow::shiftIsOpen()
{
    if (ledgerMissing())
        return false;
    if (!m_till.shiftsEnabled)
        return true;
    std::optional<Shift> shift;
    const Result read = m_till.ledger->currentShift(shift);
    if (!read) {
        warningBox(read.message(), windowTitle(), this);
        return false;
    }
    return shift || (m_till.openShift && m_till.openShift(this));
}

void CheckoutWindow::tellOfChangedGoods(const std::optional<Settlement> &settled)
{
    // Another desk may have put goods on the use or taken some off while the
    // window was open: the ledger settles what is on the use then, and the
    // operator must not take the sum shown here.
    if (!settled || settled->lines == m_goods)
        return;
    informationBox(QStringLiteral("结账期间商品有变动，已按当前商品结账：商品合计 %1，合计应收 %2。")
                           .arg(yuanText(settled->goods), yuanText(settled->total())),
                   windowTitle(), this);
}

void CheckoutWindow::confirm()
{
    if (!m_billable) {
        endUseWithoutBill();
        return;
    }
    if (!m_goodsFailure.isEmpty()) {
        // The goods on the use would go unpaid.
        warningBox(m_goodsFailure, windowTitle(), this);
        return;
    }
    if (m_endsBeforeStart
        && !confirmBox(QStringLiteral("结束时间早于开始时间，请检查电脑时间。仍要结账吗？"),
                       windowTitle(), this))
        return;
    if (!shiftIsOpen())
        return;
    std::optional<Settlement> settled;
    const CheckoutOutcome outcome = checkOutThroughTill(m_store, m_till.ledger, m_seen, m_bill, chosenPayment(),
                                                        settled);
    switch (outcome.step) {
    case CheckoutStep::Done:
        emit checkedOut();
        tellOfChangedGoods(settled);
        accept();
        return;
    case CheckoutStep::AlreadyRecorded:
        emit checkedOut();
        informationBox(outcome.message, windowTitle(), this);
        accept();
        return;
    case CheckoutStep::RecordNotStored:
        warningBox(outcome.message, windowTitle(), this);
        return;
    case CheckoutStep::ChangedElsewhere:
        // The bill is for a use that is no longer there.
        emit itemStoreChanged();
        warningBox(outcome.message, windowTitle(), this);
        reject();
        return;
    case CheckoutStep::RecordStoredItemBusy:
        emit itemStoreChanged();
        warningBox(outcome.message, windowTitle(), this);
        accept();
        return;
    }
}

void CheckoutWindow::endUseWithoutBill()
{
    // Without a readable start there is nothing to bill; only the operator
    // can decide that the use is over.
    if (!confirmBox(QStringLiteral("开始时间无法识别，结束使用但不计费？"), windowTitle(), this))
        return;
    if (ledgerMissing())
        return;
    const Result ended = returnToIdleThroughTill(m_store, m_till.ledger, m_seen);
    if (!ended) {
        emit itemStoreChanged();
        warningBox(ended.message(), windowTitle(), this);
        return;
    }
    emit checkedOut();
    accept();
}
