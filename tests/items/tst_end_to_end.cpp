// One use of the program from the operator's seat: two items added with the
// default tariff, one started, moved to the other after 5 h 22 min 31 s,
// checked out there, and the record found in the month file and the history
// window.

#include "app/window_composer.h"
#include "billing/checkout_window.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "history/history_window.h"
#include "items/item_editor_window.h"
#include "items/switch_window.h"
#include "mainwindow/item_alerts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// 2025/07/04 14:03:09.
constexpr DateTime kStart = 45842.0 + (14 * 3600 + 3 * 60 + 9) / 86400.0;
// 5 h 22 min 31 s is 18000 + 1320 + 31 = 19351 s; the clock is later moved by this over 86400, the
// seconds in a day, since DateTime counts in days.
constexpr int kUsedSeconds = 5 * 3600 + 22 * 60 + 31;

// Runs the operator's steps on the modal window of type W as soon as it is
// open; the window's own event loop calls them.
template <typename W>
class WhenModalOpens {
public:
    // Must be built before the click that opens the window. That click does not return until the
    // modal window closes, so the timer has to be running already for the window's own event loop
    // to fire it.
    explicit WhenModalOpens(std::function<void(W *)> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // qobject_cast gives null while no modal window is open, or while the open one is of
            // another type such as a message box, so the steps wait for a W.
            auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
            if (!window || m_done)
                return;
            // Set before the steps run so that events processed inside them cannot start the steps
            // a second time.
            m_done = true;
            m_timer.stop();
            m_steps(window);
        });
        m_timer.start();
    }
    // Read after the opening click has returned; false means no W was ever the active modal
    // window, so the test's QVERIFY fails instead of blocking.
    bool done() const { return m_done; }

private:
    std::function<void(W *)> m_steps;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void addTimeSwitchAndCheckOut();

private:
    void addItemWithDefaults(const QString &name);
    int rowOf(const QByteArray &name) const;
    void chooseFromListMenu(const QByteArray &item, MainWindow::MenuCommand command);
    QByteArray statusOf(const QByteArray &name) const;

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<MainWindow> m_main;
};

void TestEndToEnd::initTestCase()
{
    installFontSubstitutions();
}

void TestEndToEnd::cleanup()
{
    // The main window is built on the storage's store, so it goes first.
    m_main.reset();
    m_storage.reset();
    // Clears the fixed clock the test set.
    setFixedCurrentDateTime(std::nullopt);
}

void TestEndToEnd::addItemWithDefaults(const QString &name)
{
    WhenModalOpens<ItemEditorWindow> fillIn([&](ItemEditorWindow *editor) {
        typeText(editor->findChild<QLineEdit *>(QStringLiteral("nameEdit")), name);
        QTest::mouseClick(buttonWithText(editor, QStringLiteral("默认")), Qt::LeftButton);
        QTest::mouseClick(buttonWithText(editor, QStringLiteral("添加项目")), Qt::LeftButton);
    });
    QTest::mouseClick(buttonWithText(m_main.get(), QStringLiteral("增加项目")), Qt::LeftButton);
    QVERIFY(fillIn.done());
    // The list holds names in GBK, so the typed name is converted before the search.
    QVERIFY(rowOf(unicodeToGbk(name)) >= 0);
}

// Returns the first row whose name cell matches the GBK bytes exactly, or -1 when no row does.
int TestEndToEnd::rowOf(const QByteArray &name) const
{
    const ItemListModel *model = m_main->itemListModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->cellText(row, ItemListModel::Name) == name)
            return row;
    }
    return -1;
}

QByteArray TestEndToEnd::statusOf(const QByteArray &name) const
{
    return m_main->itemListModel()->cellText(rowOf(name), ItemListModel::Status);
}

void TestEndToEnd::chooseFromListMenu(const QByteArray &item, MainWindow::MenuCommand command)
{
    QTableView *view = m_main->itemListView();
    // The name cell's centre is where the operator would click and open the menu.
    const QRect cell = view->visualRect(m_main->itemListModel()->index(rowOf(item), ItemListModel::Name));
    // A left click selects the row first, so the menu acts on this item.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    m_main->popUpListMenu(view->viewport()->mapToGlobal(cell.center()));
    QAction *action = m_main->menuAction(command);
    // The menu is popped up before the check, so the enabled state is the one the operator would
    // see. On failure QVERIFY2 returns from the helper with the action's text, and the action is
    // not triggered.
    QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    m_main->listMenu()->hide();
    action->trigger();
}

