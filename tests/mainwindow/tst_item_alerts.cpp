#include "app/window_composer.h"
#include "billing/refresh_pass.h"
#include "colouring/cell_colorizer.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "mainwindow/item_alerts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const DateTime kNow = *dateTimeFromFields({2025, 7, 4, 19, 28, 9});

constexpr CellColors kAmber = kEndingSoonTint;
constexpr CellColors kOrange = kOvertimeTint;

ItemListModel::RowTexts listRow(const char *name, const char *status, const QByteArray &start)
{
    return {"1", name, status, start, storedtext::kNone, storedtext::kNone, "30", "20"};
}

RefreshRowTexts running(AlertPhase phase)
{
    RefreshRowTexts texts;
    texts.running = true;
    texts.alertPhase = phase;
    return texts;
}

// One item section as the item editor writes it, 240 minutes for 70.
QByteArray section(const char *name, const char *status, const QByteArray &startTime)
{
    return gbk("[") + gbk(name) + gbk("]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=")
            + gbk(status) + gbk("\r\n开始时间=") + startTime + "\r\n";
}

QByteArray startedMinutesAgo(int minutes)
{
    return startTimeText(kNow - minutes / 1440.0);
}

// A list with its colorizer and alerts, as the main window holds them.
struct AlertedList {
    AlertedList()
    {
        view.setModel(&model);
        colorizer.setWindows(&window, &view);
        colorizer.attach();
    }
    QWidget window;
    ItemListModel model;
    QTableView view{&window};
    CellColorizer colorizer;
    ItemAlerts alerts{colorizer, model, &window};
};

} // namespace

Q_DECLARE_METATYPE(std::optional<CellColors>)

class TestItemAlerts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void tintsTheNameCellByPhaseAndWarnsOncePerPhase();
    void reloadedRowsKeepTheTintOfTheirOwnUse();
    void manyWarningsOfOnePassComeAsOneNotice();
    void mainWindowTintsWarnsAndTellsTheNextFeeChange();
    void tintsDifferInBrightness_data();
    void tintsDifferInBrightness();
};

void TestItemAlerts::initTestCase()
{
    installFontSubstitutions();
}

void TestItemAlerts::cleanup()
{
    setFixedCurrentDateTime(std::nullopt);
}

void TestItemAlerts::tintsTheNameCellByPhaseAndWarnsOncePerPhase()
{
    AlertedList list;
    ItemListModel &model = list.model;
    CellColorizer &colorizer = list.colorizer;
    ItemAlerts &alerts = list.alerts;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy notices(&alerts, &ItemAlerts::noticeGiven);

    model.reload({listRow("A", storedtext::kInUse, "t1"), listRow("B", storedtext::kIdle, storedtext::kNone),
                  listRow("C", storedtext::kInUse, "t3")});
    colorizer.setCellColors(0, ItemListModel::Status, kBlack, kInUseGreen);
    RefreshPassResult pass;
    pass.rows = {running(AlertPhase::EndingSoon), RefreshRowTexts{}, running(AlertPhase::Overtime)};
    alerts.applyPass(pass);
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Name), std::optional(kAmber));
    QCOMPARE(colorizer.cellColors(1, ItemListModel::Name), std::nullopt);
    QCOMPARE(colorizer.cellColors(2, ItemListModel::Name), std::optional(kOrange));
    // The status cell keeps its own colours.
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Status), std::optional(CellColors{kBlack, kInUseGreen}));
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices[0].at(1).toString(), QStringLiteral("【A】初始时段将在 10 分钟内结束。"));
    QCOMPARE(notices[1].at(1).toString(), QStringLiteral("【C】初始时段已结束，开始计超时费。"));

    alerts.applyPass(pass);
    QCOMPARE(notices.size(), 2);

    pass.rows[0] = running(AlertPhase::Overtime);
    alerts.applyPass(pass);
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Name), std::optional(kOrange));
    QCOMPARE(notices.size(), 3);

    // Alerts switched off: the passes give no phase, the tints go.
    alerts.setSettings(AlertSettings{false, 10});
    pass.rows = {running(AlertPhase::None), RefreshRowTexts{}, running(AlertPhase::None)};
    alerts.applyPass(pass);
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Name), std::nullopt);
    QCOMPARE(colorizer.cellColors(2, ItemListModel::Name), std::nullopt);
    QCOMPARE(notices.size(), 3);
}

