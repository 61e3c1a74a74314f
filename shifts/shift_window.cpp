/*
 * The 交班 window. A state row shows the open shift, with 开班 and 刷新; a report column shows a table
 * with print, CSV export and the closing form; beside it, closed shifts are listed by business
 * day. refresh reads the open shift and then the closed list. showShift reads a shift's report,
 * fills the table and keeps m_shownShift and m_shownReport, which printing, export and the
 * difference all use. Picking a closed shift in the list shows its report. After opening or
 * closing a shift the window refreshes and emits shiftChanged.
 */
#include "shifts/shift_window.h"

#include "books/csv_export_dialog.h"
#include "shifts/open_shift_window.h"
#include "widgets/prompts.h"
#include "widgets/screen_fit.h"
#include "widgets/ui_fonts.h"
#include "widgets/window_keys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFontPixels = 14;
constexpr QSize kDefaultSize(780, 640);
constexpr int kCommentMaxLength = 200;
// Holds a shift's index into m_closedShifts on the shift items only; the day items carry no such
// data.
constexpr int kShiftIndexRole = Qt::UserRole + 1;

QPushButton *namedButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

// The time of a moment, with its date when that is not `day`.
QString timeOnDay(const QDateTime &moment, const QDate &day)
{
    // The same day gives "hh:mm"; any other day adds the date, as "MM/dd hh:mm", for example for a
    // shift closed after midnight.
    return moment.toString(moment.date() == day ? QStringLiteral("hh:mm") : QStringLiteral("MM/dd hh:mm"));
}

// "张三  09:00 – 17:30": a closed shift in the list of its business day.
QString closedShiftText(const Shift &shift, const QDate &businessDay)
{
    // The close time is compared with the opening date and the opening time with the business day.
    // A shift without closedAt gets an empty end.
    const QString closed = shift.closedAt ? timeOnDay(*shift.closedAt, shift.openedAt.date()) : QString();
    return QStringLiteral("%1  %2 – %3").arg(shift.operatorName, timeOnDay(shift.openedAt, businessDay), closed);
}

QString differenceText(Fen difference)
{
    if (difference == 0)
        return QStringLiteral("差额：0.00（相符）");
    // Only a surplus gets an explicit "+"; a shortfall's sign is left to yuanText, and it is
    // marked 少 instead of 多.
    const QString sign = difference > 0 ? QStringLiteral("+") : QString();
    return QStringLiteral("差额：%1%2 元（%3）")
            .arg(sign, yuanText(difference), difference > 0 ? QStringLiteral("多") : QStringLiteral("少"));
}

// The file name a report is proposed under: "交班-张三-20250704-0900.csv".
QString reportFileName(const Shift &shift)
{
    return QStringLiteral("交班-%1-%2.csv")
            .arg(shift.operatorName, shift.openedAt.toString(QStringLiteral("yyyyMMdd-hhmm")));
}

} // namespace

ShiftWindow::ShiftWindow(Ledger &ledger, Parts parts, QWidget *owner)
    : QDialog(owner), m_ledger(ledger), m_parts(std::move(parts))
{
    buildLayout();
    refresh();
}

void ShiftWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("交班"));
    setFont(uiFont(kFontPixels));

    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("shiftState"));
    m_openButton = namedButton(QStringLiteral("开班"), QStringLiteral("openButton"), this);
    m_refreshButton = namedButton(QStringLiteral("刷新"), QStringLiteral("refreshButton"), this);
    connect(m_openButton, &QPushButton::clicked, this, &ShiftWindow::openShift);
    connect(m_refreshButton, &QPushButton::clicked, this, &ShiftWindow::refresh);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(m_stateLabel, 1);
    stateRow->addWidget(m_openButton);
    stateRow->addWidget(m_refreshButton);

    m_reportTitle = new QLabel(this);
    m_reportTitle->setObjectName(QStringLiteral("reportTitle"));
    m_reportTable = new QTableWidget(0, 2, this);
    m_reportTable->setObjectName(QStringLiteral("reportTable"));
    m_reportTable->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("内容")});
    m_reportTable->verticalHeader()->hide();
    // Rows are sized to the font's height plus 4 pixels, tighter than the table's default.
    m_reportTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_reportTable->font()).height() + 4);
    m_reportTable->horizontalHeader()->setStretchLastSection(true);
    m_reportTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_reportTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_printButton = namedButton(QStringLiteral("打印"), QStringLiteral("printButton"), this);
    m_exportButton = namedButton(QStringLiteral("导出CSV"), QStringLiteral("exportButton"), this);
    connect(m_printButton, &QPushButton::clicked, this, &ShiftWindow::printShown);
    connect(m_exportButton, &QPushButton::clicked, this, &ShiftWindow::exportShown);
    auto *outputRow = new QHBoxLayout;
    outputRow->addStretch(1);
    outputRow->addWidget(m_printButton);
    outputRow->addWidget(m_exportButton);

    auto *reportColumn = new QVBoxLayout;
    reportColumn->addWidget(m_reportTitle);
    reportColumn->addWidget(m_reportTable, 1);
    reportColumn->addLayout(outputRow);
    reportColumn->addWidget(buildClosePart());

    m_historyList = new QTreeWidget(this);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_historyList->setHeaderLabel(QStringLiteral("已交班（按营业日）"));
    // Only the new current item is used; the previous one passed by the signal is ignored.
    connect(m_historyList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { showHistoryChoice(item); });

    auto *columns = new QHBoxLayout;
    columns->addLayout(reportColumn, 3);
    columns->addWidget(m_historyList, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(stateRow);
    layout->addLayout(columns, 1);
    closeWithEscapeAndCtrlW(this);
    resize(kDefaultSize);
    fitIntoScreenWhenShown(this, kDefaultSize);
}

