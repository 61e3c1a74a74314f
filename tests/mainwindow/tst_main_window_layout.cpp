#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "preferences/preferences.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char *const kLongName = "豪华至尊总统套房贵宾厅一号";

QByteArray idleItem(const char *name)
{
    return gbk("[") + gbk(name) + gbk("]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
                                      "状态=空闲中\r\n开始时间=无\r\n");
}

QList<int> columnWidths(const QTableView *list)
{
    QList<int> widths;
    for (int column = 0; column < ItemListModel::ColumnCount; ++column)
        widths.append(list->columnWidth(column));
    return widths;
}

} // namespace

// Where the operator leaves the main window, and how its list uses a wider
// window. Each test has its own preferences file.
class TestMainWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placeSizeAndWidthsComeBackAtTheNextStart();
    void maximisedComesBackMaximisedWithTheSameWidths();
    void cutNamesShowWholeOnHover();

private:
    std::unique_ptr<MainWindow> openWindow();
    // Sends a tooltip request to the middle of the cell; the tip shown, or
    // an empty text for none.
    QString tipAt(MainWindow &window, int row, int column);
    void saveScreenshot(MainWindow &window, const char *name);

    QTemporaryDir m_config;
    std::unique_ptr<TestStorage> m_storage;
};

void TestMainWindowLayout::initTestCase()
{
    installFontSubstitutions();
    QVERIFY(m_config.isValid());
    // Before anything reads the preferences: their folder is looked up once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QVERIFY(preferencesFilePath().startsWith(m_config.path()));
}

void TestMainWindowLayout::init()
{
    QFile::remove(preferencesFilePath());
    m_storage = std::make_unique<TestStorage>();
    m_storage->writeSettings(idleItem(kLongName) + idleItem("S2") + idleItem("包间-标准") + idleItem("台球桌1"));
}

void TestMainWindowLayout::cleanup()
{
    m_storage.reset();
}

std::unique_ptr<MainWindow> TestMainWindowLayout::openWindow()
{
    auto window = std::make_unique<MainWindow>(m_storage->store(), mainWindowOpeners(m_storage->store()));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestMainWindowLayout::placeSizeAndWidthsComeBackAtTheNextStart()
{
    std::unique_ptr<MainWindow> first = openWindow();
    QVERIFY(first);
    // The first start takes the defaults.
    QCOMPARE(first->frameGeometry(), QRect(50, 50, 866, 604));
    const QList<int> defaults{35, 100, 80, 180, 120, 100, 80, 80};
    QCOMPARE(columnWidths(first->itemListView()), defaults);

    first->move(130, 70);
    first->resize(first->size() + QSize(40, 60));
    QTableView *list = first->itemListView();
    list->horizontalHeader()->resizeSection(ItemListModel::StartTime, 150);
    list->horizontalHeader()->resizeSection(ItemListModel::Name, 210);
    const QRect place = first->frameGeometry();
    const QList<int> widths = columnWidths(list);
    QCOMPARE(widths[ItemListModel::Name], 210);
    QVERIFY(first->close());
    first.reset();

    std::unique_ptr<MainWindow> second = openWindow();
    QVERIFY(second);
    QTRY_COMPARE(second->frameGeometry(), place);
    QCOMPARE(columnWidths(second->itemListView()), widths);
}

void TestMainWindowLayout::maximisedComesBackMaximisedWithTheSameWidths()
{
    std::unique_ptr<MainWindow> first = openWindow();
    QVERIFY(first);
    first->showMaximized();
    QTRY_VERIFY(first->isMaximized());
    QTRY_VERIFY(first->width() > 1000);
    const QList<int> maximised = columnWidths(first->itemListView());
    QVERIFY(first->close());
    first.reset();

    std::unique_ptr<MainWindow> second = openWindow();
    QVERIFY(second);
    QTRY_VERIFY(second->isMaximized());
    QTRY_COMPARE(columnWidths(second->itemListView()), maximised);
    QVERIFY(maximised[ItemListModel::Name] > 100);
    saveScreenshot(*second, "main-window-maximised.png");
    // What was remembered is the name's own width, not the extra: back at
    // the default size it is at its default again.
    second->showNormal();
    QTRY_VERIFY(!second->isMaximized());
    second->resize(second->minimumSize());
    QTRY_COMPARE(second->itemListView()->columnWidth(ItemListModel::Name), 100);
}

void TestMainWindowLayout::saveScreenshot(MainWindow &window, const char *name)
{
    // With KORAVEL_SCREENSHOT_DIR set (see docs/screenshots.md).
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    window.itemListView()->selectionModel()->clear();
    QVERIFY(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

QString TestMainWindowLayout::tipAt(MainWindow &window, int row, int column)
{
    // A hidden tip lingers a moment before it is gone.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(a tip stays)");
    QTableView *list = window.itemListView();
    const QPoint pos = list->visualRect(list->model()->index(row, column)).center();
    QHelpEvent event(QEvent::ToolTip, pos, list->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void TestMainWindowLayout::cutNamesShowWholeOnHover()
{
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    QCOMPARE(tipAt(*window, 0, ItemListModel::Name), u(kLongName));
    // A name shown whole needs no tip, nor does any other cell.
    QCOMPARE(tipAt(*window, 1, ItemListModel::Name), QString());
    QCOMPARE(tipAt(*window, 0, ItemListModel::Status), QString());
    // A wider window gives the name room: then it shows whole.
    window->resize(window->size() + QSize(300, 0));
    QTRY_VERIFY(window->itemListView()->columnWidth(ItemListModel::Name) >= 400);
    QCOMPARE(tipAt(*window, 0, ItemListModel::Name), QString());
}

int main(int argc, char **argv)
{
    // The offscreen platform's screen (800×600) is narrower than the window;
    // maximising means something only on a screen like an operator's.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORAVEL_TEST_DATA_DIR "/screen-1280x800.json");
    QApplication app(argc, argv);
    TestMainWindowLayout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_window_layout.moc"
