/*
 * Drives the history window from end to end over month files copied into a fresh test storage.
 * Each test first calls openAndChoose, which builds the window, attaches a model tester, shows it
 * and selects one month by name. The test then types into the search box, clicks column titles, or
 * presses the export or statistics button, and reads the table back through column() and the count
 * label. init writes both fixture months before every test, and cleanup destroys the window before
 * the storage it was built over.
 */
#include "history/history_window.h"

#include "app/window_composer.h"
#include "books/statistics_window.h"
#include "foundation/codepage.h"
#include "foundation/storage_paths.h"
#include "tests/books/books_test_support.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Types the text key by key, Chinese characters too (as an input method
// hands them over), which QTest::keyClicks cannot.
void typeInto(QWidget *widget, const QString &text)
{
    // Iterating QChar walks UTF-16 code units, so each character of the Basic Multilingual Plane
    // becomes one press/release pair with key code 0 that carries the character as the event's
    // text, which a line edit inserts.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// The history window's search, sort orders, export and the way to the
// statistics, over the fixture month tests/data/books/202507.WD.txt (nine
// lines: A01, A02, 包间1, A01, 包间@2, a blank line, A03 cut short, A04, A02).
class TestHistoryBooks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theSearchBoxAndButtonsFillTheFreeSpaceUnderTheMonthList();
    void searchFiltersByNameOrTimeAndTheCountFollows_data();
    void searchFiltersByNameOrTimeAndTheCountFollows();
    void theSearchStaysWhenAnotherMonthIsChosen();
    void titlesSortByTheColumnsOwnOrderThenBackToFileOrder_data();
    void titlesSortByTheColumnsOwnOrderThenBackToFileOrder();
    void timesSortChronologicallyWhateverTheirForm();
    void exportSavesTheRowsShownUnderTheTitles();
    void anExportThatCannotBeWrittenSaysWhyAndLeavesNoFile();
    void statisticsOpenOnTheChosenMonth();

private:
    void openAndChoose(const char *month);
    QTableView *table() const { return m_window->findChild<QTableView *>(QStringLiteral("recordTable")); }
    QLineEdit *searchBox() const { return m_window->findChild<QLineEdit *>(QStringLiteral("searchBox")); }
    QString countText() const { return m_window->findChild<QLabel *>(QStringLiteral("countLabel"))->text(); }
    QStringList column(int column) const;
    void clickTitle(int column);

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<HistoryWindow> m_window;
};

void TestHistoryBooks::init()
{
    // Every test gets a fresh storage with both fixture months;
    // timesSortChronologicallyWhateverTheirForm later overwrites the July file with its own lines.
    m_storage = std::make_unique<TestStorage>();
    writeFileBytes(historyFolder() + "202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
    writeFileBytes(historyFolder() + "202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
}

void TestHistoryBooks::cleanup()
{
    // The window was built over the storage's store, so it is destroyed first.
    m_window.reset();
    m_storage.reset();
}

void TestHistoryBooks::openAndChoose(const char *month)
{
    // m_window exists only after this call, so every test must call openAndChoose before table(),
    // searchBox() or countText(), which dereference it.
    m_window = std::make_unique<HistoryWindow>(m_storage->store(), historyWindowParts(m_storage->store()));
    // Parented to the window, so it dies with it; it checks the view's model for consistency
    // through every filter, sort and reload, failing the test on any breach.
    new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *months = m_window->findChild<QListWidget *>(QStringLiteral("monthList"));
    // Month entries are listed under the file name without ".txt", for example "202507.WD".
    const QList<QListWidgetItem *> found = months->findItems(QString::fromUtf8(month), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    months->setCurrentItem(found.first());
    // The expected row count is the number of CRLF endings in the file, so the July fixture gives
    // 9 rows, including the blank and cut-short lines. QTRY allows the table to fill after the
    // selection returns.
    QTRY_COMPARE(table()->model()->rowCount(),
                 int(readFileBytes(historyFolder() + month + ".txt").count("\r\n")));
}

QStringList TestHistoryBooks::column(int column) const
{
    QStringList texts;
    // Reads the view's model, so the texts come in the filtered and sorted order shown.
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        texts.append(table()->model()->index(row, column).data().toString());
    return texts;
}

void TestHistoryBooks::clickTitle(int column)
{
    QHeaderView *header = table()->horizontalHeader();
    // Clicks the middle of the section in viewport coordinates; sectionViewportPosition takes any
    // horizontal scroll into account.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void TestHistoryBooks::theSearchBoxAndButtonsFillTheFreeSpaceUnderTheMonthList()
{
    openAndChoose("202507.WD");
    QCOMPARE(searchBox()->placeholderText(), QStringLiteral("筛选名称或日期"));
    // contains() requires each control's whole rectangle, mapped to window coordinates, to lie
    // inside this area.
    const QRect freeSpace(9, 385, 141, 211);  // x 9..149, y 385..595
    QWidget *controls[] = {searchBox(), m_window->findChild<QPushButton *>(QStringLiteral("statisticsButton")),
                           m_window->findChild<QPushButton *>(QStringLiteral("exportButton"))};
    for (QWidget *control : controls) {
        const QRect place(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
        QVERIFY2(freeSpace.contains(place), qPrintable(control->objectName()));
        QVERIFY(control->isVisible());
    }
    QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("statisticsButton"))->text(),
             QStringLiteral("营业统计"));
    QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("exportButton"))->text(),
             QStringLiteral("导出CSV"));
    // The window's own controls keep their places at the default size (the
    // window first opened fitted to the narrower offscreen screen).
    m_window->resize(1276, 669);
    // Checked first, so the geometry checks below are made at the intended size and not a clamped
    // one.
    QCOMPARE(m_window->size(), QSize(1276, 669));
    // QTRY because the layout applies the new size in later events.
    QTRY_COMPARE(table()->geometry(), QRect(157, 10, 1103, 621));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("countLabel"))->geometry(), QRect(10, 600, 140, 30));
    QCOMPARE(countText(), QStringLiteral("共 9 条记录"));
}

