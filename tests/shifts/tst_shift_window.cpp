// A shift from 开班 through the running report to 交班, driven as the
// operator does, over a SQLite ledger in a scratch folder.

#include "ledger/ledger.h"
#include "ledger/shift_report.h"
#include "shifts/open_shift_window.h"
#include "shifts/shift_window.h"
#include "tests/books/books_test_support.h"
#include "tests/items/gui_test_helpers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Looks a widget up by its object name. findChild returns null when no child has that name, and
// callers dereference the result without checking, so each name a test uses must exist in the
// window it searches.
template <typename T>
T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

// The report table's value of the row with the caption; empty when none.
QString reportValue(QWidget &window, const QString &caption)
{
    // Scans rows top to bottom and returns the value of the first row whose column 0 matches.
    // Every row up to the match must hold items in columns 0 and 1. An empty result is how the
    // tests check that a row is absent, such as 差额 in the running report.
    auto *table = child<QTableWidget>(window, "reportTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == caption)
            return table->item(row, 1)->text();
    }
    return {};
}

// One captured call of the print hook: parts() appends the report title and rows here instead of
// sending them to a printer.
struct Printed {
    QString title;
    QList<ShiftReportRow> rows;
};

} // namespace

// init and cleanup give each test its own SQLite ledger in its own scratch folder, so no shift or
// checkout carries over from one test to the next.
class TestShiftWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingAskForNameAndCashAndRefusesASecondShift();
    void aShiftFromOpenThroughTheRunningReportToItsClose();
    void closingNeedsACommentExactlyWhenTheCountDiffers_data();
    void closingNeedsACommentExactlyWhenTheCountDiffers();
    void theCheckoutsQuestionOpensAShiftOnlyWhenNoneIsOpen();
    void aShiftClosedAtAnotherDeskIsToldAndShownClosed();
    void closedShiftsAreListedByTheBusinessDayTheyOpenedOn_data();
    void closedShiftsAreListedByTheBusinessDayTheyOpenedOn();

private:
    void openShift(const QString &name, Fen cash);
    void settle(const QString &item, Fen timeFee, PaymentMethod payment);
    ShiftWindow::Parts parts();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Ledger> m_ledger;
    QList<Printed> m_printed;
};

void TestShiftWindow::init()
{
    // A new temporary folder for each test; its ledger file is ledger.sqlite inside it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const Result opened = Ledger::openFile(m_dir->filePath(QStringLiteral("ledger.sqlite")), m_ledger);
    QVERIFY2(opened, qPrintable(opened.message()));
    // Cleared so that a test's print count starts from zero.
    m_printed.clear();
}

void TestShiftWindow::cleanup()
{
    // The ledger is destroyed before the folder holding its file is removed.
    m_ledger.reset();
    m_dir.reset();
}

void TestShiftWindow::openShift(const QString &name, Fen cash)
{
    // Opens the shift in the ledger directly rather than through a window, so a window already
    // shown only learns of it on refresh.
    Shift shift;
    QVERIFY(m_ledger->openShift(name, cash, shift));
}

// A checkout through the till's two steps, with no goods.
void TestShiftWindow::settle(const QString &item, Fen timeFee, PaymentMethod payment)
{
    // The item name together with this fixed start text forms the use's key. Each call within a
    // test passes a different item, so the keys never collide.
    const UseKey use{item, QStringLiteral("2025/07/04 14:03:09")};
    QVERIFY(m_ledger->prepareCheckout(use, QDateTime::currentDateTime(), timeFee, payment));
    Settlement settled;
    // The second step settles the same use that the first step prepared.
    QVERIFY(m_ledger->settleCheckout(use, settled));
}

ShiftWindow::Parts TestShiftWindow::parts()
{
    ShiftWindow::Parts parts;
    // The parent widget is ignored, and each call is recorded in m_printed for the test to
    // inspect.
    parts.print = [this](QWidget *, const QString &title, const QList<ShiftReportRow> &rows) {
        m_printed.append({title, rows});
    };
    return parts;
}

