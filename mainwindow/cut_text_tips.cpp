/*
 * Decides cell by cell whether the text overflows, and only then takes over the tooltip.
 * initStyleOption fills an option the default way and then lets the optional dressing add its
 * colours, so isCut measures the option the cell is drawn with. helpEvent asks isCut and, for a
 * cut cell, shows the full text followed by the model's own tooltip.
 */
#include "mainwindow/cut_text_tips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

CutTextTips::CutTextTips(QObject *parent, Dressing dressing)
    : QStyledItemDelegate(parent), m_dressing(std::move(dressing))
{
}

void CutTextTips::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_dressing)
        m_dressing(option, index);
}

bool CutTextTips::isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // The option a view hands to helpEvent need not hold this cell's text or font, so a copy is
    // filled for this index before measuring.
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's room as the style draws it: the text rectangle less the
    // margin on both sides.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
    // For example, a text rectangle 100 px wide with a focus-frame margin metric of 2 gives a
    // margin of 3 and leaves 94 px, so a text 95 px wide counts as cut.
    return cell.fontMetrics.horizontalAdvance(cell.text) > room;
}

bool CutTextTips::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    // Other events, and cells shown whole, get the base behaviour, which shows only the model's
    // tooltip.
    if (!event || event->type() != QEvent::ToolTip || !index.isValid() || !isCut(option, index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::DisplayRole).toString();
    if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty())
        tip += QLatin1Char('\n') + own;
    // Passing the cell's rectangle lets the tip close once the pointer leaves that cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
    return true;
}
