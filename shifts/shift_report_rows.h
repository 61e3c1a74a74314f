#pragma once

#include "ledger/shift_report.h"

#include <QList>
#include <QString>
#include <QStringList>

// A shift's report as the operator reads it, prints it and exports it: one
// caption and one value per row, amounts in yuan ("12.50"). The running
// report (X) of an open shift and the closing report (Z) of a closed one
// differ only in the rows of the close.

struct ShiftReportRow {
    QString caption;
    QString value;
    bool operator==(const ShiftReportRow &) const = default;
};

// 操作员, 开班时间, (交班时间, 备注,) 结账笔数, 台费, 商品, 合计, one row
// per payment method, 开班备用金, 应有现金, (实点现金, 差额): the rows in
// brackets for a closed shift (备注 when there is one). The last row is the
// one a printed report shows large: what the drawer should hold while the
// shift is open, the difference once it is closed.
QList<ShiftReportRow> shiftReportRows(const Shift &shift, const ShiftReport &report);

// The report's title: "交班报告（X）" while open, "交班报告（Z）" once closed.
QString shiftReportTitle(const Shift &shift);

// The rows as a table for a CSV file: a title row ("项目", "内容"), then one
// row per report row.
QList<QStringList> shiftReportTable(const QList<ShiftReportRow> &rows);

// "2025/07/04 14:03" for a moment of a shift.
QString shiftMomentText(const QDateTime &moment);

// Closed shifts grouped by the business day they opened on (days that start
// at dayStartHour:00; 0: calendar days), in the order given: each day with
// the indexes of its shifts in `shifts`.
struct ShiftsOfDay {
    QDate day;
    QList<qsizetype> shifts;
    bool operator==(const ShiftsOfDay &) const = default;
};
QList<ShiftsOfDay> shiftsByBusinessDay(const QList<Shift> &shifts, int dayStartHour);
