/*
 * Turns a shift and its report into what the operator reads, prints and exports: captioned rows, a
 * title, and a CSV table with a header row. It also groups closed shifts by business day. The rows
 * are built in a fixed order, and the optional rows depend only on what the shift holds: a close
 * time, a comment, a counted cash amount.
 */
#include "shifts/shift_report_rows.h"

#include <algorithm>

QString shiftMomentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy/MM/dd hh:mm"));
}

QString shiftReportTitle(const Shift &shift)
{
    // Whether closedAt is set is all that decides between X and Z.
    return shift.closedAt ? QStringLiteral("交班报告（Z）") : QStringLiteral("交班报告（X）");
}

QList<ShiftReportRow> shiftReportRows(const Shift &shift, const ShiftReport &report)
{
    QList<ShiftReportRow> rows{
        {QStringLiteral("操作员"), shift.operatorName},
        {QStringLiteral("开班时间"), shiftMomentText(shift.openedAt)},
    };
    if (shift.closedAt)
        rows.append({QStringLiteral("交班时间"), shiftMomentText(*shift.closedAt)});
    if (!shift.comment.isEmpty())
        rows.append({QStringLiteral("备注"), shift.comment});
    rows.append({QStringLiteral("结账笔数"), QString::number(report.bills)});
    rows.append({QStringLiteral("台费"), yuanText(report.timeTakings)});
    rows.append({QStringLiteral("商品"), yuanText(report.goodsTakings)});
    rows.append({QStringLiteral("合计"), yuanText(report.total())});
    for (const PaymentMethod method : allPaymentMethods())
        rows.append({paymentMethodText(method), yuanText(report.byPayment.value(method, 0))});
    rows.append({QStringLiteral("开班备用金"), yuanText(report.openingCash)});
    rows.append({QStringLiteral("应有现金"), yuanText(report.expectedCash)});
    // The counted-cash and difference rows appear only once the shift holds a count, which makes
    // the difference the last row.
    if (shift.countedCash) {
        rows.append({QStringLiteral("实点现金"), yuanText(*shift.countedCash)});
        rows.append({QStringLiteral("差额"), yuanText(cashDifference(report, *shift.countedCash))});
    }
    return rows;
}

QList<QStringList> shiftReportTable(const QList<ShiftReportRow> &rows)
{
    QList<QStringList> table{{QStringLiteral("项目"), QStringLiteral("内容")}};
    for (const ShiftReportRow &row : rows)
        table.append({row.caption, row.value});
    return table;
}

// Each shift goes to the first group with the same business day, so groups keep the order in which
// their days first appear, even when days are not contiguous. For shifts opened on days A, B, A,
// the result is A:{0, 2}, B:{1}.
QList<ShiftsOfDay> shiftsByBusinessDay(const QList<Shift> &shifts, int dayStartHour)
{
    QList<ShiftsOfDay> days;
    for (qsizetype index = 0; index < shifts.size(); ++index) {
        const QDate day = businessDayOf(shifts.at(index).openedAt, dayStartHour);
        const auto found = std::find_if(days.begin(), days.end(),
                                        [&day](const ShiftsOfDay &shown) { return shown.day == day; });
        if (found == days.end())
            days.append({day, {index}});
        else
            found->shifts.append(index);
    }
    return days;
}
