// The 交班 button of the main window: absent from sight while shifts are
// off, so the window stays as it was; in the free space left of the other
// buttons while they are on, and following the switch in 设置.

#include "app/window_composer.h"
#include "foundation/storage_paths.h"
#include "ledger/ledger.h"
#include "mainwindow/main_window.h"
#include "preferences/preferences.h"
#include "preferences/preferences_window.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The visible buttons of the main window's form, by text.
QMap<QString, QRect> visibleButtons(MainWindow &window)
{
    QMap<QString, QRect> buttons;
    for (QPushButton *button : window.centralWidget()->findChildren<QPushButton *>()) {
        if (button->isVisible())
            buttons.insert(button->text(), button->geometry());
    }
    return buttons;
}

// The desk's buttons as the program shows them with its ledger handed in:
// the goods commands are there, 交班 is not.
const QMap<QString, QRect> kButtonsWithoutShifts{
    {QStringLiteral("增加项目"), {5, 5, 85, 30}},
    {QStringLiteral("刷新列表"), {95, 5, 85, 30}},
    {QStringLiteral("商品"), {590, 5, 55, 30}},
    {QStringLiteral("零售"), {650, 5, 55, 30}},
    {QStringLiteral("设置"), {710, 5, 55, 30}},
    {QStringLiteral("历史记录"), {770, 5, 85, 30}},
};

// Closes the next modal window that opens, once it has its title noted.
void closeNextModal(QString &title)
{
    QTimer::singleShot(0, [&title] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        title = modal->windowTitle();
        modal->close();
    });
}

} // namespace

class TestMainWindowShifts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withShiftsOffTheWindowIsAsItWasAndMakesNoLedger();
    void withShiftsOnTheButtonSitsInTheFreeSpaceAndOpensTheShiftWindow();
    void theButtonFollowsTheSwitchInTheSettings();

private:
    std::unique_ptr<MainWindow> openWindow();

    QTemporaryDir m_config;
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<LedgerAccess> m_ledger;
};

void TestMainWindowShifts::initTestCase()
{
    installFontSubstitutions();
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QVERIFY(preferencesFilePath().startsWith(m_config.path()));
}

void TestMainWindowShifts::init()
{
    QFile::remove(preferencesFilePath());
    m_storage = std::make_unique<TestStorage>();
    m_storage->copySettingsFixture();
    m_ledger = std::make_unique<LedgerAccess>(ledgerFilePath(storagePaths().settingsFilePath));
}

void TestMainWindowShifts::cleanup()
{
    m_ledger.reset();
    m_storage.reset();
}

std::unique_ptr<MainWindow> TestMainWindowShifts::openWindow()
{
    auto window = std::make_unique<MainWindow>(m_storage->store(), mainWindowOpeners(m_storage->store(), {m_ledger.get(), {}}));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestMainWindowShifts::withShiftsOffTheWindowIsAsItWasAndMakesNoLedger()
{
    const QByteArray settingsBefore = m_storage->settingsBytes();
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    QCOMPARE(visibleButtons(*window), kButtonsWithoutShifts);
    QVERIFY(!window->shiftsButton()->isVisible());
    QCOMPARE(window->itemListView()->geometry(), QRect(5, 40, 850, 508));
    QVERIFY(!QFile::exists(ledgerFilePath(storagePaths().settingsFilePath)));
    QCOMPARE(m_storage->settingsBytes(), settingsBefore);
}

void TestMainWindowShifts::withShiftsOnTheButtonSitsInTheFreeSpaceAndOpensTheShiftWindow()
{
    Preferences preferences;
    preferences.shiftsEnabled = true;
    QVERIFY(savePreferences(preferences));
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);

    QMap<QString, QRect> buttons = visibleButtons(*window);
    const QRect shifts = buttons.take(QStringLiteral("交班"));
    QCOMPARE(shifts, QRect(530, 5, 55, 30));
    QCOMPARE(buttons, kButtonsWithoutShifts);
    for (const QRect &other : std::as_const(buttons))
        QVERIFY(!shifts.intersects(other));
    QVERIFY(!shifts.intersects(window->itemListView()->geometry()));
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(window->grab().save(folder + QStringLiteral("/main-window-shifts.png")));

    QString opened;
    closeNextModal(opened);
    QTest::mouseClick(window->shiftsButton(), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("交班"));
    // Shifts need the ledger: the window made it.
    QVERIFY(QFile::exists(ledgerFilePath(storagePaths().settingsFilePath)));
}

void TestMainWindowShifts::theButtonFollowsTheSwitchInTheSettings()
{
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    QVERIFY(!window->shiftsButton()->isVisible());
    QTimer::singleShot(0, [] {
        auto *settings = qobject_cast<PreferencesWindow *>(QApplication::activeModalWidget());
        QVERIFY(settings);
        settings->findChild<QCheckBox *>(QStringLiteral("shiftsBox"))->setChecked(true);
        QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    window->openPreferences();
    QVERIFY(window->shiftsButton()->isVisible());
    QVERIFY(loadPreferences().shiftsEnabled);
}

QTEST_MAIN(TestMainWindowShifts)
#include "tst_main_window_shifts.moc"
