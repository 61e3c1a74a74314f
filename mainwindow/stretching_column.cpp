/*
 * Widens one column by however much the view is wider than its reference width, and remembers that
 * extra so the width as given can still be read back. A resize of the view, caught by the event
 * filter, or a new set of given widths puts the extra on again.
 */
#include "mainwindow/stretching_column.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

StretchingColumn::StretchingColumn(QTableView *view, int column, int referenceWidth)
    : QObject(view), m_view(view), m_column(column), m_referenceWidth(referenceWidth)
{
    view->installEventFilter(this);
}

QList<int> StretchingColumn::givenWidths() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    QList<int> widths;
    for (int column = 0; column < header->count(); ++column)
        widths.append(header->sectionSize(column));
    // The extra added last is taken off, never below the header's minimum section size: a column
    // 450 wide that holds 300 extra reads back as 150.
    if (m_column < widths.size())
        widths[m_column] = std::max(header->minimumSectionSize(), widths[m_column] - m_extraApplied);
    return widths;
}

void StretchingColumn::setGivenWidths(const QList<int> &widths)
{
    QHeaderView *header = m_view->horizontalHeader();
    if (widths.size() != header->count())
        return;
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, widths[column]);
    // Zeroed before applyExtra(), which reads the given width through givenWidths(): the widths
    // just set hold no extra, and the old extra would otherwise be subtracted from them.
    m_extraApplied = 0;
    applyExtra();
}

bool StretchingColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        applyExtra();
    return QObject::eventFilter(watched, event);
}

int StretchingColumn::extraWidth() const
{
    // A view 1300 wide against a reference of 1000 gives 300 extra; at 1000 or narrower it gives
    // 0.
    return std::max(0, m_view->width() - m_referenceWidth);
}

void StretchingColumn::applyExtra()
{
    QHeaderView *header = m_view->horizontalHeader();
    if (m_column >= header->count())
        return;
    // The given width is read back from the column each time, so a width the
    // operator dragged to stays theirs.
    const int given = givenWidths()[m_column];
    const int extra = extraWidth();
    header->resizeSection(m_column, given + extra);
    m_extraApplied = extra;
}