void TestShiftWindow::openingAskForNameAndCashAndRefusesASecondShift()
{
    OpenShiftWindow first(*m_ledger);
    first.show();
    auto *confirm = child<QPushButton>(first, "openShiftButton");
    QCOMPARE(first.windowTitle(), QStringLiteral("开班"));
    // Stays disabled until both the name and a valid amount have been entered.
    QVERIFY(!confirm->isEnabled());
    typeText(child<QLineEdit>(first, "operatorEdit"), QStringLiteral("小王"));
    // 200.5 yuan is expected to open as 20050 fen.
    typeText(child<QLineEdit>(first, "openingCashEdit"), QStringLiteral("200.5"));
    QVERIFY(confirm->isEnabled());
    // Three decimals are no amount of fen.
    typeText(child<QLineEdit>(first, "openingCashEdit"), QStringLiteral("55"));
    QVERIFY(!confirm->isEnabled());
    QTest::keyClick(child<QLineEdit>(first, "openingCashEdit"), Qt::Key_Backspace);
    QTest::keyClick(child<QLineEdit>(first, "openingCashEdit"), Qt::Key_Backspace);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(first.result(), int(QDialog::Accepted));
    QCOMPARE(first.openedShift().operatorName, QStringLiteral("小王"));
    QCOMPARE(first.openedShift().openingCash, Fen(20050));

    OpenShiftWindow second(*m_ledger);
    second.show();
    typeText(child<QLineEdit>(second, "operatorEdit"), QStringLiteral("小李"));
    typeText(child<QLineEdit>(second, "openingCashEdit"), QStringLiteral("100"));
    // Collects the text of each message box shown while it exists.
    MessageBoxCatcher messages;
    QTest::mouseClick(child<QPushButton>(second, "openShiftButton"), Qt::LeftButton);
    // QTRY_COMPARE polls until the box has appeared rather than checking once.
    QTRY_COMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("还没有交班")), qPrintable(messages.texts().first()));
    // The refused dialog stays open with its input kept, and the ledger still holds the first
    // operator's shift.
    QVERIFY(second.isVisible());
    QCOMPARE(child<QLineEdit>(second, "operatorEdit")->text(), QStringLiteral("小李"));
    std::optional<Shift> open;
    QVERIFY(m_ledger->currentShift(open));
    QCOMPARE(open->operatorName, QStringLiteral("小王"));
}

