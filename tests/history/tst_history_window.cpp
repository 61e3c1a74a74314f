/*
 * Drives the history window through its widgets, as a user would. Month files are written into the
 * TestStorage history folder, and the window is built from the storage and shown. A month is
 * chosen by clicking its entry in the month list, and the test waits until the count label and the
 * table model show the result. Widgets are found by object name. A QAbstractItemModelTester
 * watches the table model for the whole life of each window. init gives each test function a fresh
 * storage, and cleanup destroys the window before that storage. Results are awaited with QTRY_
 * macros, because a chosen month is read in the background and shown later.
 */
#include "history/history_window.h"

#include "app/window_composer.h"
#include "foundation/storage_paths.h"
#include "history/history_table_model.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QByteArray historyFolder()
{
    // The returned folder ends with a separator, so file names are appended to it directly.
    return directoryOfPath(storagePaths().historyFilePath);
}

void writeMonth(const char *fileName, const QByteArray &bytes)
{
    // Writes the month file into the current storage's history folder.
    writeFileBytes(historyFolder() + fileName, bytes);
}

// This is source text. Each test passes it through gbk() before writing it. It has eleven fields
// and ends in CR LF.
const char kExampleLine[] = "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@"
                            "1 时 22 分@30 分钟@20 元 / 小时@70 元@30 元@￥100 元\r\n";

} // namespace

// QTest runs the private slots as test functions and calls init before and cleanup after each one.
// A slot ending in _data supplies the rows for the slot of the same name.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTheMonthFilesOldestFirstWithNothingChosen();
    void choosingAMonthShowsItsRecordsByTheReadingRules();
    void damagedLinesAreCountedAndHideNothingAfterThem_data();
    void damagedLinesAreCountedAndHideNothingAfterThem();
    void comingBackToAMonthReadsItAgain();
    void aMonthFileThatIsGoneShowsNoRecords();
    void aMonthFileThatCannotBeReadSaysWhy();
    void anEmptyHistoryFolderGivesAnEmptyList();
    void aLongMonthIsReadBesideTheWindowAndTheLatestChoiceWins();
    void escapeAndCtrlWCloseTheWindow_data();
    void escapeAndCtrlWCloseTheWindow();

private:
    void openHistory();
    // Two months of one record each; July read, then June chosen.
    void showJulyThenJune();
    void choose(const QString &entry);
    QListWidget *monthList() const { return m_window->findChild<QListWidget *>(QStringLiteral("monthList")); }
    QAbstractItemModel *table() const
    {
        return m_window->findChild<QTableView *>(QStringLiteral("recordTable"))->model();
    }
    QString countText() const { return m_window->findChild<QLabel *>(QStringLiteral("countLabel"))->text(); }
    QLabel *unreadableLabel() const { return m_window->findChild<QLabel *>(QStringLiteral("unreadableLabel")); }
    QStringList rowTexts(int row) const;

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<HistoryWindow> m_window;
};

void TestHistoryWindow::init()
{
    m_storage = std::make_unique<TestStorage>();
}

void TestHistoryWindow::cleanup()
{
    // The window goes first, because it was built from the storage's store.
    m_window.reset();
    m_storage.reset();
}

