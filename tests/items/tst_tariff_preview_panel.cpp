/*
 * Tests the table of fees per duration, first as a bare TariffPreviewModel and then as
 * TariffPreviewPanel inside ItemEditorWindow. The model has eight fixed duration rows. Its fee
 * column stays empty until a tariff is set, and one dataChanged covers the whole column. The
 * editor tests type into the real line edits key by key and read the fees back from the panel's
 * table model. They also read the text of the warning label. Each test copies the settings fixture
 * into fresh storage. openEditor puts the shared targetItemName() in place first: an empty name
 * opens a blank editor, while an item's name opens it in modify mode.
 */
#include "foundation/codepage.h"
#include "foundation/storage_paths.h"
#include "items/item_editor_window.h"
#include "items/tariff_preview_panel.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

class TestTariffPreviewPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modelListsTheDurationsAndFollowsTheTariff();
    void editorShowsTheFeesLiveAsTheTariffIsTyped();
    void aShorterUseThatCostsMoreIsWarnedOfButMaySave();
    void modifyModeShowsTheStoredTariffAtOnce();

private:
    // An empty target opens the editor for a new item; a name opens that item for changing.
    void openEditor(const QByteArray &target = {});
    QLineEdit *box(const char *name) const { return m_editor->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    // Returns the TotalFee column top to bottom, one string per duration row, with an empty string
    // where no fee is shown.
    QStringList shownFees() const;
    QString warning() const { return m_editor->findChild<QLabel *>(QStringLiteral("tariffWarning"))->text(); }
    // Clears the box and then types the new text key by key, so the panel sees every intermediate
    // value.
    void retype(const char *boxName, const QString &text);

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<ItemEditorWindow> m_editor;
};

void TestTariffPreviewPanel::initTestCase()
{
    // Runs once for the whole test case, before any editor is opened.
    installFontSubstitutions();
}

void TestTariffPreviewPanel::init()
{
    m_storage = std::make_unique<TestStorage>();
    // Each test starts from the same copied fixture, so the modify test finds 包间-豪华 as stored.
    m_storage->copySettingsFixture();
}

void TestTariffPreviewPanel::cleanup()
{
    m_editor.reset();
    m_storage.reset();
}

void TestTariffPreviewPanel::openEditor(const QByteArray &target)
{
    // Set before the editor is built so it opens in the mode each test needs.
    targetItemName() = target;
    m_editor = std::make_unique<ItemEditorWindow>(m_storage->store());
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

QStringList TestTariffPreviewPanel::shownFees() const
{
    // Fees are read through the table's model, the same data the user sees.
    const QAbstractItemModel *model = m_editor->findChild<QTableView *>(QStringLiteral("tariffPreviewTable"))->model();
    QStringList fees;
    for (int row = 0; row < model->rowCount(); ++row)
        fees << model->index(row, TariffPreviewModel::TotalFee).data().toString();
    return fees;
}

void TestTariffPreviewPanel::retype(const char *boxName, const QString &text)
{
    // Select all and Backspace leave the box empty, so typing replaces the old value instead of
    // adding to it.
    box(boxName)->selectAll();
    QTest::keyClick(box(boxName), Qt::Key_Backspace);
    typeText(box(boxName), text);
}

void TestTariffPreviewPanel::modelListsTheDurationsAndFollowsTheTariff()
{
    TariffPreviewModel model;
    // The tester checks the model's consistency rules while the test runs and reports any breach
    // as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(model.headerData(TariffPreviewModel::Duration, Qt::Horizontal).toString(), QStringLiteral("使用时长"));
    QStringList durations;
    for (int row = 0; row < model.rowCount(); ++row) {
        durations << model.index(row, TariffPreviewModel::Duration).data().toString();
        // With no tariff set, every fee cell is empty rather than zero.
        QVERIFY(model.index(row, TariffPreviewModel::TotalFee).data().toString().isEmpty());
    }
    QCOMPARE(durations, QStringList({QStringLiteral("30 分钟"), QStringLiteral("1 小时"), QStringLiteral("2 小时"),
                                     QStringLiteral("3 小时"), QStringLiteral("4 小时"), QStringLiteral("5 小时"),
                                     QStringLiteral("6 小时"), QStringLiteral("8 小时")}));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setTariff(Tariff{60, 50, 20, 25});
    // A single dataChanged signal covers all eight fee cells instead of one signal per row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, TariffPreviewModel::TotalFee));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(7, TariffPreviewModel::TotalFee));
    // Row 2 is 2 hours. With these numbers in the order the editor's boxes use, that is one hour
    // past the first 60 minutes: 25 on top of 50, giving ￥75.
    QCOMPARE(model.index(2, TariffPreviewModel::TotalFee).data().toString(), QStringLiteral("￥75"));
    // Passing nullopt clears every fee again, which is how invalid input is shown.
    model.setTariff(std::nullopt);
    QVERIFY(model.index(2, TariffPreviewModel::TotalFee).data().toString().isEmpty());
}

void TestTariffPreviewPanel::editorShowsTheFeesLiveAsTheTariffIsTyped()
{
    openEditor();
    // The window grows to the right; the form keeps its places.
    QCOMPARE(m_editor->size(), QSize(495, 365));
    QCOMPARE(box("nameEdit")->geometry(), QRect(119, 10, 151, 35));
    QCOMPARE(box("overtimePriceEdit")->geometry(), QRect(119, 230, 151, 35));
    QCOMPARE(m_editor->findChild<QPushButton *>(QStringLiteral("confirmButton"))->geometry(),
             QRect(170, 291, 100, 35));
    auto *panel = m_editor->findChild<TariffPreviewPanel *>();
    // The panel sits to the right of the form's controls and inside the window.
    QVERIFY(panel->geometry().left() >= 285);
    QVERIFY(m_editor->rect().contains(panel->geometry()));

    // A blank form has no complete tariff, so every fee cell is empty.
    QCOMPARE(shownFees(), QStringList(8, QString()));
    QVERIFY(!warning().isEmpty());  // asks for the four numbers

    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("defaultsButton")), Qt::LeftButton);
    // The defaults are 240 minutes for 70, 30-minute units and 20 an hour. Everything up to 4
    // hours costs 70. At 8 hours, 4 hours past the start cost 80, giving ￥150.
    QCOMPARE(shownFees(), QStringList({QStringLiteral("￥70"), QStringLiteral("￥70"), QStringLiteral("￥70"),
                                       QStringLiteral("￥70"), QStringLiteral("￥70"), QStringLiteral("￥90"),
                                       QStringLiteral("￥110"), QStringLiteral("￥150")}));
    QVERIFY(warning().isEmpty());

    // Key by key: what the editor would refuse shows no fees.
    retype("overtimePriceEdit", QStringLiteral("-"));
    // A lone minus sign is not a number, so the fees clear.
    QCOMPARE(shownFees(), QStringList(8, QString()));
    typeText(box("overtimePriceEdit"), QStringLiteral("5"));
    QCOMPARE(shownFees(), QStringList(8, QString()));  // no negative price
    retype("overtimePriceEdit", QStringLiteral("3"));
    // With 3 an hour, 8 hours adds 4 × 3 = 12 to 70, giving ￥82.
    QCOMPARE(shownFees().last(), QStringLiteral("￥82"));
    typeText(box("overtimePriceEdit"), QStringLiteral("0"));
    // Typing 0 after 3 makes 30 an hour, so 8 hours adds 120, giving ￥190.
    QCOMPARE(shownFees().last(), QStringLiteral("￥190"));
}