void TestEndToEnd::addTimeSwitchAndCheckOut()
{
    setFixedCurrentDateTime(kStart);
    m_storage = std::make_unique<TestStorage>(kStart);
    m_main = std::make_unique<MainWindow>(m_storage->store(), mainWindowOpeners(m_storage->store()));
    m_main->show();
    // Clicks and visualRect need the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    const QString screenshotFolder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    // For the picture of the switch notice: B02's overtime warning would
    // take its place in the status bar (there is no tray here).
    if (!screenshotFolder.isEmpty())
        m_main->itemAlerts()->setSettings(AlertSettings{false, 10});

    addItemWithDefaults(QStringLiteral("A01"));
    addItemWithDefaults(QStringLiteral("B02"));

    chooseFromListMenu("A01", MainWindow::StartTimingCommand);
    QCOMPARE(statusOf("A01"), QByteArray(storedtext::kInUse));

    // Moves the clock 19351/86400 of a day past the start, which puts the end at 19:25:40 in the
    // record below.
    setFixedCurrentDateTime(kStart + kUsedSeconds / 86400.0);

    WhenModalOpens<SwitchWindow> moveToB02([](SwitchWindow *window) {
        auto *combo = window->findChild<QComboBox *>(QStringLiteral("targetCombo"));
        combo->setFocus();
        // One step down from the combo's current entry must reach B02.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("B02"));
        QTest::mouseClick(buttonWithText(window, QStringLiteral("确认切换")), Qt::LeftButton);
    });
    // After the switch B02 runs on from A01's start time, as the record below shows.
    chooseFromListMenu("A01", MainWindow::SwitchCommand);
    QVERIFY(moveToB02.done());
    QCOMPARE(statusOf("A01"), QByteArray(storedtext::kIdle));
    QCOMPARE(statusOf("B02"), QByteArray(storedtext::kInUse));
    // The tariffs moved too, and the status bar says so, beside the counts.
    QCOMPARE(m_main->noticeLabel()->text(), QStringLiteral("已把【A01】的计时移到【B02】；两个项目的收费标准已互换"));
    // The notice sits to the right of status part 5, not over the counts.
    QVERIFY(m_main->noticeLabel()->geometry().left() >= m_main->statusPart(5)->geometry().right());
    // With KORAVEL_SCREENSHOT_DIR set (see docs/screenshots.md).
    if (!screenshotFolder.isEmpty()) {
        // Nothing selected, for the screenshot.
        m_main->itemListView()->selectionModel()->clear();
        // As the operator sees it a second later: figures and counts in.
        QTRY_COMPARE(m_main->statusPart(1)->text(), QStringLiteral("2"));
        QVERIFY(QDir().mkpath(screenshotFolder));
        QVERIFY(m_main->grab().save(screenshotFolder + QStringLiteral("/switch-message.png")));
    }

    WhenModalOpens<CheckoutWindow> confirm([](CheckoutWindow *window) {
        // The total label is found by the name "value" followed by the number of
        // HistoryRecord::TotalFee.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("value%1").arg(int(HistoryRecord::TotalFee)))->text(),
                 QStringLiteral("￥100 元"));
        QTest::mouseClick(buttonWithText(window, QStringLiteral("确定结账")), Qt::LeftButton);
    });
    chooseFromListMenu("B02", MainWindow::CheckoutCommand);
    QVERIFY(confirm.done());

    // One GBK line, fields split by "@" and ended by CRLF. The figures agree: 5 h 22 min used
    // minus the 4 h initial period leaves 1 h 22 min. Taken in whole 30-minute units, 82 min
    // becomes 90, so 1.5 h at 20 an hour is 30, and with the initial 70 the total is 100.
    QCOMPARE(readFileBytes(m_storage->historyPath()),
             gbk("B02@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@1 时 22 分@"
                 "30 分钟@20 元 / 小时@70 元@30 元@￥100 元\r\n"));
    QCOMPARE(statusOf("A01"), QByteArray(storedtext::kIdle));
    QCOMPARE(statusOf("B02"), QByteArray(storedtext::kIdle));
    // Checkout clears B02's start time in the settings file.
    QCOMPARE(IniSnapshot::read(m_storage->settingsPath()).value("B02", storedtext::kStartTimeKey),
             QByteArray(storedtext::kNone));

    // The history window is not modal: the click returns with it open, so it is looked up
    // afterwards.
    QTest::mouseClick(buttonWithText(m_main.get(), QStringLiteral("历史记录")), Qt::LeftButton);
    HistoryWindow *history = nullptr;
    // The last visible HistoryWindow among the top-level widgets is kept.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<HistoryWindow *>(window); found && found->isVisible())
            history = found;
    }
    QVERIFY(history);
    auto *months = history->findChild<QListWidget *>(QStringLiteral("monthList"));
    // One record gives one month in the list.
    QCOMPARE(months->count(), 1);
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, months->visualItemRect(months->item(0)).center());
    // The table fills after the month is clicked, so the count is awaited.
    QTRY_COMPARE(history->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("共 1 条记录"));
    // Column 10 is the eleventh field of the record, the total fee.
    QCOMPARE(history->findChild<QTableView *>()->model()->index(0, 10).data().toString(), QStringLiteral("￥100 元"));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
