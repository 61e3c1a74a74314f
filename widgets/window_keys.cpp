/*
 * Gives a window one action, owned by it and deleted with it, whose two shortcuts close the
 * window.
 */
#include "widgets/window_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

void closeWithEscapeAndCtrlW(QWidget *window)
{
    auto *closing = new QAction(window);
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closing->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closing, &QAction::triggered, window, &QWidget::close);
    // An action's shortcuts only work once it is added to a widget, so this step makes them
    // active.
    window->addAction(closing);
}
