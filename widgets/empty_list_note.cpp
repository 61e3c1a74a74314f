#include "widgets/empty_list_note.h"

#include <QAbstractItemView>
#include <QEvent>

EmptyListNote::EmptyListNote(const QString &text, QAbstractItemView *view)
    : QLabel(text, view->viewport()), m_view(view)
{
    setObjectName(QStringLiteral("emptyListNote"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setForegroundRole(QPalette::PlaceholderText);
    // The view under it keeps its clicks and its context menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    view->viewport()->installEventFilter(this);
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &EmptyListNote::follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyListNote::follow);
        connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyListNote::follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyListNote::follow);
    }
    follow();
}

bool EmptyListNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        follow();
    return QLabel::eventFilter(watched, event);
}

void EmptyListNote::follow()
{
    const QAbstractItemModel *model = m_view->model();
    setGeometry(m_view->viewport()->rect().adjusted(8, 8, -8, -8));
    setVisible(model && model->rowCount() == 0);
}
