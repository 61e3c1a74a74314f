/*
 * Checks the window that moves a running item onto an idle one. It tests which items are offered,
 * when the confirm button is enabled, the rewritten settings file, closing without choosing, and a
 * write that cannot succeed. Each test gets fresh storage holding kSettings from init. openSwitch
 * sets the shared targetItemName() to the source item before it builds the window. Tests pick an
 * entry with the keyboard and click the real button, then compare the file's raw bytes. cleanup
 * clears the shared name so one test's source does not carry into the next.
 */
#include "items/switch_window.h"

#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestSwitchWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offersTheIdleItemsInFileOrderWithNothingChosen();
    void theButtonWaitsForAChoice();
    void switchMovesTheUseAndExchangesTheTariffs();
    void closingChangesNothingAndClearsTheTarget();
    void withoutIdleItemsNothingCanBeChosen();
    void aFailedWriteIsReported();

private:
    void openSwitch(const QByteArray &source);
    // Controls are found by object name, so renaming them in the window breaks these lookups.
    QComboBox *combo() const { return m_window->findChild<QComboBox *>(QStringLiteral("targetCombo")); }
    QPushButton *confirmButton() const
    {
        return m_window->findChild<QPushButton *>(QStringLiteral("confirmButton"));
    }
    // Picks an entry by pressing Down, as a user would, rather than by setting the index directly.
    void chooseWithKeyboard(const QString &entry);

    // Owns the temporary settings storage for one test; init makes a new one each time.
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<SwitchWindow> m_window;
};

// A01 runs; 大厅1号 and 包间-豪华 are idle, in that order; then a running item, an
// item with a look-alike status and one more idle item.
const char kSettings[] =
        "[A01]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n"
        "[大厅1号]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n"
        "[包间-豪华]\r\n初始时段=120\r\n初始费用=50\r\n最小单位=15\r\n超时单价=40\r\n状态=空闲中\r\n开始时间=无\r\n"
        "[R2]\r\n状态=使用中\r\n开始时间=2025/07/04 10:00:00\r\n"
        "[Q3]\r\n状态=空闲\r\n"
        "[B4]\r\n状态=空闲中\r\n";

void TestSwitchWindow::init()
{
    m_storage = std::make_unique<TestStorage>();
    // The settings are converted with gbk() before writing, so the window reads the same bytes the
    // tests later compare.
    m_storage->writeSettings(gbk(kSettings));
}

void TestSwitchWindow::cleanup()
{
    // The window goes first because it was built on this storage's store.
    m_window.reset();
    m_storage.reset();
    // targetItemName() is shared state outside the test object, so it must be reset by hand.
    targetItemName().clear();
}

