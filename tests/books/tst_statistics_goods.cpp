#include "books/statistics_window.h"

#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "ledger/ledger.h"
#include "tests/books/books_test_support.h"
#include "tests/support/test_support.h"

#include <QAbstractBarSeries>
#include <QAbstractItemModelTester>
#include <QAbstractScrollArea>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLegend>
#include <QMutex>
#include <QProgressBar>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

QStringList titlesOf(const QAbstractItemModel *model)
{
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    return titles;
}

// Whether the widget is a part of a table or chart (a scroll bar, a header),
// which Qt makes and names as it sees fit.
bool insideAScrollArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent))
            return true;
    }
    return false;
}

// What the window tells an operator: every widget of its own with its kind,
// name, visibility and text, the tables' titles and rows, the chart's title,
// legend, series and bars.
QStringList whatTheWindowSays(QWidget *window)
{
    QStringList said;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (insideAScrollArea(widget, window))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            text = button->text();
        else if (auto *chooser = qobject_cast<QComboBox *>(widget))
            text = chooser->currentText() + QStringLiteral(" of %1").arg(chooser->count());
        said.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                            .arg(widget->isVisible())
                            .arg(text));
        if (auto *table = qobject_cast<QTableView *>(widget)) {
            said.append(titlesOf(table->model()).join(u'|'));
            for (const QStringList &row : rowsOf(table->model()))
                said.append(row.join(u'|'));
        }
    }
    QChart *chart = window->findChild<QChartView *>(QStringLiteral("chartView"))->chart();
    said.append(chart->title() + QStringLiteral(" legend %1").arg(chart->legend()->isVisible()));
    for (QAbstractSeries *series : chart->series()) {
        said.append(QString::fromLatin1(series->metaObject()->className()));
        for (QBarSet *bars : static_cast<QAbstractBarSeries *>(series)->barSets()) {
            QStringList values;
            for (int bar = 0; bar < bars->count(); ++bar)
                values.append(QString::number(bars->at(bar)));
            said.append(bars->label() + u':' + values.join(u','));
        }
    }
    return said;
}

// Where every widget of the window is.
QList<QRect> placesIn(QWidget *window)
{
    QList<QRect> places;
    for (QWidget *widget : window->findChildren<QWidget *>())
        places.append(QRect(widget->mapTo(window, QPoint()), widget->size()));
    return places;
}

// With KORAVEL_SCREENSHOT_DIR set, saves the window there under the name.
void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(folder));
    QTest::qWait(200);  // the chart lays out its axes in later events
    QVERIFY(window->grab().save(folder + QLatin1Char('/') + name));
}

// The CSV file the export button writes.
QByteArray exportedFile(QWidget *window)
{
    ScratchFile target(gbk("统计.csv").constData());
    ModalDriver driver(gbkToUnicode(target.path()));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);
    return target.content();
}

DateTime moment(int year, int month, int day, int hour, int minute, int second)
{
    return *dateTimeFromFields({year, month, day, hour, minute, second});
}

QDateTime qMoment(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// The statistics window over the fixture months tests/data/books (July 2025:
// five checkouts worth 460 yuan ending in July, two lines that cannot be
// counted), made as the program makes it: through the composer, with the
// venue's ledger beside the settings file.
class TestStatisticsGoods : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutALedgerTheWindowIsTheTimeFeesAloneAndMakesNoLedger();
    void goodsAreSplitFromTheTimeFeesInTheFiguresTablesChartAndFile();
    void goodsAreReadBesideTheWindowAndTheLatestChoiceWins();

private:
    std::unique_ptr<QWidget> open(LedgerAccess *ledgers);
    void fillLedger(LedgerAccess &ledgers, QDate &saleDay);

    std::unique_ptr<TestStorage> m_storage;
};