void TestHistoryBooks::searchFiltersByNameOrTimeAndTheCountFollows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("name") << QStringLiteral("A01") << strings({"A01", "A01"});
    // Matching ignores case: "a0" finds every A0x name but not the 包间 rows.
    QTest::newRow("name, other case") << QStringLiteral("a0") << strings({"A01", "A02", "A01", "A03", "A04", "A02"});
    QTest::newRow("Chinese name part") << QStringLiteral("包间") << strings({"包间1", "包间"});
    QTest::newRow("date of start or end") << QStringLiteral("2025/07/05") << strings({"包间1", "A01", "包间"});
    QTest::newRow("day and hour") << QStringLiteral("07/04 19:") << strings({"A01"});
    // A02's last checkout ends on 08/01, so end times are searched as well as start times.
    QTest::newRow("across the month end") << QStringLiteral("08/01") << strings({"A02"});
    // "100" appears in fee texts such as "￥100 元", yet no row matches, so fee columns are not
    // searched.
    QTest::newRow("fee texts are not searched") << QStringLiteral("100") << QStringList();
    QTest::newRow("nothing matches") << QStringLiteral("不存在") << QStringList();
}

void TestHistoryBooks::searchFiltersByNameOrTimeAndTheCountFollows()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    openAndChoose("202507.WD");

    typeInto(searchBox(), typed);

    // Compared at once, with no QTRY, so filtering follows each keystroke synchronously.
    QCOMPARE(column(0), names);
    QCOMPARE(countText(), QStringLiteral("共 %1 条记录").arg(names.size()));

    searchBox()->clear();
    QCOMPARE(table()->model()->rowCount(), 9);
    QCOMPARE(countText(), QStringLiteral("共 9 条记录"));
}

void TestHistoryBooks::theSearchStaysWhenAnotherMonthIsChosen()
{
    openAndChoose("202507.WD");
    typeInto(searchBox(), QStringLiteral("A01"));
    QCOMPARE(countText(), QStringLiteral("共 2 条记录"));

    auto *months = m_window->findChild<QListWidget *>(QStringLiteral("monthList"));
    // The June month is listed first; the A01 filter carries over and leaves its one checkout.
    months->setCurrentRow(0);  // 202506.WD: one A01 checkout

    QTRY_COMPARE(countText(), QStringLiteral("共 1 条记录"));
    // Column 2 holds the end time.
    QCOMPARE(column(2), strings({"2025/06/30 23:30:00"}));
}