void TestHistoryWindow::openHistory()
{
    // The window gets the store and the parts that historyWindowParts builds from it.
    m_window = std::make_unique<HistoryWindow>(m_storage->store(), historyWindowParts(m_storage->store()));
    // The tester is parented to the window, so it is destroyed with the window. It turns any model
    // rule it sees broken into a QtTest failure.
    new QAbstractItemModelTester(table(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_window.get());
    m_window->show();
    // Waiting until the window is exposed lets later clicks land on mapped widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHistoryWindow::showJulyThenJune()
{
    writeMonth("202506.WD.txt", gbk(kExampleLine));
    writeMonth("202507.WD.txt", gbk(kExampleLine));
    openHistory();
    choose(QStringLiteral("202507.WD"));
    // July's row is awaited, so June is chosen only after July is fully shown.
    QTRY_COMPARE(countText(), QStringLiteral("共 1 条记录"));
    choose(QStringLiteral("202506.WD"));
}

void TestHistoryWindow::choose(const QString &entry)
{
    const QList<QListWidgetItem *> found = monthList()->findItems(entry, Qt::MatchExactly);
    // The entry text must match exactly one item.
    QCOMPARE(found.size(), 1);
    const QRect place = monthList()->visualItemRect(found.first());
    // The click goes to the centre of the item inside the list's viewport, where a real mouse
    // click would land.
    QTest::mouseClick(monthList()->viewport(), Qt::LeftButton, {}, place.center());
    // The clicked entry must have become the current item.
    QCOMPARE(monthList()->currentItem(), found.first());
}

QStringList TestHistoryWindow::rowTexts(int row) const
{
    QStringList texts;
    // Every column is read, empty cells included, so a missing field shows as an empty string.
    for (int column = 0; column < table()->columnCount(); ++column)
        texts.append(table()->index(row, column).data().toString());
    return texts;
}

void TestHistoryWindow::listsTheMonthFilesOldestFirstWithNothingChosen()
{
    writeMonth("202507.WD.txt", gbk(kExampleLine));
    // Empty month files are still listed.
    writeMonth("202412.WD.txt", {});
    writeMonth("202501.WD.txt", {});
    writeMonth("notes.txt", "not a month\r\n");
    // A folder named like a month file is not listed, and neither is notes.txt.
    QVERIFY(QDir().mkpath(QString::fromUtf8(historyFolder() + "202502.WD.txt")));

    openHistory();

    QStringList entries;
    for (int i = 0; i < monthList()->count(); ++i)
        entries.append(monthList()->item(i)->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("202412.WD"), QStringLiteral("202501.WD"),
                                   QStringLiteral("202507.WD")}));
    QVERIFY(monthList()->selectedItems().isEmpty());
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(countText(), QStringLiteral("共 0 条记录"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("历史记录"));
    // The table always has eleven columns, however many fields a record has.
    QCOMPARE(table()->columnCount(), 11);
    QCOMPARE(table()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(table()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("总费用"));
}

void TestHistoryWindow::choosingAMonthShowsItsRecordsByTheReadingRules()
{
    QByteArray bytes = gbk(kExampleLine);
    bytes += "\r\n";                                                    // a blank line
    bytes += gbk("B@2@3@4@5@6@7@8@9@10@11\r\n").replace("B@", gbk("包@间@")); // twelve fields
    bytes += gbk("C3@2025/07/05 09:00:00@\r\n");                        // empty last field dropped
    bytes += gbk("D4@@x\r\n");                                          // empty field in between
    // The literal is built with its length, which keeps the embedded zero. sizeof minus one drops
    // only the terminating zero.
    static const char zeroInside[] = "E5@1\r\n\0F6@1\r\n";                 // a damaged line gives no row
    bytes += QByteArray(zeroInside, sizeof zeroInside - 1);
    writeMonth("202507.WD.txt", bytes);
    openHistory();

    choose(QStringLiteral("202507.WD"));

    // Six rows: A01, the blank line, the twelve-field line, C3, D4 and E5. The line after E5
    // starts with a zero byte, so it gives no row and counts once.
    QTRY_COMPARE(countText(), QStringLiteral("共 6 条记录"));
    QCOMPARE(table()->rowCount(), 6);
    QCOMPARE(rowTexts(0), (QStringList{QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09"),
                                       QStringLiteral("2025/07/04 19:25:40"), QStringLiteral("5 时 22 分 31 秒"),
                                       QStringLiteral("4 小时 0 分"), QStringLiteral("1 时 22 分"),
                                       QStringLiteral("30 分钟"), QStringLiteral("20 元 / 小时"),
                                       QStringLiteral("70 元"), QStringLiteral("30 元"), QStringLiteral("￥100 元")}));
    // A line with no fields still shows as a row of eleven empty cells.
    QCOMPARE(rowTexts(1), QStringList(11, QString()));
    // The twelfth field, "11", has no column, so the row ends at "10".
    QCOMPARE(rowTexts(2), (QStringList{QStringLiteral("包"), QStringLiteral("间"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                       QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                       QStringLiteral("9"), QStringLiteral("10")}));
    QStringList third(11, QString());
    third[0] = QStringLiteral("C3");
    third[1] = QStringLiteral("2025/07/05 09:00:00");
    QCOMPARE(rowTexts(3), third);
    QStringList fourth(11, QString());
    fourth[0] = QStringLiteral("D4");
    fourth[2] = QStringLiteral("x");
    QCOMPARE(rowTexts(4), fourth);
    QCOMPARE(rowTexts(5).first(), QStringLiteral("E5"));
    QVERIFY(unreadableLabel()->isVisible());
    QCOMPARE(unreadableLabel()->text(), QStringLiteral("另有 1 行无法读取"));
}

void TestHistoryWindow::damagedLinesAreCountedAndHideNothingAfterThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("unreadable");

    const QByteArray a = gbk(kExampleLine);
    const QByteArray b = gbk(kExampleLine).replace("A01", "B02");
    const QByteArray zeros(4, '\0');
    QTest::newRow("intact") << a + b << QStringList{QStringLiteral("A01"), QStringLiteral("B02")} << QString();
    // The record cut after 30 bytes still shows as A01, because reading stops at the zero bytes.
    // It counts as one unreadable line, and B02 after it is read in full.
    QTest::newRow("zero bytes cut a record short")
            << a + a.left(30) + zeros + "\r\n" + b
            << QStringList{QStringLiteral("A01"), QStringLiteral("A01"), QStringLiteral("B02")}
            << QStringLiteral("另有 1 行无法读取");
    // The zeros form four lines: the first line, two lines after A01, and the unterminated end
    // after B02. That gives four unreadable lines and two records.
    QTest::newRow("zero bytes on lines of their own")
            << zeros + "\r\n" + a + zeros + "\r\n" + zeros + "\r\n" + b + zeros
            << QStringList{QStringLiteral("A01"), QStringLiteral("B02")} << QStringLiteral("另有 4 行无法读取");
}

void TestHistoryWindow::damagedLinesAreCountedAndHideNothingAfterThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QString, unreadable);
    writeMonth("202507.WD.txt", bytes);
    openHistory();

    choose(QStringLiteral("202507.WD"));

    QTRY_COMPARE(countText(), QStringLiteral("共 %1 条记录").arg(names.size()));
    QStringList shown;
    for (int row = 0; row < table()->rowCount(); ++row)
        shown.append(table()->index(row, 0).data().toString());
    QCOMPARE(shown, names);
    // The last shown row is intact up to its final field.
    QCOMPARE(rowTexts(names.size() - 1).last(), QStringLiteral("￥100 元"));
    QCOMPARE(unreadableLabel()->isVisible(), !unreadable.isEmpty());
    if (!unreadable.isEmpty())
        QCOMPARE(unreadableLabel()->text(), unreadable);
    // The file is only read.
    QCOMPARE(readFileBytes(historyFolder() + "202507.WD.txt"), bytes);
}

