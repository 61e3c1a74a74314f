/*
 * Turns each refresh pass's per-row alert phases into name-cell tints and desktop notifications.
 * applyPass first compares a compact code of the rows with the last one and stops when nothing
 * moved. Otherwise it hands the running uses to the announcer, which returns the notices now due
 * and keeps each use's phase. retint then colours every row from those kept phases, and notify
 * shows each message through a tray icon made on first use. Uses are keyed by their name and
 * start-time cells, so a tint follows the use rather than the row's position.
 */
#include "mainwindow/item_alerts.h"

#include "colouring/cell_colorizer.h"
#include "foundation/codepage.h"
#include "mainwindow/item_list_model.h"

#include <QStringList>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kNoticeMs = 10000;

// Up to three notices are shown one by one; four or more become a single summary.
constexpr qsizetype kMostSeparateNotices = 3;
constexpr qsizetype kNamesInSummary = 3;

QString noticeMessage(const AlertNotice &notice, const AlertSettings &settings)
{
    const QString name = gbkToUnicode(notice.itemName);
    if (notice.phase == AlertPhase::Overtime)
        return QStringLiteral("【%1】初始时段已结束，开始计超时费。").arg(name);
    return QStringLiteral("【%1】初始时段将在 %2 分钟内结束。").arg(name).arg(settings.leadMinutes);
}

// "3 个项目……：【A】、【B】、【C】" or, for more, the first names and "等".
QString summaryLine(const QList<QByteArray> &names, const QString &what)
{
    QStringList shown;
    // For example, five overtime names list the first three and then 等, with the count 5 in front.
    for (qsizetype i = 0; i < std::min(names.size(), kNamesInSummary); ++i)
        shown.append(QStringLiteral("【%1】").arg(gbkToUnicode(names[i])));
    const QString more = names.size() > kNamesInSummary ? QStringLiteral("等") : QString();
    return QStringLiteral("%1 个项目%2：%3%4。").arg(names.size()).arg(what, shown.join(QStringLiteral("、")), more);
}

// One message for the warnings of a pass that found many at once (a list of
// overdue uses read at start-up), so that the desktop is not flooded.
QString summaryMessage(const QList<AlertNotice> &notices, const AlertSettings &settings)
{
    QList<QByteArray> overtime;
    QList<QByteArray> endingSoon;
    for (const AlertNotice &notice : notices)
        (notice.phase == AlertPhase::Overtime ? overtime : endingSoon).append(notice.itemName);
    QStringList lines;
    if (!overtime.isEmpty())
        lines.append(summaryLine(overtime, QStringLiteral("初始时段已结束，开始计超时费")));
    if (!endingSoon.isEmpty())
        lines.append(summaryLine(endingSoon,
                                 QStringLiteral("初始时段将在 %1 分钟内结束").arg(settings.leadMinutes)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ItemAlerts::ItemAlerts(CellColorizer &colorizer, const ItemListModel &model, QWidget *window)
    : QObject(window), m_colorizer(colorizer), m_model(model), m_window(window)
{
}

ItemAlerts::UseKey ItemAlerts::useOfRow(int row) const
{
    return {m_model.cellText(row, ItemListModel::Name), m_model.cellText(row, ItemListModel::StartTime)};
}

void ItemAlerts::applyPass(const RefreshPassResult &result)
{
    // Most seconds see every row of the same rows in the phase it was in: the
    // tints stand and nothing is due, so the pass changes nothing.
    QList<quint8> seen(result.rows.size());
    for (qsizetype row = 0; row < result.rows.size(); ++row)
        seen[row] = result.rows[row].running ? quint8(1 + int(result.rows[row].alertPhase)) : 0;
    // The generation must match as well, because reloaded rows can code the same while holding
    // other items.
    if (m_lastSeen && m_lastSeen->generation == m_model.generation() && m_lastSeen->rows == seen)
        return;
    m_lastSeen = SeenRows{m_model.generation(), std::move(seen)};

    QList<AlertObservation> running;
    for (int row = 0; row < result.rows.size(); ++row) {
        const RefreshRowTexts &texts = result.rows[row];
        if (!texts.running)
            continue;
        const UseKey use = useOfRow(row);
        running.append(AlertObservation{use.first, use.second, texts.alertPhase});
    }
    const QList<AlertNotice> notices = m_announcer.observe(running);
    // Tints are set from the announcer's phases whether or not any notice came with them.
    retint();
    if (notices.size() > kMostSeparateNotices) {
        notify(summaryMessage(notices, m_settings));
        return;
    }
    for (const AlertNotice &notice : notices)
        notify(noticeMessage(notice, m_settings));
}

void ItemAlerts::retint()
{
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const UseKey use = useOfRow(row);
        tintRow(row, m_announcer.phaseOf(use.first, use.second));
    }
}

void ItemAlerts::tintRow(int row, AlertPhase phase)
{
    const auto current = m_colorizer.cellColors(row, ItemListModel::Name);
    if (phase == AlertPhase::None) {
        if (current)
            m_colorizer.removeCellColors(row, ItemListModel::Name);
        return;
    }
    const CellColors wanted = phase == AlertPhase::Overtime ? kOvertimeTint : kEndingSoonTint;
    // Every setting repaints the list; a second of the same phase need not.
    if (current != wanted)
        m_colorizer.setCellColors(row, ItemListModel::Name, wanted.text, wanted.background);
}

void ItemAlerts::notify(const QString &message)
{
    const QString title = QStringLiteral("计时提醒");
    // Emitted before the tray check, so listeners hear every notice even where the desktop has no
    // tray.
    emit noticeGiven(title, message);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        emit noticeUntold(message);
        return;
    }
    // Once the window is gone, the QPointer is null and there is no style to draw the icon from,
    // so the notice goes no further than the signals.
    if (!m_window)
        return;
    if (!m_tray) {
        // Created once, on the first notice, and parented to this object, which deletes it.
        m_tray = new QSystemTrayIcon(m_window->style()->standardIcon(QStyle::SP_MessageBoxInformation), this);
        m_tray->setToolTip(m_window->windowTitle());
        m_tray->show();
    }
    m_tray->showMessage(title, message, QSystemTrayIcon::Information, kNoticeMs);
}
