// The statistics window on screens of several sizes: its default size where
// it fits, the screen's available area where it does not, with its buttons,
// its tables' last column and its chart inside.

#include "books/statistics_window.h"

#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

class TestStatisticsWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();
};

void TestStatisticsWindowFit::initTestCase()
{
    installFontSubstitutions();
    QCOMPARE(QGuiApplication::screens().size(), 3);
}

void TestStatisticsWindowFit::fitsTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("outerSize");  // frame included
    // The screens of main() below; the default size is 1100 x 760 plus the
    // frame of 4 x 4.
    QTest::newRow("1920 x 1080: default") << QStringLiteral("wide") << QSize(1104, 764);
    QTest::newRow("1024 x 768: narrower") << QStringLiteral("xga") << QSize(1024, 764);
    QTest::newRow("1024 x 700: narrower and lower") << QStringLiteral("low") << QSize(1024, 700);
}

void TestStatisticsWindowFit::fitsTheScreen()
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
    StatisticsWindow window(storage.store());
    QSignalSpy shown(&window, &StatisticsWindow::booksShown);
    window.move(target->geometry().topLeft() + QPoint(300, 200));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen(), target);
    QTRY_COMPARE(shown.count(), 1);

    QTRY_COMPARE(window.frameGeometry().size(), outerSize);
    QVERIFY(target->availableGeometry().contains(window.frameGeometry()));
    // What was off screen at 1024 x 768 lies inside the window.
    const auto place = [&](const char *name) {
        auto *child = window.findChild<QWidget *>(QString::fromLatin1(name));
        return child ? QRect(child->mapTo(&window, QPoint(0, 0)), child->size()) : QRect();
    };
    for (const char *name : {"exportButton", "itemTable", "periodTable", "chartView", "periodChooser"}) {
        QVERIFY2(window.rect().contains(place(name)), name);
        QVERIFY2(place(name).height() > 0 && place(name).width() > 0, name);
    }
    auto *items = window.findChild<QTableView *>(QStringLiteral("itemTable"));
    QHeaderView *header = items->horizontalHeader();
    const int share = header->count() - 1;  // 占比
    QVERIFY(header->sectionViewportPosition(share) + 20 < header->viewport()->width());
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("chartView"))->height() >= 300);
}

// Three screens side by side, as the offscreen platform reads them from a
// file.
int main(int argc, char *argv[])
{
    const QString config = QDir::temp().filePath(QStringLiteral("koravel-statistics-screens-%1.json")
                                                         .arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080},
        {"name": "xga", "x": 1920, "y": 0, "width": 1024, "height": 768},
        {"name": "low", "x": 2944, "y": 0, "width": 1024, "height": 700}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestStatisticsWindowFit test;
    const int failures = QTest::qExec(&test, argc, argv);
    QFile::remove(config);
    return failures;
}

#include "tst_statistics_window_fit.moc"
