#include "shift_report.h"

#include <QRegularExpression>
#include <QTimeZone>

ShiftReport shiftReportOf(const Shift &shift, const QList<Settlement> &settlements)
{
    QList<PaymentTakings> sums;
    for (PaymentMethod method : allPaymentMethods())
        sums.append(PaymentTakings{method, 0, 0, 0});
    // allPaymentMethods lists the methods in the order of their values.
    for (const Settlement &settlement : settlements) {
        PaymentTakings &sum = sums[static_cast<qsizetype>(settlement.payment)];
        sum.timeFees += settlement.timeFee;
        sum.goods += settlement.goods;
        ++sum.bills;
    }
    return shiftReportOfSums(shift, sums);
}

ShiftReport shiftReportOfSums(const Shift &shift, const QList<PaymentTakings> &sums)
{
    ShiftReport report;
    for (PaymentMethod method : allPaymentMethods())
        report.byPayment.insert(method, 0);
    report.openingCash = shift.openingCash;
    for (const PaymentTakings &sum : sums) {
        report.timeTakings += sum.timeFees;
        report.goodsTakings += sum.goods;
        report.byPayment[sum.payment] += sum.timeFees + sum.goods;
        report.bills += sum.bills;
    }
    report.expectedCash = report.openingCash + report.byPayment.value(PaymentMethod::Cash);
    return report;
}

Fen cashDifference(const ShiftReport &report, Fen countedCash)
{
    return countedCash - report.expectedCash;
}

QDate businessDayOf(const QDateTime &moment, int startHour)
{
    // The hours before the start belong to the day before. Going by the
    // clock's fields rather than adding hours keeps a day of a clock change
    // right.
    const QDate day = moment.date();
    return moment.time().hour() < startHour ? day.addDays(-1) : day;
}

namespace {

// The first moment whose clock reads day and time or later, where the clock
// skips them (Qt gives no valid date-time inside the gap). Found by halving: no
// zone is more than 26 hours off UTC, and the clock runs forward around a
// gap.
QDateTime firstMomentFrom(QDate day, QTime time)
{
    const qint64 asUtc = QDateTime(day, time, QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 span = qint64(26) * 3600 * 1000;
    qint64 before = asUtc - span;  // its clock reads earlier
    qint64 from = asUtc + span;    // its clock reads day and time or later
    while (from - before > 1) {
        const qint64 middle = before + (from - before) / 2;
        const QDateTime clock = QDateTime::fromMSecsSinceEpoch(middle).toLocalTime();
        const bool reached = clock.date() != day ? clock.date() > day : clock.time() >= time;
        (reached ? from : before) = middle;
    }
    return QDateTime::fromMSecsSinceEpoch(from);
}

}  // namespace

QDateTime businessDayStart(QDate day, int startHour)
{
    if (startHour == 0)
        return day.startOfDay();
    const QDateTime start(day, QTime(startHour, 0));
    return start.isValid() ? start : firstMomentFrom(day, QTime(startHour, 0));
}

QString yuanText(Fen amount)
{
    // The sign apart, so that the smallest amount has a magnitude too.
    const bool negative = amount < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool readYuan(const QString &text, Fen &amount)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QString decimals = match.captured(2).leftJustified(2, QLatin1Char('0'));
    const Fen read = match.captured(1).toLongLong() * 100 + decimals.toLongLong();
    if (read > kMaxPriceFen)
        return false;
    amount = read;
    return true;
}