void TestHistoryBooks::titlesSortByTheColumnsOwnOrderThenBackToFileOrder_data()
{
    QTest::addColumn<int>("sortedColumn");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");

    // Text that the column's order cannot read comes first, by text; equal
    // values keep file order. As text, "100 元" would come before "70 元".
    QTest::newRow("money by amount")
            << 10 << strings({"", "", "0 元", "￥70 元", "￥90 元", "￥100 元", "￥100元", "￥120 元", "￥120 元"})
            << strings({"￥120 元", "￥120 元", "￥100 元", "￥100元", "￥90 元", "￥70 元", "0 元", "", ""});
    // As text, "5 时" would come after "18 时".
    QTest::newRow("durations by length")
            << 3
            << strings({"", "2025/07/05 13:00:00", "1 时 0 分 0 秒", "1 时 0 分 0 秒", "2 时 30 分 0 秒",
                        "2 时 30 分 15 秒", "5 时 0 分 0 秒", "5 时 22 分 31 秒", "6 时 5 分 0 秒"})
            << strings({"6 时 5 分 0 秒", "5 时 22 分 31 秒", "5 时 0 分 0 秒", "2 时 30 分 15 秒",
                        "2 时 30 分 0 秒", "1 时 0 分 0 秒", "1 时 0 分 0 秒", "2025/07/05 13:00:00", ""});
    // Worked order: "", "" and the unreadable "1 小时 0 分" come first by text; "未超时" ranks as zero,
    // then 30, 60, 82 and 125 minutes. Descending puts the unreadable texts last, in reverse.
    QTest::newRow("overtime, none counting as zero")
            << 5
            << strings({"", "", "1 小时 0 分", "未超时", "未超时", "0 时 30 分", "1 时 0 分", "1 时 22 分", "2 时 5 分"})
            << strings({"2 时 5 分", "1 时 22 分", "1 时 0 分", "0 时 30 分", "未超时", "未超时", "1 小时 0 分", "", ""});
}

