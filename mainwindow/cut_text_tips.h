#pragma once

#include <QStyledItemDelegate>

// Draws cells as the view's default does. A cell whose text is cut short
// shows the whole text as its tooltip, above the model's own tooltip
// (Qt::ToolTipRole) when it has one; a cell shown whole shows only the
// model's, as without this delegate.
class CutTextTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // True when the cell's text does not fit its width and is shown elided.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
