#include "billing/checkout_window.h"

#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "store/item_commands.h"
#include "store/store.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"
#include "widgets/value_fitting.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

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

} // namespace

CheckoutWindow::CheckoutWindow(Store &store, QWidget *owner, const BillButtons &billButtons)
    : QDialog(owner), m_store(store), m_itemName(selectedItemName())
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
    buildLayout(billButtons);
}

void CheckoutWindow::buildLayout(const BillButtons &billButtons)
{
    setWindowTitle(QStringLiteral("结账统计"));
    setFixedSize(376, 540);

    for (const BillRow &row : kBillRows) {
        const int y = row.valuePosition.y();
        addCentredLabel(this, QString::fromUtf8(row.caption), {10, y, 110, row.height}, windowFont(14));
        QLabel *value = addCentredLabel(this, QString(), {row.valuePosition, QSize(241, row.height)},
                                        windowFont(row.style.pixelSize, row.style.bold));
        value->setObjectName(QStringLiteral("value%1").arg(int(row.field)));
        paintLabel(value, row.style.text, row.style.background);
        showValue(value, row, gbkToUnicode(m_bill.fields[row.field]));
    }

    auto *confirmButton = new QPushButton(QStringLiteral("确定结账"), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setGeometry(260, 467, 100, 35);
    confirmButton->setFont(windowFont(14));
    confirmButton->setAutoDefault(false);
    connect(confirmButton, &QPushButton::clicked, this, &CheckoutWindow::confirm);

    // Beside the confirmation, in the row's free space; a receipt shows the
    // bill and never takes part in the checkout.
    billButtons(this, {40, 467, 100, 35}, {150, 467, 100, 35}, m_bill, m_billable);
}

void CheckoutWindow::confirm()
{
    if (!m_billable) {
        endUseWithoutBill();
        return;
    }
    if (m_endsBeforeStart
        && !confirmBox(QStringLiteral("结束时间早于开始时间，请检查电脑时间。仍要结账吗？"),
                       windowTitle(), this))
        return;
    const CheckoutOutcome outcome = m_store.checkOut(m_seen, m_bill);
    switch (outcome.step) {
    case CheckoutStep::Done:
        emit checkedOut();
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
    const Result ended = m_store.returnItemToIdle(m_seen);
    if (!ended) {
        emit itemStoreChanged();
        warningBox(ended.message(), windowTitle(), this);
        return;
    }
    emit checkedOut();
    accept();
}
