#include "widgets/anchor_layout.h"

#include <QWidget>

AnchorLayout::AnchorLayout(QSize referenceSize, QWidget *parent)
    : QLayout(parent), m_referenceSize(referenceSize)
{
    setContentsMargins(0, 0, 0, 0);
}

AnchorLayout::~AnchorLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void AnchorLayout::addAnchored(QWidget *widget, const QRect &geometry, Qt::Edges anchors)
{
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), geometry, anchors});
    widget->setGeometry(geometry);
    invalidate();
}

void AnchorLayout::setReferenceSize(QSize size)
{
    m_referenceSize = size;
    invalidate();
}

QRect AnchorLayout::placedGeometry(const QRect &geometry, Qt::Edges anchors, QSize growth)
{
    // A side that follows no edge keeps the widget's size and place on that
    // axis; following the far edge alone moves it, following both grows it.
    const auto place = [](int start, int length, bool nearEdge, bool farEdge, int grown) {
        if (farEdge && nearEdge)
            return std::pair(start, length + grown);
        if (farEdge)
            return std::pair(start + grown, length);
        return std::pair(start, length);
    };
    const auto [x, width] = place(geometry.x(), geometry.width(), anchors.testFlag(Qt::LeftEdge),
                                  anchors.testFlag(Qt::RightEdge), growth.width());
    const auto [y, height] = place(geometry.y(), geometry.height(), anchors.testFlag(Qt::TopEdge),
                                   anchors.testFlag(Qt::BottomEdge), growth.height());
    return {x, y, width, height};
}

void AnchorLayout::addItem(QLayoutItem *item)
{
    // Items added without a geometry stay where they are.
    m_entries.append({item, item->geometry(), Qt::LeftEdge | Qt::TopEdge});
}

QLayoutItem *AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem *AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.takeAt(index).item;
}

int AnchorLayout::count() const
{
    return int(m_entries.size());
}

QSize AnchorLayout::sizeHint() const
{
    return m_referenceSize;
}

void AnchorLayout::setSmallestSize(QSize size)
{
    m_smallestSize = size;
    invalidate();
}

QSize AnchorLayout::minimumSize() const
{
    return m_smallestSize.isValid() ? m_smallestSize : m_referenceSize;
}

void AnchorLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QSize growth = rect.size() - m_referenceSize;
    for (const Entry &entry : std::as_const(m_entries)) {
        const QRect placed = placedGeometry(entry.geometry, entry.anchors, growth).translated(rect.topLeft());
        // Straight to the widget: a layout item would bound the size by the
        // widget's size policy (a push button's fixed height, for one), and
        // the form's sizes are exact.
        if (QWidget *widget = entry.item->widget())
            widget->setGeometry(placed);
        else
            entry.item->setGeometry(placed);
    }
}