void TestShiftWindow::aShiftFromOpenThroughTheRunningReportToItsClose()
{
    ShiftWindow window(*m_ledger, parts());
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("交班"));
    QCOMPARE(child<QLabel>(window, "shiftState")->text(), QStringLiteral("当前没有开班"));
    QVERIFY(child<QPushButton>(window, "openButton")->isVisible());
    QVERIFY(!child<QPushButton>(window, "closeShiftButton")->isEnabled());

    // The window is already shown, so it keeps its closed state until the refresh below.
    openShift(QStringLiteral("小王"), 20000);
    settle(QStringLiteral("A01"), 3000, PaymentMethod::Cash);
    settle(QStringLiteral("A02"), 4500, PaymentMethod::WeChat);
    window.refresh();
    QVERIFY(child<QLabel>(window, "shiftState")->text().startsWith(QStringLiteral("当班：小王")));
    QVERIFY(!child<QPushButton>(window, "openButton")->isVisible());
    // The running report (X).
    QCOMPARE(child<QLabel>(window, "reportTitle")->text(), QStringLiteral("交班报告（X）"));
    // 台费 is 30.00 + 45.00. 应有现金 is 200.00 opening + 30.00 cash = 230.00; the WeChat 45.00 does not
    // count toward cash.
    QCOMPARE(reportValue(window, QStringLiteral("台费")), QStringLiteral("75.00"));
    QCOMPARE(reportValue(window, QStringLiteral("商品")), QStringLiteral("0.00"));
    QCOMPARE(reportValue(window, QStringLiteral("现金")), QStringLiteral("30.00"));
    QCOMPARE(reportValue(window, QStringLiteral("微信")), QStringLiteral("45.00"));
    QCOMPARE(reportValue(window, QStringLiteral("支付宝")), QStringLiteral("0.00"));
    QCOMPARE(reportValue(window, QStringLiteral("应有现金")), QStringLiteral("230.00"));
    QCOMPARE(reportValue(window, QStringLiteral("结账笔数")), QStringLiteral("2"));
    QVERIFY(reportValue(window, QStringLiteral("差额")).isEmpty());

    // A checkout after the last look counts in the close.
    settle(QStringLiteral("A03"), 1000, PaymentMethod::Cash);
    // A03 adds 10.00 cash after the refresh, so the close expects 240.00. Counting 238 leaves
    // -2.00, and a nonzero difference needs the comment typed next.
    typeText(child<QLineEdit>(window, "countedCashEdit"), QStringLiteral("238"));
    typeText(child<QLineEdit>(window, "commentEdit"), QStringLiteral("找零少了两元"));
    QSignalSpy changed(&window, &ShiftWindow::shiftChanged);
    QTest::mouseClick(child<QPushButton>(window, "closeShiftButton"), Qt::LeftButton);
    // Closing emits shiftChanged exactly once.
    QCOMPARE(changed.size(), 1);

    // The closing report (Z), and no shift open.
    QCOMPARE(child<QLabel>(window, "reportTitle")->text(), QStringLiteral("交班报告（Z）"));
    QCOMPARE(reportValue(window, QStringLiteral("应有现金")), QStringLiteral("240.00"));
    QCOMPARE(reportValue(window, QStringLiteral("实点现金")), QStringLiteral("238.00"));
    QCOMPARE(reportValue(window, QStringLiteral("差额")), QStringLiteral("-2.00"));
    QCOMPARE(reportValue(window, QStringLiteral("备注")), QStringLiteral("找零少了两元"));
    QCOMPARE(child<QLabel>(window, "shiftState")->text(), QStringLiteral("当前没有开班"));
    std::optional<Shift> open;
    QVERIFY(m_ledger->currentShift(open));
    QVERIFY(!open);

    // Saves a screenshot only when the variable names a folder.
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(window.grab().save(folder + QStringLiteral("/shift-window.png")));

    // Listed under its business day.
    auto *history = child<QTreeWidget>(window, "historyList");
    QCOMPARE(history->topLevelItemCount(), 1);
    // With a start hour of 0, the business day is the calendar date of the opening.
    QCOMPARE(history->topLevelItem(0)->text(0),
             businessDayOf(QDateTime::currentDateTime(), 0).toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(history->topLevelItem(0)->childCount(), 1);
    QVERIFY(history->topLevelItem(0)->child(0)->text(0).startsWith(QStringLiteral("小王")));

    // Printed with the difference as its large last row.
    QTest::mouseClick(child<QPushButton>(window, "printButton"), Qt::LeftButton);
    // The print button calls the hook once, with the Z title and 差额 as the last row.
    QCOMPARE(m_printed.size(), 1);
    QCOMPARE(m_printed.first().title, QStringLiteral("交班报告（Z）"));
    QCOMPARE(m_printed.first().rows.last(), (ShiftReportRow{QStringLiteral("差额"), QStringLiteral("-2.00")}));

    // Exported as a table of captions and values.
    const QString path = m_dir->filePath(QStringLiteral("z.csv"));
    // The driver is set up with the target path before the export click, and the test then reads
    // the file at that path.
    ModalDriver driver(path);
    QTest::mouseClick(child<QPushButton>(window, "exportButton"), Qt::LeftButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    // The CSV starts from a 项目,内容 header, and every line ends in \r\n.
    QVERIFY2(csv.contains(QStringLiteral("项目,内容\r\n")), qPrintable(csv));
    // 实点现金 and 差额 must appear on adjacent lines in this order.
    QVERIFY2(csv.contains(QStringLiteral("实点现金,238.00\r\n差额,-2.00\r\n")), qPrintable(csv));
}

void TestShiftWindow::closingNeedsACommentExactlyWhenTheCountDiffers_data()
{
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<bool>("closes");
    // Expected: 100 opening + 30.50 in cash.
    QTest::newRow("even, no comment") << "130.5" << "" << "差额：0.00（相符）" << true;
    // A count one fen off needs a comment, so without one the button stays disabled.
    QTest::newRow("a fen short, no comment") << "130.49" << "" << "差额：-0.01 元（少）" << false;
    QTest::newRow("a fen over, no comment") << "130.51" << "" << "差额：+0.01 元（多）" << false;
    // A comment of only spaces counts as no comment.
    QTest::newRow("blank comment") << "130" << "   " << "差额：-0.50 元（少）" << false;
    QTest::newRow("short, explained") << "130" << "找零" << "差额：-0.50 元（少）" << true;
    // 13.050 has three decimals, so it is not an amount. The label then shows the expected cash
    // instead of a difference.
    QTest::newRow("not an amount") << "13.050" << "找零" << "应有现金 130.50 元" << false;
}

void TestShiftWindow::closingNeedsACommentExactlyWhenTheCountDiffers()
{
    QFETCH(QString, counted);
    QFETCH(QString, comment);
    QFETCH(QString, difference);
    QFETCH(bool, closes);
    openShift(QStringLiteral("小王"), 10000);
    settle(QStringLiteral("A01"), 3050, PaymentMethod::Cash);
    settle(QStringLiteral("A02"), 999, PaymentMethod::Alipay);
    ShiftWindow window(*m_ledger, parts());
    window.show();
    typeText(child<QLineEdit>(window, "countedCashEdit"), counted);
    typeText(child<QLineEdit>(window, "commentEdit"), comment);
    QCOMPARE(child<QLabel>(window, "differenceLabel")->text(), difference);
    auto *close = child<QPushButton>(window, "closeShiftButton");
    QCOMPARE(close->isEnabled(), closes);
    // Only the rows that enable the button go on to close and show the Z report.
    if (closes) {
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(child<QLabel>(window, "reportTitle")->text(), QStringLiteral("交班报告（Z）"));
    }
}

void TestShiftWindow::theCheckoutsQuestionOpensAShiftOnlyWhenNoneIsOpen()
{
    // Given up: no shift.
    {
        QWidget owner;
        MessageBoxCatcher messages;
        // The zero timer fires inside the event loop of the modal dialog that ensureShiftOpen
        // shows, and rejecting that dialog makes the call return false.
        QTimer::singleShot(0, [] {
            if (auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                window->reject();
        });
        QVERIFY(!ensureShiftOpen(*m_ledger, &owner));
    }
    // Opened in the window it shows.
    QTimer::singleShot(0, [] {
        // Runs inside the opening dialog's loop and opens a shift with 0 cash, which makes
        // ensureShiftOpen return true.
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(window);
        typeText(child<QLineEdit>(*window, "operatorEdit"), QStringLiteral("小王"));
        typeText(child<QLineEdit>(*window, "openingCashEdit"), QStringLiteral("0"));
        QTest::mouseClick(child<QPushButton>(*window, "openShiftButton"), Qt::LeftButton);
    });
    QVERIFY(ensureShiftOpen(*m_ledger, nullptr));
    // Open already: no window.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // With a shift already open, the call returns true without showing a dialog. No timer is
    // queued here to close one, so a dialog would block the test.
    QVERIFY(ensureShiftOpen(*m_ledger, nullptr));
}

void TestShiftWindow::aShiftClosedAtAnotherDeskIsToldAndShownClosed()
{
    openShift(QStringLiteral("小王"), 10000);
    ShiftWindow window(*m_ledger, parts());
    window.show();
    std::optional<Shift> open;
    QVERIFY(m_ledger->currentShift(open));
    Shift closed;
    // The shift is closed through the ledger, as another desk would close it, while the window
    // still shows it open.
    QVERIFY(m_ledger->closeShift(*open, 10000, {}, closed));

    typeText(child<QLineEdit>(window, "countedCashEdit"), QStringLiteral("100"));
    MessageBoxCatcher messages;
    // The close attempt finds the shift already closed. The window reports 已经交班, switches to the
    // closed state and lists the shift in its history.
    QTest::mouseClick(child<QPushButton>(window, "closeShiftButton"), Qt::LeftButton);
    QTRY_COMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("已经交班")), qPrintable(messages.texts().first()));
    QCOMPARE(child<QLabel>(window, "shiftState")->text(), QStringLiteral("当前没有开班"));
    QVERIFY(!child<QPushButton>(window, "closeShiftButton")->isEnabled());
    QCOMPARE(child<QTreeWidget>(window, "historyList")->topLevelItemCount(), 1);
}