QWidget *ShiftWindow::buildClosePart()
{
    m_closePart = new QWidget(this);
    m_countedEdit = new QLineEdit(m_closePart);
    m_countedEdit->setObjectName(QStringLiteral("countedCashEdit"));
    m_countedEdit->setPlaceholderText(QStringLiteral("抽屉里实点的现金"));
    m_differenceLabel = new QLabel(m_closePart);
    m_differenceLabel->setObjectName(QStringLiteral("differenceLabel"));
    m_commentEdit = new QLineEdit(m_closePart);
    m_commentEdit->setObjectName(QStringLiteral("commentEdit"));
    m_commentEdit->setMaxLength(kCommentMaxLength);
    m_commentEdit->setPlaceholderText(QStringLiteral("差额不为 0 时必填"));
    m_closeButton = namedButton(QStringLiteral("交班"), QStringLiteral("closeShiftButton"), m_closePart);
    connect(m_countedEdit, &QLineEdit::textChanged, this, &ShiftWindow::showDifference);
    // The comment also re-runs showDifference, because a non-empty comment is what enables closing
    // with a difference.
    connect(m_commentEdit, &QLineEdit::textChanged, this, &ShiftWindow::showDifference);
    connect(m_closeButton, &QPushButton::clicked, this, &ShiftWindow::closeShift);

    auto *form = new QFormLayout(m_closePart);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("实点现金（元）"), m_countedEdit);
    form->addRow(QString(), m_differenceLabel);
    form->addRow(QStringLiteral("备注"), m_commentEdit);
    form->addRow(QString(), m_closeButton);
    return m_closePart;
}

// Returns true after warning about a failure, so callers can write `if (tellFailure(...))
// return;`.
bool ShiftWindow::tellFailure(const Result &result)
{
    if (result)
        return false;
    warningBox(result.message(), windowTitle(), this);
    return true;
}

void ShiftWindow::refresh()
{
    std::optional<Shift> open;
    if (tellFailure(m_ledger.currentShift(open)))
        return;
    // When the read fails, the earlier m_openShift stays, along with everything it shows.
    m_openShift = open;
    showOpenShift();
    listClosedShifts();
}

void ShiftWindow::showOpenShift()
{
    const bool isOpen = m_openShift.has_value();
    m_stateLabel->setText(isOpen ? QStringLiteral("当班：%1（%2 开班）")
                                           .arg(m_openShift->operatorName, shiftMomentText(m_openShift->openedAt))
                                 : QStringLiteral("当前没有开班"));
    m_openButton->setVisible(!isOpen);
    m_closePart->setEnabled(isOpen);
    // An open shift always takes over the report. Without one, whatever report was shown stays,
    // such as a shift that was just closed.
    if (isOpen)
        showShift(*m_openShift);
    else if (!m_shownShift)
        m_reportTitle->setText(QStringLiteral("没有可显示的报告"));
    // Printing needs both a shown report and a print command handed in through m_parts.
    m_printButton->setEnabled(m_shownShift.has_value() && bool(m_parts.print));
    m_exportButton->setEnabled(m_shownShift.has_value());
    // Run last, because the label and the close button depend on m_openShift and the report just
    // shown.
    showDifference();
}

