/*
 * Turns the shown texts of a history record into numbers a spreadsheet can add. recordFigures
 * reads the used duration, overtime duration and the overtime and total fees from a record's
 * texts, converting them back to GBK where the shared parsers need bytes, and derives the initial
 * fee from the two fees. withRecordFigures appends those figures, or their titles for the first
 * row, to every exported row. Durations go out as minutesText minutes and fees as whole numbers; a
 * text that does not read leaves its cell empty.
 */
#include "books/record_figures.h"

#include "books/record_amounts.h"
#include "foundation/codepage.h"
#include "history/history_file.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The fee parser reads GBK bytes as the bill stores them, so the shown Unicode text is converted
// back first.
std::optional<std::int64_t> moneyOf(const QString &text)
{
    return parseMoneyText(unicodeToGbk(text));
}

// '1 时 22 分' as the bill writes an overtime, or '未超时'; in seconds.
std::optional<std::int64_t> overtimeSecondsOf(const QString &text)
{
    if (text == QStringLiteral("未超时"))
        return 0;
    static const QRegularExpression form(QStringLiteral("^(-?[0-9]{1,13}) 时 (-?[0-9]{1,2}) 分$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Example: '1 时 22 分' gives (1 × 60 + 22) × 60 = 4920 seconds; the pattern also admits a minus
    // sign on either part.
    const std::int64_t hours = match.captured(1).toLongLong();
    const std::int64_t minutes = match.captured(2).toLongLong();
    return (hours * 60 + minutes) * 60;
}

QString numberOrEmpty(const std::optional<std::int64_t> &value)
{
    return value ? QString::number(*value) : QString();
}

QString minutesOrEmpty(const std::optional<std::int64_t> &seconds)
{
    return seconds ? minutesText(*seconds) : QString();
}

} // namespace

QStringList recordFigureTitles()
{
    return {QStringLiteral("使用时长(分钟)"), QStringLiteral("超时时长(分钟)"),
            QStringLiteral("初始费用(元)"), QStringLiteral("超时费用(元)"), QStringLiteral("总费用(元)")};
}

QString minutesText(std::int64_t seconds)
{
    // Hundredths of a minute, in integers so that no figure drifts.
    const std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
    // Adding 30 before dividing by 60 rounds the magnitude to the nearest hundredth with halves
    // going up, so away from zero once the sign is put back: 19351 s gives (1935100 + 30) / 60 =
    // 32252, shown as 322.52.
    const std::int64_t hundredths = (magnitude * 100 + 30) / 60;
    QString text = QString::number(hundredths / 100);
    const std::int64_t fraction = hundredths % 100;
    if (fraction != 0) {
        text += QLatin1Char('.');
        text += QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        // A nonzero two-digit fraction ends in at most one zero, so one chop is enough: 150
        // hundredths gives '1.50', then '1.5'.
        if (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    if (hundredths != 0 && seconds < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QStringList recordFigures(const QStringList &shownTexts)
{
    // A row of any other length gets as many empty figures as there are titles, so the columns
    // still line up.
    if (shownTexts.size() != HistoryRecord::FieldCount)
        return QStringList(recordFigureTitles().size());
    const std::optional<std::int64_t> used =
            parseDurationText(unicodeToGbk(shownTexts.at(HistoryRecord::UsedDuration)));
    const std::optional<std::int64_t> overtimeFee = moneyOf(shownTexts.at(HistoryRecord::OvertimeFee));
    const std::optional<std::int64_t> totalFee = moneyOf(shownTexts.at(HistoryRecord::TotalFee));
    std::optional<std::int64_t> initialFee;
    if (overtimeFee && totalFee)
        initialFee = *totalFee - *overtimeFee;
    return {minutesOrEmpty(used), minutesOrEmpty(overtimeSecondsOf(shownTexts.at(HistoryRecord::OvertimeDuration))),
            numberOrEmpty(initialFee), numberOrEmpty(overtimeFee), numberOrEmpty(totalFee)};
}

QList<QStringList> withRecordFigures(const QList<QStringList> &rows)
{
    QList<QStringList> extended;
    extended.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        extended.append(rows.at(i) + (i == 0 ? recordFigureTitles() : recordFigures(rows.at(i))));
    return extended;
}