void TestShiftWindow::closedShiftsAreListedByTheBusinessDayTheyOpenedOn_data()
{
    // The hour at which a business day begins; openings before it belong to the previous day.
    QTest::addColumn<int>("startHour");
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QList<qsizetype>>("shiftsOfFirstDay");
    // Newest first, as the ledger lists them: 07:00 on the 5th, 06:59 on the
    // 5th, 23:00 on the 4th, 00:00 on the 4th.
    const QDate fifth(2025, 7, 5);
    const QDate fourth(2025, 7, 4);
    const QDate third(2025, 7, 3);
    // From 0, the two openings on the 5th make the first day (indices 0 and 1), and both openings
    // on the 4th fall on the 4th.
    QTest::newRow("calendar days") << 0 << QList<QDate>{fifth, fourth} << QList<qsizetype>{0, 1};
    // From 7, 07:00 on the 5th stays on the 5th, 06:59 on the 5th and 23:00 on the 4th fall on the
    // 4th, and 00:00 on the 4th falls on the 3rd.
    QTest::newRow("from 07:00") << 7 << QList<QDate>{fifth, fourth, third} << QList<qsizetype>{0};
    // From 23, the openings at 07:00 and 06:59 on the 5th and at 23:00 on the 4th all fall on the
    // 4th (indices 0 to 2), and 00:00 on the 4th falls on the 3rd.
    QTest::newRow("from 23:00") << 23 << QList<QDate>{fourth, third} << QList<qsizetype>{0, 1, 2};
}

