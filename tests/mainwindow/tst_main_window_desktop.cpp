// The main window as a desktop window: resizing and the keyboard.

#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds one item's section of the settings file as CRLF lines: the bracketed name, four fixed
// values, then status and start time. The bytes must match exactly, because the tests compare the
// whole settings file byte for byte.
QByteArray section(const char *name, const char *status, const char *startTime)
{
    return gbk("[") + gbk(name) + "]\r\n" + gbk("初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n")
           + gbk("状态=") + gbk(status) + "\r\n" + gbk("开始时间=") + gbk(startTime) + "\r\n";
}

// Row 0 running, row 1 idle.
QByteArray twoItems()
{
    // Every test starts from this content. A test that expects a key to change nothing compares
    // the file against it again.
    return section("S1", "使用中", "2025/07/04 15:04:05") + section("S2", "空闲中", "无");
}

// Closes the modal windows that open while a key is handled, noting what
// they were: the class of a dialog, the text of a message box.
class ModalCatcher {
public:
    // The timer polls every 5 ms while the catcher lives. With answerBoxes true, a message box
    // gets its first accept-role button clicked; with false, it gets its first button of any other
    // role.
    explicit ModalCatcher(bool answerBoxes = false) : m_answer(answerBoxes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpenModal(); });
        m_timer.start(5);
    }
    QStringList seen;

private:
    void closeOpenModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // Without the m_last check, a modal still closing when the timer fires again would be
        // recorded twice.
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        // A message box is recorded by its text. It returns right after one matching button is
        // clicked, so its class name is not recorded.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << box->text();
            for (QAbstractButton *button : box->buttons()) {
                const bool accepts = box->buttonRole(button) == QMessageBox::AcceptRole;
                if (accepts == m_answer) {
                    button->click();
                    return;
                }
            }
        }
        // This line is reached by any non-message-box modal, and by a message box with no button
        // of the wanted role. Both get their class name recorded, and dialogs are rejected.
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    bool m_answer;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

} // namespace

class TestMainWindowDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }
    void init();
    void cleanup();

    void resizingMovesTheRightEdgeAndGrowsTheList_data();
    void resizingMovesTheRightEdgeAndGrowsTheList();
    void f5Reloads();
    void ctrlNOpensTheEditorToAdd();
    void enterChecksOutOnlyARunningItem_data();
    void enterChecksOutOnlyARunningItem();
    void deleteKeyDeletesOnlyAnIdleItem_data();
    void deleteKeyDeletesOnlyAnIdleItem();
    void menuKeysOpenTheMenuAtTheRow_data();
    void menuKeysOpenTheMenuAtTheRow();
    void everyControlHasASpokenName();

private:
    void openWindow();
    QTableView *list() const { return m_window->itemListView(); }

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowDesktop::init()
{
    // Each test gets fresh storage with row 0 running and row 1 idle.
    m_storage = std::make_unique<TestStorage>();
    m_storage->writeSettings(twoItems());
}

void TestMainWindowDesktop::cleanup()
{
    // The window was built on the storage's store, so it is destroyed before the storage.
    m_window.reset();
    m_storage.reset();
}

