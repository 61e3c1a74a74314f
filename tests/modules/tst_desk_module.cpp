#include "app/desk_module_loader.h"

#include "foundation/datetime.h"
#include "tests/books/books_test_support.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>
#include <QTimer>

#include <memory>

// The module of the statistics and the receipts, loaded from its file beside
// this program as the program loads it. Nothing of the module's code is
// linked into this test: all of it comes from the file.
class TestDeskModule : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theModuleOpensTheStatisticsOnTheProgramsData();
    void theModulePrintsThroughItsPreview();
    void aFileThatIsNoModuleIsAFailure_data();
    void aFileThatIsNoModuleIsAFailure();

private:
    const DeskModule *loaded();

    std::unique_ptr<TestStorage> m_storage;
};

void TestDeskModule::init()
{
    // Today is 2025-08-01 10:00:00.
    setFixedCurrentDateTime(*dateTimeFromFields({2025, 8, 1, 10, 0, 0}));
    m_storage = std::make_unique<TestStorage>();
    writeFileBytes(historyFolder() + "202507.WD.txt", fixtureBytes("books/202507.WD.txt"));
    writeFileBytes(historyFolder() + "202506.WD.txt", fixtureBytes("books/202506.WD.txt"));
}

void TestDeskModule::cleanup()
{
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
}

const DeskModule *TestDeskModule::loaded()
{
    const DeskModule *module = nullptr;
    const Result result = deskModule(module);
    if (!result)
        qWarning("%s", qPrintable(result.message()));
    return module;
}

void TestDeskModule::theModuleOpensTheStatisticsOnTheProgramsData()
{
    const DeskModule *module = loaded();
    QVERIFY(module);
    QCOMPARE(loaded(), module);  // loaded once

    // The figures come from the test's storage folder and clock, so the
    // module's code works on this program's state, not on copies of its own.
    const std::unique_ptr<QWidget> window(
            module->createStatisticsWindow(m_storage->store(), nullptr, BooksPeriod{BooksPeriod::Kind::Month, CalendarDay{2025, 6, 1}}, 0, {}));
    QCOMPARE(window->windowTitle(), QStringLiteral("营业统计"));
    window->show();
    const auto revenue = [&window] { return window->findChild<QLabel *>(QStringLiteral("revenueValue"))->text(); };
    QTRY_COMPARE(revenue(), QStringLiteral("80 元"));
    module->showStatisticsPeriod(window.get(), BooksPeriod{BooksPeriod::Kind::Month, CalendarDay{2025, 7, 1}});
    // July's file also holds a checkout that ended on 1 August: not July's.
    QTRY_COMPARE(revenue(), QStringLiteral("460 元"));
}

void TestDeskModule::theModulePrintsThroughItsPreview()
{
    const DeskModule *module = loaded();
    QVERIFY(module);
    QString opened;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(dialog->metaObject()->className());
            closer.stop();
            dialog->close();
        }
    });
    closer.start();
    module->printReceiptWithPreview(nullptr, exampleHistoryRecord());
    QCOMPARE(opened, QStringLiteral("QPrintPreviewDialog"));
}

void TestDeskModule::aFileThatIsNoModuleIsAFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QDir::temp().filePath(QStringLiteral("koravel-no-such-module.so"));
    QTest::newRow("no library") << QFINDTESTDATA("tst_desk_module.cpp");
    QTest::newRow("a library without the entry")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

void TestDeskModule::aFileThatIsNoModuleIsAFailure()
{
    QFETCH(QString, path);
    const DeskModule untouched{};
    const DeskModule *module = &untouched;
    const Result result = loadDeskModule(path, module);
    QVERIFY(!result);
    QVERIFY2(result.message().startsWith(QStringLiteral("程序文件不完整，无法载入“%1”（").arg(path)),
             qPrintable(result.message()));
    QVERIFY(result.message().endsWith(QStringLiteral("）。请重新安装 Koravel。")));
    QCOMPARE(module, &untouched);
}

QTEST_MAIN(TestDeskModule)
#include "tst_desk_module.moc"