void TestShiftWindow::closedShiftsAreListedByTheBusinessDayTheyOpenedOn()
{
    QFETCH(int, startHour);
    QFETCH(QList<QDate>, days);
    QFETCH(QList<qsizetype>, shiftsOfFirstDay);
    QList<Shift> shifts;
    for (const char *opened : {"2025-07-05T07:00:00", "2025-07-05T06:59:59", "2025-07-04T23:00:00",
                               "2025-07-04T00:00:00"}) {
        Shift shift;
        shift.openedAt = QDateTime::fromString(QString::fromLatin1(opened), Qt::ISODate);
        shifts.append(shift);
    }
    // Each group's shifts field holds indices into the list passed in, which is why it is compared
    // with a list of qsizetype.
    const QList<ShiftsOfDay> grouped = shiftsByBusinessDay(shifts, startHour);
    QList<QDate> groupedDays;
    qsizetype listed = 0;
    for (const ShiftsOfDay &day : grouped) {
        groupedDays.append(day.day);
        listed += day.shifts.size();
    }
    QCOMPARE(groupedDays, days);
    QCOMPARE(grouped.first().shifts, shiftsOfFirstDay);
    // The per-day counts add up to the number of input shifts, so no shift is dropped by the
    // grouping.
    QCOMPARE(listed, shifts.size());
}

QTEST_MAIN(TestShiftWindow)
#include "tst_shift_window.moc"