void TestStatisticsGoods::init()
{
    setFixedCurrentDateTime(moment(2025, 8, 1, 10, 0, 0));
    m_storage = std::make_unique<TestStorage>();
    writeFileBytes(historyFolder() + "202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
    writeFileBytes(historyFolder() + "202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
}

void TestStatisticsGoods::cleanup()
{
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
}

// The window as the history window's 营业统计 opens it, shown with its
// figures and its months listed.
std::unique_ptr<QWidget> TestStatisticsGoods::open(LedgerAccess *ledgers)
{
    std::unique_ptr<QWidget> window(statisticsWindows(m_storage->store(), ledgers).create(nullptr, std::nullopt));
    if (!window)
        return window;
    QSignalSpy shown(window.get(), SIGNAL(booksShown()));
    QSignalSpy listed(window.get(), SIGNAL(periodsListed()));
    for (QTableView *table : window->findChildren<QTableView *>())
        new QAbstractItemModelTester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     window.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) || !QTest::qWaitFor([&] { return shown.count() == 1; })
        || !QTest::qWaitFor([&] { return listed.count() == 1; }))
        window.reset();
    // The busy bar has gone: its room goes back to the status line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window;
}

// A01's checkout of 4 July (19:25:40) with two colas and crisps, A02's of
// 1 August (03:00:00) with a water, and five waters sold over the counter
// on 15 January 2026 (the program's clock then), `saleDay`; the ledger made
// first.
void TestStatisticsGoods::fillLedger(LedgerAccess &ledgers, QDate &saleDay)
{
    Result failure = Result::success();
    Ledger *opened = ledgers.opened(failure);
    QVERIFY2(opened, qPrintable(failure.message()));
    Ledger &ledger = *opened;
    std::int64_t cola = 0;
    std::int64_t crisps = 0;
    std::int64_t water = 0;
    QVERIFY(ledger.addGood(Good{0, QStringLiteral("可乐"), 500, {}, {}, false}, cola));
    QVERIFY(ledger.addGood(Good{0, QStringLiteral("薯片"), 850, {}, {}, false}, crisps));
    QVERIFY(ledger.addGood(Good{0, QStringLiteral("矿泉水"), 300, {}, {}, false}, water));

    const auto checkOut = [&](const UseKey &use, const QList<GoodsPick> &picks, const QDateTime &end, Fen timeFee) {
        Settlement settled;
        return ledger.addToUse(use, picks) && ledger.prepareCheckout(use, end, timeFee, PaymentMethod::Cash)
               && ledger.settleCheckout(use, settled);
    };
    QVERIFY(checkOut({QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09")}, {{cola, 2}, {crisps, 1}},
                     qMoment(2025, 7, 4, 19, 25, 40), 10000));
    QVERIFY(checkOut({QStringLiteral("A02"), QStringLiteral("2025/07/31 22:00:00")}, {{water, 1}},
                     qMoment(2025, 8, 1, 3, 0, 0), 9000));
    Settlement sale;
    setFixedCurrentDateTime(moment(2026, 1, 15, 10, 0, 0));
    const bool sold = ledger.sellAtCounter({{water, 5}}, PaymentMethod::WeChat, sale).ok();
    setFixedCurrentDateTime(moment(2025, 8, 1, 10, 0, 0));
    QVERIFY(sold);
    saleDay = sale.settledAt.date();
    // The books of 2025 below hold no counter sale.
    QVERIFY(saleDay.year() != 2025);
}

// A venue that never sold goods: the window the composer makes shows and
// exports exactly what the window without goods does, and looking at the
// books makes no ledger.
void TestStatisticsGoods::withoutALedgerTheWindowIsTheTimeFeesAloneAndMakesNoLedger()
{
    const QString ledgerFile = ledgerFilePath(m_storage->settingsPath());
    LedgerAccess ledgers(ledgerFile);
    const std::unique_ptr<QWidget> timeOnly = open(nullptr);
    const std::unique_ptr<QWidget> withAccess = open(&ledgers);
    QVERIFY(timeOnly && withAccess);

    // books/statistics-202507-said.txt: what the window said of July before
    // the books knew of goods.
    const QStringList before = QString::fromUtf8(fixtureBytes("books/statistics-202507-said.txt")).trimmed().split(u'\n');
    QCOMPARE(whatTheWindowSays(withAccess.get()), before);
    QCOMPARE(whatTheWindowSays(timeOnly.get()), before);
    QCOMPARE(placesIn(withAccess.get()), placesIn(timeOnly.get()));
    QVERIFY(!withAccess->findChild<QTableView *>(QStringLiteral("goodsTable")));
    const QByteArray exported = exportedFile(withAccess.get());
    QCOMPARE(exported, exportedFile(timeOnly.get()));
    QVERIFY(exported.startsWith("\xef\xbb\xbf"
                                "日期,结账次数,营业额(元)\r\n"));
    QVERIFY(!QFile::exists(ledgerFile));
    QVERIFY(!ledgers.existing());
}

void TestStatisticsGoods::goodsAreSplitFromTheTimeFeesInTheFiguresTablesChartAndFile()
{
    LedgerAccess ledgers(ledgerFilePath(m_storage->settingsPath()));
    QDate saleDay;
    fillLedger(ledgers, saleDay);
    if (QTest::currentTestFailed())
        return;

    const std::unique_ptr<QWidget> window = open(&ledgers);
    QVERIFY(window);
    const auto figure = [&](const char *name) {
        return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    };
    const auto table = [&](const char *name) {
        return window->findChild<QTableView *>(QString::fromLatin1(name))->model();
    };

    // July: the history's figures as they were, the split under them.
    QCOMPARE(figure("revenueValue"), QStringLiteral("460 元"));
    QCOMPARE(figure("averageValue"), QStringLiteral("92.00 元"));
    QCOMPARE(figure("timeFeesValue"), QStringLiteral("460 元"));
    QCOMPARE(figure("goodsValue"), QStringLiteral("18.50 元"));
    QCOMPARE(figure("allTakingsValue"), QStringLiteral("478.50 元"));
    QCOMPARE(figure("statusLabel"), QStringLiteral("2 行无法统计"));

    QCOMPARE(titlesOf(table("periodTable")), strings({"日期", "结账次数", "台费", "商品", "合计"}));
    QCOMPARE(rowsOf(table("periodTable")),
             (QList<QStringList>{strings({"2025/07/04", "2", "170 元", "18.50 元", "188.50 元"}),
                                 strings({"2025/07/05", "3", "290 元", "0.00 元", "290.00 元"})}));
    QCOMPARE(titlesOf(table("goodsTable")), strings({"商品名称", "数量", "销售额"}));
    QCOMPARE(rowsOf(table("goodsTable")),
             (QList<QStringList>{strings({"可乐", "2", "10.00 元"}), strings({"薯片", "1", "8.50 元"})}));
    QVERIFY(window->findChild<QTableView *>(QStringLiteral("goodsTable"))->isVisible());

    // Each day's bar stacks its time fees and its goods.
    QChart *chart = window->findChild<QChartView *>(QStringLiteral("chartView"))->chart();
    QCOMPARE(chart->series().size(), 1);
    auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().first());
    QVERIFY(series);
    QCOMPARE(series->type(), QAbstractSeries::SeriesTypeStackedBar);
    QCOMPARE(series->count(), 2);
    QBarSet *time = series->barSets().at(0);
    QBarSet *goods = series->barSets().at(1);
    QCOMPARE(QStringList({time->label(), goods->label()}), strings({"台费", "商品"}));
    QCOMPARE(goods->count(), 31);
    QCOMPARE(QList<qreal>({time->at(3), goods->at(3), time->at(4), goods->at(4)}), QList<qreal>({170, 18.5, 290, 0}));
    QVERIFY(chart->legend()->isVisible());
    emit goods->hovered(true, 3);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("7月4日：台费 170 元，商品 18.50 元，结账 2 次"));
    emit goods->hovered(false, 3);

    saveScreenshot(window.get(), QStringLiteral("statistics-goods.png"));

    const QByteArray expected = "\xef\xbb\xbf"
                                "日期,结账次数,台费(元),商品(元),合计(元)\r\n"
                                "2025/07/04,2,170,18.50,188.50\r\n"
                                "2025/07/05,3,290,0.00,290.00\r\n"
                                "\r\n"
                                "项目名称,结账次数,使用时长(小时),营业额(元),占比(%)\r\n"
                                "A01,2,11.46,220,47.8\r\n"
                                "包间1,1,2.50,120,26.1\r\n"
                                "A02,1,2.50,70,15.2\r\n"
                                "包间@2,1,1.00,50,10.9\r\n"
                                "\r\n"
                                "商品名称,数量,销售额(元)\r\n"
                                "可乐,2,10.00\r\n"
                                "薯片,1,8.50\r\n";
    QCOMPARE(exportedFile(window.get()), expected);

    // The year by month: August has A02's water.
    auto *statistics = qobject_cast<StatisticsWindow *>(window.get());
    QVERIFY(statistics);
    QSignalSpy shown(statistics, &StatisticsWindow::booksShown);
    statistics->showPeriod({BooksPeriod::Kind::Year, {2025, 0, 0}});
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(rowsOf(table("periodTable")),
             (QList<QStringList>{strings({"2025/06", "1", "80 元", "0.00 元", "80.00 元"}),
                                 strings({"2025/07", "5", "460 元", "18.50 元", "478.50 元"}),
                                 strings({"2025/08", "1", "90 元", "3.00 元", "93.00 元"})}));
    QCOMPARE(figure("allTakingsValue"), QStringLiteral("651.50 元"));

    // A day of counter sales alone has its takings, not the note of a period
    // without checkouts.
    statistics->showPeriod({BooksPeriod::Kind::Day, {saleDay.year(), saleDay.month(), saleDay.day()}});
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(figure("checkoutsValue"), QStringLiteral("0"));
    QCOMPARE(figure("goodsValue"), QStringLiteral("15.00 元"));
    QCOMPARE(figure("allTakingsValue"), QStringLiteral("15.00 元"));
    QCOMPARE(rowsOf(table("periodTable")).value(0).mid(1), strings({"0", "0 元", "15.00 元", "15.00 元"}));
    QCOMPARE(rowsOf(table("goodsTable")), QList<QStringList>{strings({"矿泉水", "5", "15.00 元"})});
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("emptyNote"))->isVisible());
}