void TestHistoryWindow::comingBackToAMonthReadsItAgain()
{
    writeMonth("202506.WD.txt", gbk(kExampleLine));
    writeMonth("202507.WD.txt", gbk(kExampleLine));
    openHistory();
    choose(QStringLiteral("202507.WD"));
    QTRY_COMPARE(countText(), QStringLiteral("共 1 条记录"));

    // July is rewritten while it is still shown. Moving to June and back must read the file again
    // instead of reusing the earlier rows.
    writeMonth("202507.WD.txt", gbk(kExampleLine) + gbk(kExampleLine).replace("A01", "B02"));
    choose(QStringLiteral("202506.WD"));
    choose(QStringLiteral("202507.WD"));

    QTRY_COMPARE(countText(), QStringLiteral("共 2 条记录"));
    QCOMPARE(table()->index(1, 0).data().toString(), QStringLiteral("B02"));

    // A damaged month, then an intact one: the note goes with the month.
    writeMonth("202506.WD.txt", QByteArray(1, '\0'));
    choose(QStringLiteral("202506.WD"));
    QTRY_COMPARE(countText(), QStringLiteral("共 0 条记录"));
    QVERIFY(unreadableLabel()->isVisible());
    choose(QStringLiteral("202507.WD"));
    QTRY_COMPARE(countText(), QStringLiteral("共 2 条记录"));
    // The unreadable note belongs to the month just shown, so it hides again for an intact month.
    QVERIFY(!unreadableLabel()->isVisible());
}

void TestHistoryWindow::aMonthFileThatIsGoneShowsNoRecords()
{
    showJulyThenJune();
    // July was read earlier, and it is removed before being chosen again.
    QVERIFY(QFile::remove(QString::fromUtf8(historyFolder() + "202507.WD.txt")));

    choose(QStringLiteral("202507.WD"));

    QTRY_COMPARE(countText(), QStringLiteral("共 0 条记录"));
    // A file that is gone shows no rows.
    QCOMPARE(table()->rowCount(), 0);
}