void TestTariffPreviewPanel::aShorterUseThatCostsMoreIsWarnedOfButMaySave()
{
    openEditor();
    typeText(box("nameEdit"), QStringLiteral("C9"));
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("defaultsButton")), Qt::LeftButton);
    // With 50-minute units and 60 an hour, a shorter stay can cost more than a longer one. The
    // warning has to quote both cases with their fees.
    retype("minimumUnitEdit", QStringLiteral("50"));
    retype("overtimePriceEdit", QStringLiteral("60"));
    QVERIFY2(warning().contains(QStringLiteral("4 小时 51 分钟 收 ￥170")), qPrintable(warning()));
    QVERIFY2(warning().contains(QStringLiteral("5 小时 只收 ￥130")), qPrintable(warning()));
    auto *label = m_editor->findChild<QLabel *>(QStringLiteral("tariffWarning"));
    // The warning is drawn in red.
    QVERIFY(label->styleSheet().contains(QStringLiteral("rgb(220, 0, 0)")));
    // The label must be tall enough for its wrapped text at its current width.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), "the warning is cut");

    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    // A picture is saved only when the environment variable names a folder.
    if (!folder.isEmpty())
        QVERIFY(m_editor->grab().save(folder + QStringLiteral("/editor-preview.png")));

    // Advice only: the item is added as typed.
    MessageBoxCatcher messages;
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    // Confirming shows no message box despite the warning.
    QVERIFY(messages.texts().isEmpty());
    // The stored section keeps the typed minimum unit of 50 and the defaults for the other values.
    QVERIFY(m_storage->settingsBytes().contains(gbk("[C9]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=50\r\n")));
}

void TestTariffPreviewPanel::modifyModeShowsTheStoredTariffAtOnce()
{
    openEditor(gbk("包间-豪华"));  // 120 min for 50, 15-minute units, 40 an hour
    // 包间-豪华's stored tariff is shown without any typing. From 3 hours on, each extra hour adds 40
    // to the 50 start, so 8 hours (6 hours over) costs ￥290.
    QCOMPARE(shownFees(), QStringList({QStringLiteral("￥50"), QStringLiteral("￥50"), QStringLiteral("￥50"),
                                       QStringLiteral("￥90"), QStringLiteral("￥130"), QStringLiteral("￥170"),
                                       QStringLiteral("￥210"), QStringLiteral("￥290")}));
    QVERIFY(warning().isEmpty());
}

QTEST_MAIN(TestTariffPreviewPanel)
#include "tst_tariff_preview_panel.moc"
