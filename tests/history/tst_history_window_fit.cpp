// The history window on screens of several sizes: its default size where it
// fits, the screen's available area where it does not.

#include "app/window_composer.h"
#include "history/history_window.h"

#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTableView>
#include <QTest>

class TestHistoryWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();
};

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
    HistoryWindow window(historyWindowParts());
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
