#include "app/desk_module_loader.h"

#include "app/window_composer.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

// A program whose module file is missing (there is none beside this test):
// the commands that need it tell the operator so, and everything else stays.
class TestDeskModuleMissing : public QObject {
    Q_OBJECT

private slots:
    void theCommandsTellTheOperator_data();
    void theCommandsTellTheOperator();
};

void TestDeskModuleMissing::theCommandsTellTheOperator_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("failedCommand");
    QTest::newRow("statistics") << QStringLiteral("statisticsButton") << QStringLiteral("无法打开营业统计");
    QTest::newRow("print") << QStringLiteral("printReceiptButton") << QStringLiteral("无法打印小票");
    QTest::newRow("pdf") << QStringLiteral("saveReceiptPdfButton") << QStringLiteral("无法保存PDF");
}

void TestDeskModuleMissing::theCommandsTellTheOperator()
{
    QFETCH(QString, button);
    QFETCH(QString, failedCommand);
    TestStorage storage;
    QWidget window;
    QTableView records(&window);
    records.setModel(new QStandardItemModel(&records));
    new HistoryBooksPanel(&records, &window, statisticsWindows(storage.store()));
    addReceiptButtons(&window, QRect(0, 200, 100, 35), QRect(110, 200, 100, 35), exampleHistoryRecord(), true,
                      receiptCommands());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qsizetype windowsBefore = QApplication::topLevelWidgets().size();

    // Each click tries again, and tells again.
    for (int click = 1; click <= 2; ++click) {
        MessageBoxCatcher catcher;
        QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_COMPARE(catcher.texts().size(), 1);
        const QString text = catcher.texts().first();
        QVERIFY2(text.startsWith(failedCommand + QStringLiteral("：程序文件不完整，无法载入“%1”（")
                                                         .arg(QDir::toNativeSeparators(deskModulePath()))),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("）。请重新安装 Koravel。")), qPrintable(text));
    }
    QVERIFY(window.isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
}

QTEST_MAIN(TestDeskModuleMissing)
#include "tst_desk_module_missing.moc"