void ShiftWindow::showShift(const Shift &shift)
{
    ShiftReport report;
    // When the report cannot be read, the previous report, table and buttons stay.
    if (tellFailure(m_ledger.reportOfShift(shift, report)))
        return;
    m_shownShift = shift;
    m_shownReport = report;
    const QList<ShiftReportRow> rows = shiftReportRows(shift, m_shownReport);
    m_reportTitle->setText(shiftReportTitle(shift));
    m_reportTable->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        m_reportTable->setItem(row, 0, new QTableWidgetItem(rows.at(row).caption));
        m_reportTable->setItem(row, 1, new QTableWidgetItem(rows.at(row).value));
    }
    m_printButton->setEnabled(bool(m_parts.print));
    m_exportButton->setEnabled(true);
}

void ShiftWindow::listClosedShifts()
{
    if (tellFailure(m_ledger.closedShifts(m_closedShifts)))
        return;
    // Clearing and refilling would emit currentItemChanged and show reports on the way, so the
    // list's signals are blocked until the rebuild ends. m_closedShifts is replaced first, so each
    // stored index matches the new items.
    const QSignalBlocker quiet(m_historyList);
    m_historyList->clear();
    for (const ShiftsOfDay &day : shiftsByBusinessDay(m_closedShifts, m_parts.dayStartHour)) {
        auto *dayItem = new QTreeWidgetItem(m_historyList, {day.day.toString(QStringLiteral("yyyy/MM/dd"))});
        for (const qsizetype index : day.shifts) {
            auto *shiftItem = new QTreeWidgetItem(dayItem, {closedShiftText(m_closedShifts.at(index), day.day)});
            shiftItem->setData(0, kShiftIndexRole, qlonglong(index));
        }
    }
    m_historyList->expandAll();
}

void ShiftWindow::showHistoryChoice(QTreeWidgetItem *item)
{
    // A day item, or no item at all, gives an invalid QVariant and changes nothing.
    const QVariant index = item ? item->data(0, kShiftIndexRole) : QVariant();
    if (index.isValid())
        showShift(m_closedShifts.at(index.toLongLong()));
}

void ShiftWindow::showDifference()
{
    Fen counted = 0;
    const bool reads = readYuan(m_countedEdit->text().trimmed(), counted);
    // Without an open shift the label is empty. With one whose count does not read, it shows the
    // expected cash instead of a difference.
    if (!m_openShift || !reads) {
        m_differenceLabel->setText(m_openShift ? QStringLiteral("应有现金 %1 元").arg(yuanText(m_shownReport.expectedCash))
                                               : QString());
        m_closeButton->setEnabled(false);
        return;
    }
    const Fen difference = cashDifference(m_shownReport, counted);
    m_differenceLabel->setText(differenceText(difference));
    // Closing needs a zero difference or a non-empty comment.
    m_closeButton->setEnabled(difference == 0 || !m_commentEdit->text().trimmed().isEmpty());
}

void ShiftWindow::openShift()
{
    OpenShiftWindow window(m_ledger, this);
    if (window.exec() != QDialog::Accepted)
        return;
    // The window reads the ledger again to show the newly opened shift.
    refresh();
    emit shiftChanged();
}

void ShiftWindow::closeShift()
{
    Fen counted = 0;
    // Guards again, so a close is never attempted without an open shift and a count that reads.
    if (!m_openShift || !readYuan(m_countedEdit->text().trimmed(), counted))
        return;
    // The report is read again first: a checkout since the last look counts.
    showShift(*m_openShift);
    Shift closed;
    if (tellFailure(m_ledger.closeShift(*m_openShift, counted, m_commentEdit->text().trimmed(), closed))) {
        // Closed or changed at another desk, or the count no longer matches:
        // the window shows the ledger as it is now, the typed texts kept.
        refresh();
        return;
    }
    // Clearing the fields fires showDifference through textChanged, before refresh runs.
    m_countedEdit->clear();
    m_commentEdit->clear();
    refresh();
    // After refresh there is no open shift, so the closed shift's Z report is shown explicitly.
    showShift(closed);
    emit shiftChanged();
}

void ShiftWindow::printShown()
{
    // The rows come from the report kept in m_shownReport; it is not read again.
    if (m_shownShift && m_parts.print)
        m_parts.print(this, shiftReportTitle(*m_shownShift), shiftReportRows(*m_shownShift, m_shownReport));
}

void ShiftWindow::exportShown()
{
    if (!m_shownShift)
        return;
    // The proposed name is "交班-" plus the operator's name and the opening moment as yyyyMMdd-hhmm.
    exportCsvThroughDialog(this, reportFileName(*m_shownShift),
                           shiftReportTable(shiftReportRows(*m_shownShift, m_shownReport)));
}
