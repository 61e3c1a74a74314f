#pragma once

#include <QAbstractItemModel>
#include <QLabel>
#include <QPointer>

class QAbstractItemView;

// A note over an item view's empty area, shown while its model has no rows
// and hidden as soon as it has one: tells an operator facing an empty list
// how to fill it. Follows the view's model as set at construction and its
// size; passes mouse clicks through to the view.
class EmptyListNote : public QLabel {
public:
    EmptyListNote(const QString &text, QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    // Not the view itself: the viewport's events go on while the view is
    // being destroyed, when the view can no longer be asked anything.
    QWidget *m_viewport;
    QPointer<QAbstractItemModel> m_model;
};