void TestHistoryWindow::aMonthFileThatCannotBeReadSaysWhy()
{
    showJulyThenJune();
    // A folder in the file's place cannot be read (unlike a file without
    // permission, which the tests' user may be allowed to read anyway).
    const QString path = QString::fromUtf8(historyFolder() + "202507.WD.txt");
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));

    choose(QStringLiteral("202507.WD"));

    QTRY_COMPARE(countText(), QStringLiteral("共 0 条记录"));
    QVERIFY(unreadableLabel()->isVisible());
    // The note starts with a fixed prefix and names the file with native separators.
    QVERIFY2(unreadableLabel()->text().startsWith(QStringLiteral("无法读取文件")), qPrintable(unreadableLabel()->text()));
    QVERIFY(unreadableLabel()->text().contains(QDir::toNativeSeparators(path)));
}

void TestHistoryWindow::anEmptyHistoryFolderGivesAnEmptyList()
{
    // Removing the folder leaves no month files to list.
    QVERIFY(QDir(QString::fromUtf8(historyFolder())).removeRecursively());

    openHistory();

    QCOMPARE(monthList()->count(), 0);
    QCOMPARE(countText(), QStringLiteral("共 0 条记录"));
}

// QTEST_MAIN builds the main function. It creates the QApplication that widget tests need and runs
// every private slot.
QTEST_MAIN(TestHistoryWindow)
// A month of 100,000 records: the window keeps serving events while it is
// read and shows that it is busy; a month chosen meanwhile is the one shown.
void TestHistoryWindow::aLongMonthIsReadBesideTheWindowAndTheLatestChoiceWins()
{
    writeMonth("202506.WD.txt", gbk(kExampleLine));
    // 100000 copies of the example line.
    writeMonth("202507.WD.txt", gbk(kExampleLine).repeated(100000));
    openHistory();
    auto *busy = m_window->findChild<QProgressBar *>(QStringLiteral("busyIndicator"));
    QVERIFY(busy);
    // The indicator stays hidden until a read starts.
    QVERIFY(!busy->isVisible());

    choose(QStringLiteral("202507.WD"));
    // Right after the click, the indicator and busy cursor show. So the click returned before the
    // read finished.
    QVERIFY(busy->isVisible());
    QCOMPARE(m_window->cursor().shape(), Qt::BusyCursor);
    bool served = false;
    QString countWhenServed;
    // A zero-delay timer fires only once the event loop is serving events again. The count it
    // records shows whether the read was already done by then.
    QTimer::singleShot(0, m_window.get(), [&] {
        served = true;
        countWhenServed = countText();
    });
    QTRY_VERIFY(served);
    QCOMPARE(countWhenServed, QStringLiteral("共 0 条记录"));
    // The long read is given up to 60 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(countText(), QStringLiteral("共 100000 条记录"), 60000);
    QVERIFY(!busy->isVisible());
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);

    // Back to the long month, and on to June before it is read.
    choose(QStringLiteral("202506.WD"));
    QTRY_COMPARE(countText(), QStringLiteral("共 1 条记录"));
    // July is chosen, then June at once, before July's long read can finish.
    choose(QStringLiteral("202507.WD"));
    choose(QStringLiteral("202506.WD"));
    // When the indicator hides, July's read is over. June's single record must still be the one
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 60000);
    QCOMPARE(countText(), QStringLiteral("共 1 条记录"));
}

void TestHistoryWindow::escapeAndCtrlWCloseTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Esc in the table") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << QStringLiteral("recordTable");
    QTest::newRow("Ctrl+W in the table") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                         << QStringLiteral("recordTable");
    // A text box keeps its own keys, but not these two.
    QTest::newRow("Esc in the search box") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << QStringLiteral("searchBox");
    QTest::newRow("Ctrl+W in the search box") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                              << QStringLiteral("searchBox");
}

void TestHistoryWindow::escapeAndCtrlWCloseTheWindow()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, focus);
    writeMonth("202507.WD.txt", gbk(kExampleLine));
    openHistory();
    choose(QStringLiteral("202507.WD"));
    // The window is activated so the key goes to it and not to another window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *focused = m_window->findChild<QWidget *>(focus);
    QVERIFY(focused);
    focused->setFocus();
    // Focus must be on the chosen widget before the key is sent.
    QCOMPARE(QApplication::focusWidget(), focused);

    QTest::keyClick(focused, Qt::Key(key), modifiers);

    // The key hid the window, whichever widget had focus.
    QVERIFY(!m_window->isVisible());
}

#include "tst_history_window.moc"
