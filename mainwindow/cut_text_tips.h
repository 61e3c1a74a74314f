#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws cells as the view's default does. A cell whose text is cut short
// shows the whole text as its tooltip, above the model's own tooltip
// (Qt::ToolTipRole) when it has one; a cell shown whole shows only the
// model's, as without this delegate.
class CutTextTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What the list's own delegate would add to a cell's option (its
    // colours): this delegate replaces it for its column.
    using Dressing = std::function<void(QStyleOptionViewItem *, const QModelIndex &)>;

    explicit CutTextTips(QObject *parent = nullptr, Dressing dressing = {});

    // True when the cell's text does not fit its width and is shown elided.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Dressing m_dressing;
};
