// The history window on screens of several sizes: its default size where it
// fits, the screen's available area where it does not; below its default
// width its columns narrow, the dates first, and keep their texts whole.

#include "app/window_composer.h"
#include "history/history_window.h"

#include "foundation/storage_paths.h"
#include "history/history_table_model.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

class TestHistoryWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void narrowsTheDateColumnsFirst_data();
    void narrowsTheDateColumnsFirst();
};

namespace {

// Forty checkouts, enough to need the vertical scroll bar; the last one a
// stay of more than a day, with the widest texts.
void writeBusyMonth()
{
    QByteArray month;
    const QByteArray ordinary = gbk("A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@"
                                    "1 时 22 分@30 分钟@20 元 / 小时@70 元@30 元@￥100 元\r\n");
    for (int record = 0; record < 39; ++record)
        month += ordinary;
    month += gbk("A02@2025/07/28 21:59:58@2025/07/29 23:58:59@25 时 59 分 1 秒@12 小时 0 分@"
                 "13 时 59 分@30 分钟@120 元 / 小时@240 元@1680 元@￥1920 元\r\n");
    writeFileBytes(directoryOfPath(storagePaths().historyFilePath) + "202507.WD.txt", month);
}

QList<int> defaultWidths()
{
    QList<int> widths;
    for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
        widths.append(HistoryTableModel::columnWidth(HistoryTableModel::Column(column)));
    return widths;
}

QList<int> shownWidths(const QTableView *table)
{
    QList<int> widths;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        widths.append(table->columnWidth(column));
    return widths;
}

} // namespace

void TestHistoryWindowFit::initTestCase()
{
    installFontSubstitutions();
    QCOMPARE(QGuiApplication::screens().size(), 4);
}

void TestHistoryWindowFit::fitsTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("outerSize");  // frame included
    // The screens of main() below; the default outer size is 1276 x 669 plus
    // the frame.
    QTest::newRow("1920 x 1080: default") << QStringLiteral("wide") << QSize(1280, 673);
    QTest::newRow("1024 x 768: narrower") << QStringLiteral("xga") << QSize(1024, 673);
    QTest::newRow("1280 x 673: exactly") << QStringLiteral("exact") << QSize(1280, 673);
    QTest::newRow("1280 x 600: lower") << QStringLiteral("low") << QSize(1280, 600);
}

void TestHistoryWindowFit::fitsTheScreen()
{
    QFETCH(QString, screen);
    QFETCH(QSize, outerSize);
    TestStorage storage;
    QScreen *target = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->name() == screen)
            target = candidate;
    }
    QVERIFY(target);
    HistoryWindow window(storage.store(), historyWindowParts(storage.store()));
    window.move(target->geometry().topLeft() + QPoint(300, 200));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen(), target);
    const QSize frame = window.frameGeometry().size() - window.size();
    QCOMPARE(frame, QSize(4, 4));

    QTRY_COMPARE(window.frameGeometry().size(), outerSize);
    QVERIFY(target->availableGeometry().contains(window.frameGeometry()));
    // The table takes what the window gains or loses; the column on the left
    // keeps its places.
    const QSize change = window.size() - QSize(1276, 669);
    auto *table = window.findChild<QTableView *>(QStringLiteral("recordTable"));
    QTRY_COMPARE(table->geometry(), QRect(157, 10, 1103 + change.width(), 621 + change.height()));
    QCOMPARE(window.findChild<QListWidget *>(QStringLiteral("monthList"))->geometry(),
             QRect(9, 10, 140, 370));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("countLabel"))->geometry(), QRect(10, 600, 140, 30));
    // The note on a damaged file stays in the margin under the table.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("unreadableLabel"))->geometry(),
             QRect(10, 634 + change.height(), 1250 + change.width(), 30));
}

void TestHistoryWindowFit::narrowsTheDateColumnsFirst_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("atDefault");       // every column at its default
    QTest::addColumn<bool>("othersAtDefault"); // all but the dates at their defaults
    QTest::addColumn<bool>("allInView");       // 总费用 whole, no horizontal scrolling

    QTest::newRow("wider than the default") << 1500 << true << true << true;
    QTest::newRow("the default") << 1276 << true << true << true;
    QTest::newRow("1 px less: a date column gives it") << 1275 << false << true << true;
    QTest::newRow("40 px less: the dates give it") << 1236 << false << true << true;
    QTest::newRow("a 1024 px screen less the frame") << 1020 << false << false << true;
    QTest::newRow("far too narrow: texts stay whole") << 700 << false << false << false;
}

void TestHistoryWindowFit::narrowsTheDateColumnsFirst()
{
    QFETCH(int, windowWidth);
    QFETCH(bool, atDefault);
    QFETCH(bool, othersAtDefault);
    QFETCH(bool, allInView);
    TestStorage storage;
    writeBusyMonth();
    HistoryWindow window(storage.store(), historyWindowParts(storage.store()));
    window.move(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The month chosen at the default size, then the window resized, as an
    // operator does.
    window.findChild<QListWidget *>(QStringLiteral("monthList"))->setCurrentRow(0);
    auto *table = window.findChild<QTableView *>(QStringLiteral("recordTable"));
    QTRY_COMPARE(table->model()->rowCount(), 40);
    window.resize(windowWidth, 669);
    QTRY_VERIFY(table->verticalScrollBar()->isVisible());

    const QList<int> widths = shownWidths(table);
    const QList<int> defaultOnes = defaultWidths();
    QCOMPARE(widths == defaultOnes, atDefault);
    for (int column = 0; column < widths.size(); ++column) {
        const bool date = column == HistoryTableModel::StartTime || column == HistoryTableModel::EndTime;
        if (!date && othersAtDefault)
            QCOMPARE(widths[column], defaultOnes[column]);
        QVERIFY(widths[column] <= defaultOnes[column]);
    }
    // Every title and every text of the widest record whole, with the
    // cell's margins.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics metrics = table->fontMetrics();
    for (int column = 0; column < widths.size(); ++column) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        const QString text = table->model()->index(39, column).data().toString();
        QVERIFY2(metrics.horizontalAdvance(title) + margins <= widths[column], qPrintable(title));
        QVERIFY2(metrics.horizontalAdvance(text) + margins <= widths[column], qPrintable(text));
    }
    const int lastRightEdge = table->columnViewportPosition(HistoryTableModel::TotalFee)
                              + widths[HistoryTableModel::TotalFee];
    QCOMPARE(lastRightEdge <= table->viewport()->width(), allInView);
    QCOMPARE(table->horizontalScrollBar()->isVisible(), !allInView);
}

// Four screens side by side, as the offscreen platform reads them from a file.
int main(int argc, char *argv[])
{
    const QString config = QDir::temp().filePath(QStringLiteral("koravel-history-screens-%1.json")
                                                         .arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080},
        {"name": "xga", "x": 1920, "y": 0, "width": 1024, "height": 768},
        {"name": "exact", "x": 2944, "y": 0, "width": 1280, "height": 673},
        {"name": "low", "x": 4224, "y": 0, "width": 1280, "height": 600}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestHistoryWindowFit test;
    const int failures = QTest::qExec(&test, argc, argv);
    QFile::remove(config);
    return failures;
}

#include "tst_history_window_fit.moc"