// The goods are read on the window's reading thread, through a ledger
// connection of that thread's own while the GUI thread keeps its ledger
// open; a slow read of the year, overtaken by a choice of June, shows
// nothing: June's time fees and goods are shown, together.
void TestStatisticsGoods::goodsAreReadBesideTheWindowAndTheLatestChoiceWins()
{
    LedgerAccess ledgers(ledgerFilePath(m_storage->settingsPath()));
    QDate saleDay;
    fillLedger(ledgers, saleDay);
    if (QTest::currentTestFailed())
        return;

    QMutex mutex;
    QList<QThread *> readers;
    QSemaphore yearMayEnd;
    bool yearWaited = false;
    const GoodsBooksReader read = goodsBooksReader(ledgers.place());
    const GoodsBooksReader slowYear = [&](const BooksPeriod &period, int dayStartHour, std::optional<GoodsBooks> &books) {
        {
            QMutexLocker locked(&mutex);
            readers.append(QThread::currentThread());
        }
        // Bounded, so that a read on the GUI thread fails the test instead
        // of hanging it.
        if (period.kind == BooksPeriod::Kind::Year)
            yearWaited = yearMayEnd.tryAcquire(1, 10000);
        return read(period, dayStartHour, books);
    };
    StatisticsWindow window(m_storage->store(), nullptr, std::nullopt, 0, slowYear);
    QSignalSpy shown(&window, &StatisticsWindow::booksShown);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shown.count(), 1);
    const auto figure = [&](const char *name) { return window.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(figure("goodsValue"), QStringLiteral("18.50 元"));

    auto *chooser = window.findChild<QComboBox *>(QStringLiteral("periodChooser"));
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("2025年")));
    // The year's goods read waits: the window still serves its events.
    bool served = false;
    QTimer::singleShot(0, &window, [&] { served = true; });
    QTRY_VERIFY(served);
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("2025年06月")));
    yearMayEnd.release();
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 20000);
    QVERIFY(yearWaited);
    QCOMPARE(chooser->currentText(), QStringLiteral("2025年06月"));
    QCOMPARE(figure("revenueValue"), QStringLiteral("80 元"));
    QCOMPARE(figure("goodsValue"), QStringLiteral("0.00 元"));
    QCOMPARE(figure("statusLabel"), QStringLiteral(""));
    QVERIFY(!window.findChild<QProgressBar *>(QStringLiteral("busyIndicator"))->isVisible());
    // July, the year, June: each on a thread other than the window's.
    QMutexLocker locked(&mutex);
    QCOMPARE(readers.size(), 3);
    for (QThread *reader : std::as_const(readers))
        QVERIFY(reader != window.thread());
}

QTEST_MAIN(TestStatisticsGoods)
#include "tst_statistics_goods.moc"