void TestItemAlerts::reloadedRowsKeepTheTintOfTheirOwnUse()
{
    AlertedList list;
    ItemListModel &model = list.model;
    CellColorizer &colorizer = list.colorizer;
    ItemAlerts &alerts = list.alerts;

    model.reload({listRow("A", storedtext::kInUse, "t1"), listRow("C", storedtext::kInUse, "t3")});
    RefreshPassResult pass;
    pass.rows = {running(AlertPhase::EndingSoon), running(AlertPhase::Overtime)};
    alerts.applyPass(pass);

    // A was deleted from the file by hand: C moves up and takes its tint along.
    model.reload({listRow("C", storedtext::kInUse, "t3")});
    alerts.retint();
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Name), std::optional(kOrange));

    // C checked out: idle now, untinted at once.
    model.reload({listRow("C", storedtext::kIdle, storedtext::kNone)});
    alerts.retint();
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Name), std::nullopt);
}

// A list read with many uses already overdue warns once, counting them;
// up to three warnings of a pass still come one by one.
void TestItemAlerts::manyWarningsOfOnePassComeAsOneNotice()
{
    AlertedList list;
    QSignalSpy notices(&list.alerts, &ItemAlerts::noticeGiven);
    QList<ItemListModel::RowTexts> rows;
    RefreshPassResult pass;
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        rows.append(listRow(name, storedtext::kInUse, "t1"));
        pass.rows.append(running(AlertPhase::Overtime));
    }
    rows.append(listRow("F", storedtext::kInUse, "t1"));
    pass.rows.append(running(AlertPhase::EndingSoon));
    list.model.reload(rows);
    list.alerts.applyPass(pass);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].at(1).toString(),
             QStringLiteral("5 个项目初始时段已结束，开始计超时费：【A】、【B】、【C】等。\n"
                            "1 个项目初始时段将在 10 分钟内结束：【F】。"));
    list.alerts.applyPass(pass);
    QCOMPARE(notices.size(), 1);

    // Three warnings due in the same second: three notices.
    pass.rows[5] = running(AlertPhase::Overtime);
    pass.rows[3] = running(AlertPhase::EndingSoon);
    pass.rows[4] = running(AlertPhase::EndingSoon);
    list.alerts.applyPass(pass);
    QCOMPARE(notices.size(), 4);
    QCOMPARE(notices[3].at(1).toString(), QStringLiteral("【F】初始时段已结束，开始计超时费。"));
}