void TestMainWindowDesktop::openWindow()
{
    m_window = std::make_unique<MainWindow>(m_storage->store(), mainWindowOpeners(m_storage->store()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The window is made active and the list is given focus so that the key clicks reach the
    // list's handling.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    list()->setFocus();
}

void TestMainWindowDesktop::resizingMovesTheRightEdgeAndGrowsTheList_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("listGeometry");
    QTest::addColumn<QRect>("historyGeometry");
    QTest::addColumn<int>("nameWidth");  // the name column takes the extra width

    // Asking 866x604 gives the default layout. Each extra pixel of width widens the list and the
    // name column by one and moves the history button right by one. At 1200 the list gains 334:
    // 850 + 334 = 1184, and the name column is 100 + 334 = 434. An asked size below the minimum is
    // clamped to it, per dimension.
    QTest::newRow("default") << QSize(866, 604) << QSize(866, 604) << QRect(5, 40, 850, 508)
                             << QRect(770, 5, 85, 30) << 100;
    QTest::newRow("one pixel more") << QSize(867, 605) << QSize(867, 605) << QRect(5, 40, 851, 509)
                                    << QRect(771, 5, 85, 30) << 101;
    QTest::newRow("1200 x 800") << QSize(1200, 800) << QSize(1200, 800) << QRect(5, 40, 1184, 704)
                                << QRect(1104, 5, 85, 30) << 434;
    QTest::newRow("smaller than the default") << QSize(600, 400) << QSize(866, 604)
                                              << QRect(5, 40, 850, 508) << QRect(770, 5, 85, 30) << 100;
    QTest::newRow("narrower, taller") << QSize(800, 700) << QSize(866, 700) << QRect(5, 40, 850, 604)
                                      << QRect(770, 5, 85, 30) << 100;
}

void TestMainWindowDesktop::resizingMovesTheRightEdgeAndGrowsTheList()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, size);
    QFETCH(QRect, listGeometry);
    QFETCH(QRect, historyGeometry);
    QFETCH(int, nameWidth);
    openWindow();
    // Sizes are outer sizes, frame included, as the form gives them.
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    QCOMPARE(m_window->frameGeometry().size(), QSize(866, 604));
    // The minimum outer size equals the default size. This is why the smaller rows end at 866
    // wide.
    QCOMPARE(m_window->minimumSize() + frame, QSize(866, 604));
    m_window->resize(asked - frame);
    QTRY_COMPARE(list()->geometry(), listGeometry);
    QCOMPARE(m_window->frameGeometry().size(), size);
    QCOMPARE(buttonWithText(m_window.get(), u("历史记录"))->geometry(), historyGeometry);
    QCOMPARE(buttonWithText(m_window.get(), u("增加项目"))->geometry(), QRect(5, 5, 85, 30));
    QCOMPARE(buttonWithText(m_window.get(), u("刷新列表"))->geometry(), QRect(95, 5, 85, 30));
    const QSize client = m_window->size();
    // The status bar runs the full client width in a 20-pixel strip at the bottom.
    QCOMPARE(m_window->statusBar()->geometry(), QRect(0, client.height() - 20, client.width(), 20));
    // The other columns keep their widths; the names take the room gained.
    const int defaults[ItemListModel::ColumnCount] = {35, 100, 80, 180, 120, 100, 80, 80};
    for (int column = 0; column < ItemListModel::ColumnCount; ++column) {
        const int expected = column == ItemListModel::Name ? nameWidth : defaults[column];
        QCOMPARE(list()->columnWidth(column), expected);
    }
    // Back at the default size, the name is as wide as before.
    m_window->resize(m_window->minimumSize());
    QTRY_COMPARE(list()->columnWidth(ItemListModel::Name), 100);
}

void TestMainWindowDesktop::f5Reloads()
{
    openWindow();
    // The file is rewritten after the window has read it. Only a reload on F5 can show the third
    // item, and it is compared at once, without waiting.
    m_storage->writeSettings(twoItems() + section("S3", "空闲中", "无"));
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QCOMPARE(m_window->itemListModel()->rowCount(), 3);
}

void TestMainWindowDesktop::ctrlNOpensTheEditorToAdd()
{
    openWindow();
    // A name is set and row 0 is selected before Ctrl+N. The assertion below expects the name to
    // be emptied once the editor has opened.
    targetItemName() = "S1";
    m_window->itemListView()->selectRow(0);
    ModalCatcher catcher;
    QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(catcher.seen, QStringList{QStringLiteral("ItemEditorWindow")});
    QVERIFY2(targetItemName().isEmpty(), "the editor adds, it does not modify the selected item");
    // The catcher rejects the editor, so the settings file must be unchanged.
    QCOMPARE(m_storage->settingsBytes(), twoItems());
}

void TestMainWindowDesktop::enterChecksOutOnlyARunningItem_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("opened");
    // Return and keypad Enter both open checkout on a running row. An idle row, or no selection,
    // opens no modal at all.
    QTest::newRow("running, Return") << 0 << int(Qt::Key_Return) << QStringList{QStringLiteral("CheckoutWindow")};
    QTest::newRow("running, keypad Enter") << 0 << int(Qt::Key_Enter)
                                           << QStringList{QStringLiteral("CheckoutWindow")};
    QTest::newRow("idle") << 1 << int(Qt::Key_Return) << QStringList();
    QTest::newRow("no selection") << -1 << int(Qt::Key_Return) << QStringList();
}

