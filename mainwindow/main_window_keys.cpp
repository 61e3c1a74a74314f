// The main window's keyboard commands and the names screen readers announce.

#include "mainwindow/main_window.h"

#include "foundation/stored_texts.h"
#include "mainwindow/item_list_model.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

#include <functional>

namespace {

// Adds a command with the given keys, active while focus is in the scope.
void addKeyCommand(QWidget *scope, Qt::ShortcutContext context, const QList<QKeySequence> &keys,
                   const std::function<void()> &command)
{
    auto *action = new QAction(scope);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    QObject::connect(action, &QAction::triggered, scope, command);
    scope->addAction(action);
}

} // namespace

void MainWindow::buildKeyboardCommands()
{
    // F5 is the refresh button's key, failure message included.
    addKeyCommand(this, Qt::WindowShortcut, {QKeySequence(Qt::Key_F5)},
                  [this] { reloadAndTellFailure(); });
    addKeyCommand(this, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_N)}, [this] { addItem(); });
    // The row commands act on the list only, so that Enter in a dialog or a
    // future text field is never taken for a checkout.
    addKeyCommand(m_list, Qt::WidgetWithChildrenShortcut,
                  {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                  [this] { activateSelectedRow(); });
    addKeyCommand(m_list, Qt::WidgetWithChildrenShortcut, {QKeySequence(Qt::Key_Delete)},
                  [this] { deleteSelectedIdleItem(); });
    addKeyCommand(m_list, Qt::WidgetWithChildrenShortcut,
                  {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)},
                  [this] { popUpListMenuAtSelection(); });
}

void MainWindow::activateSelectedRow()
{
    const int row = selectedRow();
    // Only a running item has a bill; Enter on an idle one must not start
    // the clock by mistake.
    if (row >= 0 && m_model->cellText(row, ItemListModel::Status) == storedtext::kInUse)
        openCheckout();
}

void MainWindow::deleteSelectedIdleItem()
{
    const int row = selectedRow();
    if (row >= 0 && m_model->cellText(row, ItemListModel::Status) == storedtext::kIdle)
        deleteItem();
}

void MainWindow::popUpListMenuAtSelection()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QModelIndex name = m_model->index(row, ItemListModel::Name);
    m_list->scrollTo(name);
    popUpListMenu(m_list->viewport()->mapToGlobal(m_list->visualRect(name).bottomLeft()));
}

void MainWindow::nameForScreenReaders()
{
    m_list->setAccessibleName(QStringLiteral("项目列表"));
    m_list->setAccessibleDescription(
            QStringLiteral("回车键结账，Delete 键删除空闲项目，菜单键或 Shift+F10 打开列表操作"));
    m_menu->setAccessibleName(QStringLiteral("列表操作"));
}