void TestItemAlerts::mainWindowTintsWarnsAndTellsTheNextFeeChange()
{
    TestStorage storage;
    // S1's period ends in 5 minutes, S2 is 20 minutes over, S3 has 3 hours to go.
    storage.writeSettings(section("S1", "使用中", startedMinutesAgo(235))
                          + section("S2", "使用中", startedMinutesAgo(260))
                          + section("S3", "使用中", startedMinutesAgo(60))
                          + section("S4", "空闲中", storedtext::kNone));
    setFixedCurrentDateTime(kNow);
    MainWindow window(storage.store(), mainWindowOpeners(storage.store()));
    // Before any event is served, so no pass can come first.
    QSignalSpy notices(window.itemAlerts(), &ItemAlerts::noticeGiven);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CellColorizer &colorizer = window.cellColorizer();

    auto *settingsButton = window.findChild<QPushButton *>();
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("设置"))
            settingsButton = button;
    }
    QCOMPARE(settingsButton->text(), QStringLiteral("设置"));
    QCOMPARE(settingsButton->geometry(), QRect(710, 5, 55, 30));
    QVERIFY(settingsButton->isVisible());

    QTRY_COMPARE(colorizer.cellColors(0, ItemListModel::Name), std::optional(kAmber));
    QCOMPARE(colorizer.cellColors(1, ItemListModel::Name), std::optional(kOrange));
    QCOMPARE(colorizer.cellColors(2, ItemListModel::Name), std::nullopt);
    QCOMPARE(colorizer.cellColors(3, ItemListModel::Name), std::nullopt);
    QCOMPARE(colorizer.cellColors(0, ItemListModel::Status), std::optional(CellColors{kBlack, kInUseGreen}));
    QCOMPARE(notices.size(), 2);

    // 19:28:09 less 235 minutes is 15:33:09; the fee first rises 241 minutes in.
    const QAbstractItemModel *model = window.itemListModel();
    QCOMPARE(model->index(0, ItemListModel::Fee).data(Qt::ToolTipRole).toString(),
             QStringLiteral("下次加费：19:34:09 起 ￥80"));
    QCOMPARE(model->index(1, ItemListModel::Fee).data(Qt::ToolTipRole).toString(),
             QStringLiteral("下次加费：19:39:09 起 ￥90"));
    QVERIFY(model->index(3, ItemListModel::Fee).data(Qt::ToolTipRole).isNull());
    // The tinted rows tell how long is left or over; the others nothing.
    QCOMPARE(model->index(0, ItemListModel::Name).data(Qt::ToolTipRole).toString(), QStringLiteral("还剩 5 分钟"));
    QCOMPARE(model->index(1, ItemListModel::Name).data(Qt::ToolTipRole).toString(),
             QStringLiteral("已超时 20 分钟"));
    QVERIFY(model->index(2, ItemListModel::Name).data(Qt::ToolTipRole).isNull());
    QVERIFY(model->index(3, ItemListModel::Name).data(Qt::ToolTipRole).isNull());
    // No tray here: the status bar tells the last warning instead.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QCOMPARE(window.noticeLabel()->text(), QStringLiteral("【S2】初始时段已结束，开始计超时费。"));

    // Drawn too: the name column has a delegate of its own (for its cut
    // names), which must draw the tints as the list's would.
    window.itemListView()->selectionModel()->clear();
    const QImage list = window.itemListView()->viewport()->grab().toImage();
    const auto backgroundOf = [&](int row) {
        const QRect cell = window.itemListView()->visualRect(model->index(row, ItemListModel::Name));
        return list.pixelColor(cell.left() + 2, cell.top() + 2);
    };
    QCOMPARE(backgroundOf(0), colorFromRef(kAmber.background));
    QCOMPARE(backgroundOf(1), colorFromRef(kOrange.background));
    QCOMPARE(backgroundOf(2), backgroundOf(3));

    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(window.grab().save(folder + QStringLiteral("/main-window-alerts.png")));
    }

    // Six minutes later S1 is in overtime; one more warning, then quiet.
    setFixedCurrentDateTime(kNow + 6 / 1440.0);
    QTRY_COMPARE(colorizer.cellColors(0, ItemListModel::Name), std::optional(kOrange));
    QTRY_COMPARE(notices.size(), 3);
    QCOMPARE(model->index(0, ItemListModel::Name).data(Qt::ToolTipRole).toString(), QStringLiteral("已超时 1 分钟"));
    QCOMPARE(window.noticeLabel()->text(), QStringLiteral("【S1】初始时段已结束，开始计超时费。"));
    QTest::qWait(1500);
    QCOMPARE(notices.size(), 3);
}

void TestItemAlerts::tintsDifferInBrightness_data()
{
    QTest::addColumn<ColorRef>("first");
    QTest::addColumn<ColorRef>("second");
    QTest::addColumn<double>("least");
    // 3:1 is what tells two fields apart without their hue; 4.5:1 keeps
    // text readable. The amber stands off a plain row's white by less, as a
    // light tint must to carry black text, but by more than the old amber
    // and orange stood off each other (1.5:1).
    QTest::newRow("ending soon / overtime") << kEndingSoonTint.background << kOvertimeTint.background << 3.0;
    QTest::newRow("ending soon / plain row") << kEndingSoonTint.background << kWhite << 2.0;
    QTest::newRow("overtime / plain row") << kOvertimeTint.background << kWhite << 3.0;
    QTest::newRow("overtime / in-use status") << kOvertimeTint.background << kInUseGreen << 3.0;
    QTest::newRow("ending soon text") << kEndingSoonTint.text << kEndingSoonTint.background << 4.5;
    QTest::newRow("overtime text") << kOvertimeTint.text << kOvertimeTint.background << 4.5;
}

// Colour-blind operators tell the tints apart by their brightness.
void TestItemAlerts::tintsDifferInBrightness()
{
    QFETCH(ColorRef, first);
    QFETCH(ColorRef, second);
    QFETCH(double, least);
    QVERIFY2(contrastRatio(first, second) >= least, qPrintable(QString::number(contrastRatio(first, second))));
}

QTEST_MAIN(TestItemAlerts)
#include "tst_item_alerts.moc"