void TestMainWindowDesktop::enterChecksOutOnlyARunningItem()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QStringList, opened);
    openWindow();
    list()->clearSelection();
    if (row >= 0)
        list()->selectRow(row);
    ModalCatcher catcher;
    QTest::keyClick(list(), Qt::Key(key));
    // 20 ms gives the catcher's 5 ms timer several ticks to see and close any modal the key
    // opened.
    QTest::qWait(20);
    QCOMPARE(catcher.seen, opened);
    // Only looked at: neither a start of timing nor a checkout.
    QCOMPARE(m_storage->settingsBytes(), twoItems());
    // The checkout window is rejected. No history file then shows that no checkout was recorded.
    QVERIFY(!QFileInfo::exists(platformPath(m_storage->historyPath())));
}

void TestMainWindowDesktop::deleteKeyDeletesOnlyAnIdleItem_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QByteArray>("left");
    // Confirming on the idle row leaves only S1's section. Cancelling keeps both items. A running
    // row or no selection shows no box and keeps both.
    QTest::newRow("idle, confirmed") << 1 << true << 1 << section("S1", "使用中", "2025/07/04 15:04:05");
    QTest::newRow("idle, cancelled") << 1 << false << 1 << twoItems();
    QTest::newRow("running") << 0 << true << 0 << twoItems();
    QTest::newRow("no selection") << -1 << true << 0 << twoItems();
}

void TestMainWindowDesktop::deleteKeyDeletesOnlyAnIdleItem()
{
    QFETCH(int, row);
    QFETCH(bool, confirm);
    QFETCH(int, boxes);
    QFETCH(QByteArray, left);
    openWindow();
    list()->clearSelection();
    if (row >= 0)
        list()->selectRow(row);
    // confirm decides whether the catcher accepts the deletion question or answers it with another
    // button.
    ModalCatcher catcher(confirm);
    QTest::keyClick(list(), Qt::Key_Delete);
    QTest::qWait(20);
    QCOMPARE(catcher.seen.size(), boxes);
    if (boxes)
        QCOMPARE(catcher.seen.first(), u("是否删除 [ S2 ] 项目"));
    QCOMPARE(m_storage->settingsBytes(), left);
}

void TestMainWindowDesktop::menuKeysOpenTheMenuAtTheRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("checkoutEnabled");
    // The Menu key and Shift+F10 both open the list menu. Checkout is enabled only on the running
    // row, and start timing only on the idle one.
    QTest::newRow("Menu, running") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 0 << true;
    QTest::newRow("Shift+F10, idle") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << false;
}

void TestMainWindowDesktop::menuKeysOpenTheMenuAtTheRow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QFETCH(bool, checkoutEnabled);
    openWindow();
    list()->selectRow(row);
    QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu *menu = m_window->listMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(m_window->menuAction(MainWindow::CheckoutCommand)->isEnabled(), checkoutEnabled);
    QCOMPARE(m_window->menuAction(MainWindow::StartTimingCommand)->isEnabled(), !checkoutEnabled);
    // Just below the row, where the operator is looking.
    const QRect rowRect = list()->visualRect(m_window->itemListModel()->index(row, ItemListModel::Name));
    // The menu's expected top-left is the name cell's bottom-left corner, mapped from the viewport
    // to global coordinates.
    const QPoint expected = list()->viewport()->mapToGlobal(rowRect.bottomLeft());
    QCOMPARE(menu->pos(), expected);
    menu->close();

    // With no selected row, the same keys must leave the menu closed.
    list()->clearSelection();
    QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::qWait(20);
    QVERIFY(!menu->isVisible());
}

void TestMainWindowDesktop::everyControlHasASpokenName()
{
    openWindow();
    QList<QWidget *> spoken;
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        // A visible widget counts as operated if it takes focus or is a label. The list's viewport
        // is skipped because the list carries the name.
        const bool operated = widget->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel *>(widget);
        if (widget->isVisible() && operated && widget != list()->viewport())
            spoken << widget;
    }
    QVERIFY(spoken.contains(list()));
    for (QWidget *widget : std::as_const(spoken)) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(list())->text(QAccessible::Name), u("项目列表"));
    // A count is read with what it counts.
    QAccessibleInterface *idle = QAccessible::queryAccessibleInterface(m_window->statusPart(3));
    QCOMPARE(idle->text(QAccessible::Description), u("空闲项目数"));
}

// The test needs a QApplication for widgets, and this macro provides main() and the application
// object.
QTEST_MAIN(TestMainWindowDesktop)
#include "tst_main_window_desktop.moc"