void TestHistoryBooks::titlesSortByTheColumnsOwnOrderThenBackToFileOrder()
{
    QFETCH(int, sortedColumn);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    openAndChoose("202507.WD");
    // Taken before any click, so it can be compared with the order after the third click.
    const QStringList fileOrder = column(sortedColumn);
    QHeaderView *header = table()->horizontalHeader();

    // Clicks cycle ascending, descending, then back to file order with the indicator hidden.
    clickTitle(sortedColumn);
    QCOMPARE(column(sortedColumn), ascending);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickTitle(sortedColumn);
    QCOMPARE(column(sortedColumn), descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    clickTitle(sortedColumn);
    QCOMPARE(column(sortedColumn), fileOrder);
    // File order again; the blank line shows an empty name.
    QCOMPARE(column(0), strings({"A01", "A02", "包间1", "A01", "包间", "", "A03", "A04", "A02"}));
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(countText(), QStringLiteral("共 9 条记录"));
}

void TestHistoryBooks::timesSortChronologicallyWhateverTheirForm()
{
    // The times vary in zero padding. As text, the order would be C ("2025/07/09 8…"), A
    // ("2025/07/10…"), B ("2025/7/9…"); chronologically it is C, B, A.
    const char *lines[] = {
        "A@2025/07/10 09:00:00@2025/07/10 10:00:00@1 时 0 分 0 秒@4 小时 0 分@未超时@30 分钟@20 元 / 小时@70 元@0 元@￥70 元",
        "B@2025/7/9 23:00:00@2025/7/9 23:30:00@0 时 30 分 0 秒@4 小时 0 分@未超时@30 分钟@20 元 / 小时@70 元@0 元@￥70 元",
        "C@2025/07/09 8:00:00@2025/07/09 8:10:00@0 时 10 分 0 秒@4 小时 0 分@未超时@30 分钟@20 元 / 小时@70 元@0 元@￥70 元",
    };
    QByteArray month;
    for (const char *line : lines)
        month += gbk(line) + "\r\n";
    writeFileBytes(historyFolder() + "202507.WD.txt", month);
    openAndChoose("202507.WD");

    clickTitle(2);
    QCOMPARE(column(0), strings({"C", "B", "A"}));
    // A first click on another column sorts ascending again; the second click on it descends,
    // giving A, B, C.
    clickTitle(1);
    QCOMPARE(column(0), strings({"C", "B", "A"}));
    clickTitle(1);
    QCOMPARE(column(0), strings({"A", "B", "C"}));
}

void TestHistoryBooks::exportSavesTheRowsShownUnderTheTitles()
{
    openAndChoose("202507.WD");
    // The filter leaves A01's two rows, and the export holds only those, in the shown order.
    typeInto(searchBox(), QStringLiteral("A01"));
    clickTitle(10);
    clickTitle(10);  // descending: the 120 first
    ScratchFile target(gbk("记录.csv").constData());
    // The driver is handed the target path; the test later reads from it the file name the window
    // suggested and the icons and texts of the message boxes shown.
    ModalDriver driver(gbkToUnicode(target.path()));

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);

    QVERIFY(driver.suggestedFile.endsWith(QStringLiteral("/202507-记录.csv")));
    QCOMPARE(driver.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    // A UTF-8 BOM comes first. The numeric columns are derived: 6 时 5 分 0 秒 gives 365 minutes; 5 时
    // 22 分 31 秒 gives 322 + 31/60 = 322.516…, written 322.52; overtime 2 时 5 分 gives 125; "￥120 元"
    // gives 120.
    const QByteArray expected =
            "\xef\xbb\xbf"
            "名称,开始时间,结束时间,使用时长,初始时段,超时时长,最小单位,超时单价,初始费用,超时费用,总费用,"
            "使用时长(分钟),超时时长(分钟),初始费用(元),超时费用(元),总费用(元)\r\n"
            "A01,2025/07/05 10:00:00,2025/07/05 16:05:00,6 时 5 分 0 秒,4 小时 0 分,2 时 5 分,30 分钟,"
            "20 元 / 小时,70 元,50 元,￥120 元,365,125,70,50,120\r\n"
            "A01,2025/07/04 14:03:09,2025/07/04 19:25:40,5 时 22 分 31 秒,4 小时 0 分,1 时 22 分,30 分钟,"
            "20 元 / 小时,70 元,30 元,￥100 元,322.52,82,70,30,100\r\n";
    QCOMPARE(target.content(), expected);
}

void TestHistoryBooks::anExportThatCannotBeWrittenSaysWhyAndLeavesNoFile()
{
    openAndChoose("202507.WD");
    ScratchFile place;
    // A file name in Hangul inside an empty scratch folder; the export must fail, warn with the
    // chosen path, and write nothing.
    const QString foreignName = gbkToUnicode(place.folder()) + QStringLiteral("/기록.csv");
    ModalDriver driver(foreignName);

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);

    QCOMPARE(driver.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QVERIFY2(driver.messages.first().contains(foreignName), qPrintable(driver.messages.first()));
    // No partly written file may remain.
    QVERIFY(QDir(gbkToUnicode(place.folder())).isEmpty());
}

void TestHistoryBooks::statisticsOpenOnTheChosenMonth()
{
    openAndChoose("202506.WD");

    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("statisticsButton")), Qt::LeftButton);

    // The statistics window is created as a child of the history window.
    auto *statistics = m_window->findChild<StatisticsWindow *>();
    QVERIFY(statistics);
    QVERIFY(statistics->isVisible());
    QCOMPARE(statistics->windowTitle(), QStringLiteral("营业统计"));
    QTRY_COMPARE(statistics->findChild<QLabel *>(QStringLiteral("revenueValue"))->text(), QStringLiteral("80 元"));
    QCOMPARE(statistics->findChild<QComboBox *>(QStringLiteral("periodChooser"))->currentText(),
             QStringLiteral("2025年06月"));
    // The history window stays usable: the statistics window is not modal.
    QVERIFY(!statistics->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Another month and another click: the same window turns to it.
    m_window->findChild<QListWidget *>(QStringLiteral("monthList"))->setCurrentRow(1);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("statisticsButton")), Qt::LeftButton);
    // A second click reuses the existing statistics window instead of creating another.
    QCOMPARE(m_window->findChildren<StatisticsWindow *>().size(), 1);
    QTRY_COMPARE(statistics->findChild<QLabel *>(QStringLiteral("revenueValue"))->text(), QStringLiteral("460 元"));
    QCOMPARE(statistics->findChild<QComboBox *>(QStringLiteral("periodChooser"))->currentText(),
             QStringLiteral("2025年07月"));
}

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestHistoryBooks)
#include "tst_history_books.moc"