void TestSwitchWindow::openSwitch(const QByteArray &source)
{
    // The constructor gets only the store and a parent, so the source item has to be in place
    // before the window is built.
    targetItemName() = source;
    m_window = std::make_unique<SwitchWindow>(m_storage->store(), nullptr);
    m_window->show();
    // Waits until the window is really on screen, so the clicks and key presses that follow reach
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSwitchWindow::chooseWithKeyboard(const QString &entry)
{
    combo()->setFocus();
    // Each Down moves one entry; from an index of -1 the first press lands on entry 0.
    while (combo()->currentText() != entry) {
        const int before = combo()->currentIndex();
        QTest::keyClick(combo(), Qt::Key_Down);
        // If Down no longer moves the index, the list has ended without the entry; this stops the
        // loop from running forever.
        QVERIFY2(combo()->currentIndex() != before, qPrintable(entry));
    }
}

void TestSwitchWindow::offersTheIdleItemsInFileOrderWithNothingChosen()
{
    openSwitch("A01");

    QStringList entries;
    for (int i = 0; i < combo()->count(); ++i)
        entries.append(combo()->itemText(i));
    // A01 is the running source, R2 is running, and Q3's status is 空闲 rather than 空闲中, so all
    // three are left out. B4 is offered even though it has no tariff keys.
    QCOMPARE(entries, (QStringList{QStringLiteral("大厅1号"), QStringLiteral("包间-豪华"), QStringLiteral("B4")}));
    // An index of -1 means no entry is preselected, so the user has to choose the target.
    QCOMPARE(combo()->currentIndex(), -1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("切换项目"));
    QCOMPARE(confirmButton()->text(), QStringLiteral("确认切换"));
}

void TestSwitchWindow::theButtonWaitsForAChoice()
{
    const QByteArray before = m_storage->settingsBytes();
    openSwitch("A01");

    QVERIFY(!confirmButton()->isEnabled());
    // Clicking a disabled button must neither write the file nor close the window.
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    QCOMPARE(m_storage->settingsBytes(), before);
    QVERIFY(m_window->isVisible());

    chooseWithKeyboard(QStringLiteral("大厅1号"));
    QVERIFY(confirmButton()->isEnabled());
}

void TestSwitchWindow::switchMovesTheUseAndExchangesTheTariffs()
{
    openSwitch("A01");
    QSignalSpy changed(m_window.get(), &SwitchWindow::itemStoreChanged);
    // Both spies are connected before the click, so signals emitted while the switch is handled
    // are counted.
    QSignalSpy switched(m_window.get(), &SwitchWindow::switched);

    chooseWithKeyboard(QStringLiteral("包间-豪华"));
    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(changed.count(), 1);
    QCOMPARE(switched.count(), 1);
    // The source comes back as the bytes it was given, and the target as the GBK bytes of its
    // name.
    QCOMPARE(switched.first(), (QVariantList{QByteArray("A01"), gbk("包间-豪华")}));
    // A successful switch hides the window and clears the shared target name.
    QVERIFY(!m_window->isVisible());
    QVERIFY(targetItemName().isEmpty());
    // Every value changes in place; nothing else in the file moves.
    const QByteArray expected = gbk(
            "[A01]\r\n初始时段=120\r\n初始费用=50\r\n最小单位=15\r\n超时单价=40\r\n状态=空闲中\r\n开始时间=无\r\n"
            "[大厅1号]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n"
            "[包间-豪华]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n"
            "[R2]\r\n状态=使用中\r\n开始时间=2025/07/04 10:00:00\r\n"
            "[Q3]\r\n状态=空闲\r\n"
            "[B4]\r\n状态=空闲中\r\n");
    // A01 takes 包间-豪华's tariff (120, 50, 15, 40) and the idle status with start 无. 包间-豪华 takes
    // A01's tariff, status and start time. 大厅1号 and every later section keep their bytes.
    QCOMPARE(m_storage->settingsBytes(), expected);
}

void TestSwitchWindow::closingChangesNothingAndClearsTheTarget()
{
    const QByteArray before = m_storage->settingsBytes();
    openSwitch("A01");
    // Choosing B4 first shows that a choice alone writes nothing; only the confirm button does.
    chooseWithKeyboard(QStringLiteral("B4"));

    // close() returning true means the window did not refuse to close.
    QVERIFY(m_window->close());

    QCOMPARE(m_storage->settingsBytes(), before);
    QVERIFY(targetItemName().isEmpty());
}

void TestSwitchWindow::withoutIdleItemsNothingCanBeChosen()
{
    m_storage->writeSettings(gbk("[A01]\r\n状态=使用中\r\n[R2]\r\n状态=使用中\r\n"));
    // Every section is running, so the list is empty.
    openSwitch("A01");

    QCOMPARE(combo()->count(), 0);
    // Down on an empty list must not produce a selection that would enable the button.
    QTest::keyClick(combo(), Qt::Key_Down);
    QVERIFY(!confirmButton()->isEnabled());
}

void TestSwitchWindow::aFailedWriteIsReported()
{
    openSwitch("A01");
    QSignalSpy changed(m_window.get(), &SwitchWindow::itemStoreChanged);
    QSignalSpy switched(m_window.get(), &SwitchWindow::switched);
    chooseWithKeyboard(QStringLiteral("B4"));
    // The file turns into a folder behind the window's back: no rewrite can
    // replace it.
    QVERIFY(QFile::remove(QString::fromUtf8(m_storage->settingsPath())));
    // mkpath creates a folder at the file's path, so any later rewrite of the settings file fails.
    QVERIFY(QDir().mkpath(QString::fromUtf8(m_storage->settingsPath())));
    // Catches message boxes so the failure report can be read without a user dismissing it.
    MessageBoxCatcher messages;

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts().size(), 1);
    const QString text = messages.texts().first();
    QVERIFY2(text.contains(QStringLiteral("A01")) && text.contains(QStringLiteral("B4"))
                     && text.contains(QStringLiteral("ROOMSETTING.ini")),
             qPrintable(text));
    // itemStoreChanged is still sent once on failure, while switched is not sent at all.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(switched.count(), 0);
    QVERIFY(!m_window->isVisible());
    QVERIFY(targetItemName().isEmpty());
}

QTEST_MAIN(TestSwitchWindow)
#include "tst_switch_window.moc"
