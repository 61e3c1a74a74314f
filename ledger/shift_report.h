#pragma once

#include "ledger/ledger.h"

#include <QDate>
#include <QDateTime>
#include <QMap>

// The shift report (X while the shift is open, Z when it closes) and the
// business day, as plain arithmetic over what the ledger holds.

struct ShiftReport {
    Fen timeTakings = 0;
    Fen goodsTakings = 0;
    QMap<PaymentMethod, Fen> byPayment;  // every method, 0 when none
    Fen openingCash = 0;
    Fen expectedCash = 0;  // opening cash + cash takings
    std::int64_t bills = 0;
    Fen total() const { return timeTakings + goodsTakings; }
};
ShiftReport shiftReportOf(const Shift &shift, const QList<Settlement> &settlements);

// A shift's bills summed per payment method (the ledger's reportOfShift has
// the database sum them).
struct PaymentTakings {
    PaymentMethod payment = PaymentMethod::Cash;
    Fen timeFees = 0;
    Fen goods = 0;
    std::int64_t bills = 0;
};
// The report from those sums: what its figures mean, for shiftReportOf too.
ShiftReport shiftReportOfSums(const Shift &shift, const QList<PaymentTakings> &sums);

// counted - expected; a close needs a comment when this is not 0.
Fen cashDifference(const ShiftReport &report, Fen countedCash);

// The business day a moment belongs to when the day starts at
// startHour:00 (0..23; 0 is the calendar day): 02:00 on the 5th with a start
// of 7 belongs to the 4th.
QDate businessDayOf(const QDateTime &moment, int startHour);
// The first moment of that business day: startHour:00 local time (where a
// clock change skips it, the moment after the gap; at 0 the day's first
// moment). A moment belongs to `day` exactly when it lies in
// [businessDayStart(day), businessDayStart(day + 1)).
QDateTime businessDayStart(QDate day, int startHour);

// "12.50" for 1250 fen; "-3.00" for -300.
QString yuanText(Fen amount);
// Reads "12", "12.5", "12.50" (no sign, at most two decimals, within
// 0..kMaxPriceFen) as fen; false for anything else.
bool readYuan(const QString &text, Fen &amount);
