/*
 * Keeps a label over a view's viewport, sized to it minus an 8-pixel margin and visible only while
 * the model has no rows. follow() redoes both whenever the viewport resizes or the model resets,
 * relays out, gains rows or loses rows. The model is the one the view had at construction.
 */
#include "widgets/empty_list_note.h"

#include <QAbstractItemView>
#include <QEvent>

EmptyListNote::EmptyListNote(const QString &text, QAbstractItemView *view)
    : QLabel(text, view->viewport()), m_viewport(view->viewport()), m_model(view->model())
{
    setObjectName(QStringLiteral("emptyListNote"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setForegroundRole(QPalette::PlaceholderText);
    // The view under it keeps its clicks and its context menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Viewport resizes arrive through eventFilter, which refits the note.
    m_viewport->installEventFilter(this);
    if (m_model) {
        // These four signals cover every way the row count can change between empty and non-empty.
        connect(m_model, &QAbstractItemModel::modelReset, this, &EmptyListNote::follow);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &EmptyListNote::follow);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &EmptyListNote::follow);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &EmptyListNote::follow);
    }
    follow();
}

bool EmptyListNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        follow();
    return QLabel::eventFilter(watched, event);
}

void EmptyListNote::follow()
{
    // The note is inset 8 pixels on every side from the viewport's edges.
    setGeometry(m_viewport->rect().adjusted(8, 8, -8, -8));
    // With no model, or once it is destroyed (the QPointer then reads null), the note stays
    // hidden.
    setVisible(m_model && m_model->rowCount() == 0);
}
