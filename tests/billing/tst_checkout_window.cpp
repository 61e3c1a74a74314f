/*
 * Drives the checkout window against a temporary settings file and a fixed clock, checking the
 * bill it shows and what confirming it writes. Each test writes or copies item settings, fixes the
 * current time, opens the window for one item and reads its value labels or clicks its confirm
 * button. Effects are judged from the signals the window emits, the message boxes it raises, its
 * visibility afterwards, and the exact bytes of the settings and monthly history files. Storage is
 * rebuilt before every test, and the clock is released after it.
 */
#include "billing/checkout_window.h"

#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// 2025/07/04 14:03:09, the start time of A01 in the fixture.
constexpr DateTime kStart = 45842.0 + (14 * 3600 + 3 * 60 + 9) / 86400.0;

// DateTime counts days, so seconds are divided by 86400; afterStart(3600) is one hour after the
// start, and a negative count gives a time before it.
DateTime afterStart(int seconds)
{
    return kStart + seconds / 86400.0;
}

} // namespace

// Fixture item A01 has a 4-hour initial period for 70 yuan, 30-minute units and 20 yuan an hour of
// overtime, as the expected bill texts show.
class TestCheckoutWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheBillOfTheItem_data();
    void showsTheBillOfTheItem();
    void aFractionalInitialPeriodShowsFractionalHours();
    void confirmingRecordsTheBillAndPutsTheItemBackToIdle();
    void closingWritesNothing();
    void aRecordThatCannotBeStoredLeavesTheItemRunning();
    void aStoredRecordWithTheItemStillRunningIsSaidPlainly();
    void anUnreadableStartTimeGivesNoBill_data();
    void anUnreadableStartTimeGivesNoBill();
    void anUnreadableStartTimeEndsTheUseWithoutABillOnConfirmation();
    void aClockSetBackIsAskedAboutFirst_data();
    void aClockSetBackIsAskedAboutFirst();
    void aUseCheckedOutBeforeIsNotRecordedAgain();
    void aUseCheckedOutElsewhereMeanwhileIsNotBilled();

private:
    void openCheckout(const char *item, DateTime now);
    QStringList shownValues() const;
    QPushButton *confirmButton() const
    {
        return m_window->findChild<QPushButton *>(QStringLiteral("confirmButton"));
    }

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<CheckoutWindow> m_window;
};

// Every test starts from a fresh storage holding the fixture settings, so files written by one
// test never reach the next.
void TestCheckoutWindow::init()
{
    m_storage = std::make_unique<TestStorage>();
    m_storage->copySettingsFixture();
}

// The window was built on the storage's store, so it is released before the storage; the fixed
// clock is then cleared so later code sees the real time.
void TestCheckoutWindow::cleanup()
{
    m_window.reset();
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
}

// The clock is fixed and the item chosen before the window is built, because the window works out
// the bill when it opens.
void TestCheckoutWindow::openCheckout(const char *item, DateTime now)
{
    setFixedCurrentDateTime(now);
    selectedItemName() = gbk(item);
    m_window = std::make_unique<CheckoutWindow>(m_storage->store(), nullptr, checkoutBillButtons());
    m_window->show();
}

// Labels are looked up by the names value0, value1 and so on in HistoryRecord field order, so
// indexes such as HistoryRecord::InitialFee pick the matching shown value.
QStringList TestCheckoutWindow::shownValues() const
{
    QStringList values;
    for (int field = 0; field < HistoryRecord::FieldCount; ++field)
        values.append(m_window->findChild<QLabel *>(QStringLiteral("value%1").arg(field))->text());
    return values;
}

// Overtime is counted in whole minutes and billed per started 30-minute unit at 20 yuan an hour,
// so 4 h 0 min 30 s costs nothing and 4 h 1 min costs 10. 5 h 22 min 31 s gives 82 minutes, three
// units and 30 yuan, for a total of 70 + 30 = 100; 28 h 0 min 59 s gives 48 units and 480 yuan.
void TestCheckoutWindow::showsTheBillOfTheItem_data()
{
    QTest::addColumn<int>("elapsedSeconds");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("overtime");
    QTest::addColumn<QString>("overtimeFee");
    QTest::addColumn<QString>("total");
    QTest::newRow("1 h 10 min 5 s") << 4205 << QStringLiteral("2025/07/04 15:13:14")
                                    << QStringLiteral("1 时 10 分 5 秒") << QStringLiteral("未超时")
                                    << QStringLiteral("0 元") << QStringLiteral("￥70 元");
    QTest::newRow("exactly 4 h") << 14400 << QStringLiteral("2025/07/04 18:03:09")
                                 << QStringLiteral("4 时 0 分 0 秒") << QStringLiteral("未超时")
                                 << QStringLiteral("0 元") << QStringLiteral("￥70 元");
    QTest::newRow("4 h 0 min 30 s") << 14430 << QStringLiteral("2025/07/04 18:03:39")
                                    << QStringLiteral("4 时 0 分 30 秒") << QStringLiteral("0 时 0 分")
                                    << QStringLiteral("0 元") << QStringLiteral("￥70 元");
    QTest::newRow("4 h 1 min") << 14460 << QStringLiteral("2025/07/04 18:04:09")
                               << QStringLiteral("4 时 1 分 0 秒") << QStringLiteral("0 时 1 分")
                               << QStringLiteral("10 元") << QStringLiteral("￥80 元");
    QTest::newRow("5 h 22 min 31 s") << 19351 << QStringLiteral("2025/07/04 19:25:40")
                                     << QStringLiteral("5 时 22 分 31 秒") << QStringLiteral("1 时 22 分")
                                     << QStringLiteral("30 元") << QStringLiteral("￥100 元");
    QTest::newRow("1 day 4 h 0 min 59 s") << 100859 << QStringLiteral("2025/07/05 18:04:08")
                                          << QStringLiteral("28 时 0 分 59 秒") << QStringLiteral("24 时 0 分")
                                          << QStringLiteral("480 元") << QStringLiteral("￥550 元");
}

void TestCheckoutWindow::showsTheBillOfTheItem()
{
    QFETCH(int, elapsedSeconds);
    QFETCH(QString, endTime);
    QFETCH(QString, used);
    QFETCH(QString, overtime);
    QFETCH(QString, overtimeFee);
    QFETCH(QString, total);

    openCheckout("A01", afterStart(elapsedSeconds));

    QCOMPARE(m_window->windowTitle(), QStringLiteral("结账统计"));
    const QStringList expected{QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09"), endTime, used,
                               QStringLiteral("4 小时 0 分"), overtime, QStringLiteral("30 分钟"),
                               QStringLiteral("20 元 / 小时"), QStringLiteral("70 元"), overtimeFee, total};
    QCOMPARE(shownValues(), expected);
}

// A 90-minute initial period is shown in hours as 1.5.
void TestCheckoutWindow::aFractionalInitialPeriodShowsFractionalHours()
{
    m_storage->writeSettings(gbk("[B1]\r\n初始时段=90\r\n初始费用=50元\r\n最小单位=15\r\n超时单价=40\r\n"
                                 "状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n"));

    openCheckout("B1", afterStart(2 * 3600 + 10 * 60));

    const QStringList values = shownValues();
    QCOMPARE(values[HistoryRecord::InitialPeriod], QStringLiteral("1.5 小时 0 分"));
    QCOMPARE(values[HistoryRecord::OvertimeDuration], QStringLiteral("0.5 时 10 分"));
    // The stored text is shown as it is; the fee uses its leading number.
    QCOMPARE(values[HistoryRecord::InitialFee], QStringLiteral("50元 元"));
}

// The clock moves on 600 s after opening. The history file must still match the fixture byte for
// byte, which proves the stored record keeps the end time and fee shown when the window opened.
void TestCheckoutWindow::confirmingRecordsTheBillAndPutsTheItemBackToIdle()
{
    openCheckout("A01", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    // However long the window stays open, the record holds what was shown.
    setFixedCurrentDateTime(afterStart(19351 + 600));

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(checkedOut.count(), 1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(readFileBytes(m_storage->historyPath()), fixtureBytes("202507.WD.txt"));
    const IniSnapshot settings = IniSnapshot::read(m_storage->settingsPath());
    QCOMPARE(settings.value("A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
    QCOMPARE(settings.value("A01", storedtext::kStartTimeKey), QByteArray(storedtext::kNone));
}

// close() returning true means the window let itself be closed. No history file may appear.
void TestCheckoutWindow::closingWritesNothing()
{
    const QByteArray before = m_storage->settingsBytes();
    openCheckout("A01", afterStart(19351));

    QVERIFY(m_window->close());

    QCOMPARE(m_storage->settingsBytes(), before);
    QVERIFY(!QFile::exists(QString::fromUtf8(m_storage->historyPath())));
}

// The record is written before the settings, so when the append fails, the settings stay
// byte-identical and the item keeps running. The message must name the month file, and no signal
// may be emitted.
void TestCheckoutWindow::aRecordThatCannotBeStoredLeavesTheItemRunning()
{
    const QByteArray before = m_storage->settingsBytes();
    // A folder in the month file's place: no line can be appended to it.
    QVERIFY(QDir().mkpath(QString::fromUtf8(m_storage->historyPath())));
    openCheckout("A01", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    QSignalSpy changed(m_window.get(), &CheckoutWindow::itemStoreChanged);
    MessageBoxCatcher messages;

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("202507.WD.txt")), qPrintable(messages.texts().first()));
    QVERIFY(m_window->isVisible());
    QCOMPARE(checkedOut.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_storage->settingsBytes(), before);
}

// The size limit holds only for the click, and 200 bytes leave room for the appended record but
// not for the rewritten settings. The message must say the use will not be recorded twice.
// itemStoreChanged is emitted once, checkedOut is not, and the window still closes.
void TestCheckoutWindow::aStoredRecordWithTheItemStillRunningIsSaidPlainly()
{
    openCheckout("A01", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    QSignalSpy changed(m_window.get(), &CheckoutWindow::itemStoreChanged);
    MessageBoxCatcher messages;
    {
        // Room for the record, none for a new settings file: a nearly full disk.
        const FileSizeLimit nearlyFull(200);
        QTest::mouseClick(confirmButton(), Qt::LeftButton);
    }

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("不会重复记录")), qPrintable(messages.texts().first()));
    QCOMPARE(readFileBytes(m_storage->historyPath()), fixtureBytes("202507.WD.txt"));
    QCOMPARE(checkedOut.count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_window->isVisible());
}

// Three start times cannot be read: the stored "none" text, free hand-written text and an empty
// value.
void TestCheckoutWindow::anUnreadableStartTimeGivesNoBill_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::newRow("none") << QStringLiteral("无");
    QTest::newRow("hand-edited") << QStringLiteral("昨天下午");
    QTest::newRow("empty") << QString();
}

// Only the item name and the raw start time are shown, and every bill field stays empty. Without
// an Accept answer to the message, confirming writes nothing and the window stays open.
void TestCheckoutWindow::anUnreadableStartTimeGivesNoBill()
{
    QFETCH(QString, startTime);
    m_storage->writeSettings(gbk("[C1]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
                                 "状态=使用中\r\n开始时间=") + unicodeToGbk(startTime) + "\r\n");
    const QByteArray before = m_storage->settingsBytes();
    openCheckout("C1", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages;

    QStringList expected(HistoryRecord::FieldCount, QString());
    expected[HistoryRecord::ItemName] = QStringLiteral("C1");
    expected[HistoryRecord::StartTime] = startTime;
    QCOMPARE(shownValues(), expected);
    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("开始时间")), qPrintable(messages.texts().first()));
    QVERIFY(m_window->isVisible());
    QCOMPARE(checkedOut.count(), 0);
    QCOMPARE(m_storage->settingsBytes(), before);
    QVERIFY(!QFile::exists(QString::fromUtf8(m_storage->historyPath())));
}

// After the question is accepted, only C1's section changes, to idle with no start time. C2's
// section and the CRLF line endings come back unchanged, and no history record is made.
void TestCheckoutWindow::anUnreadableStartTimeEndsTheUseWithoutABillOnConfirmation()
{
    m_storage->writeSettings(gbk("[C1]\r\n状态=使用中\r\n开始时间=昨天下午\r\n[C2]\r\n状态=使用中\r\n"));
    openCheckout("C1", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages(MessageBoxCatcher::Answer::Accept);

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts(), QStringList{QStringLiteral("开始时间无法识别，结束使用但不计费？")});
    QCOMPARE(checkedOut.count(), 1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_storage->settingsBytes(),
             gbk("[C1]\r\n状态=空闲中\r\n开始时间=无\r\n[C2]\r\n状态=使用中\r\n"));
    QVERIFY(!QFile::exists(QString::fromUtf8(m_storage->historyPath())));
}

// Both answers to the clock question are tried.
void TestCheckoutWindow::aClockSetBackIsAskedAboutFirst_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

// With the end three hours before the start, confirming first asks whether to check out anyway.
// Declining leaves the window open and the settings untouched, while agreeing writes a history
// record and emits checkedOut.
void TestCheckoutWindow::aClockSetBackIsAskedAboutFirst()
{
    QFETCH(bool, agreed);
    const QByteArray before = m_storage->settingsBytes();
    // Three hours before the start: the clock was set back.
    openCheckout("A01", afterStart(-3 * 3600));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages(agreed ? MessageBoxCatcher::Answer::Accept : MessageBoxCatcher::Answer::Close);

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts(), QStringList{QStringLiteral("结束时间早于开始时间，请检查电脑时间。仍要结账吗？")});
    QCOMPARE(checkedOut.count(), agreed ? 1 : 0);
    QCOMPARE(m_window->isVisible(), !agreed);
    QCOMPARE(QFile::exists(QString::fromUtf8(m_storage->historyPath())), agreed);
    if (!agreed)
        QCOMPARE(m_storage->settingsBytes(), before);
}

// History already holds the record of the run ending at 19351 s. Opening at 25000 s would bill 2 h
// 56 min of overtime, which is six units and ￥130. The message must instead show the stored ￥100,
// and the file must not grow, while the item is still set idle and checkedOut emitted.
void TestCheckoutWindow::aUseCheckedOutBeforeIsNotRecordedAgain()
{
    // The record of A01's use is stored; the item was left running.
    writeFileBytes(m_storage->historyPath(), fixtureBytes("202507.WD.txt"));
    openCheckout("A01", afterStart(25000));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages;

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("已经结过账")), qPrintable(messages.texts().first()));
    QVERIFY2(messages.texts().first().contains(QStringLiteral("￥100 元")), qPrintable(messages.texts().first()));
    QCOMPARE(readFileBytes(m_storage->historyPath()), fixtureBytes("202507.WD.txt"));
    QCOMPARE(checkedOut.count(), 1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(IniSnapshot::read(m_storage->settingsPath()).value("A01", storedtext::kStatusKey),
             QByteArray(storedtext::kIdle));
}

// The settings change on disk after the window has read them. The window notices that A01 now has
// another start time, refuses to bill, leaves the newer settings as they are, reports
// itemStoreChanged rather than checkedOut, and closes.
void TestCheckoutWindow::aUseCheckedOutElsewhereMeanwhileIsNotBilled()
{
    openCheckout("A01", afterStart(19351));
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    QSignalSpy changed(m_window.get(), &CheckoutWindow::itemStoreChanged);
    // Another desk checks A01 out and starts it again while the bill is shown.
    QVERIFY(writeIniValues(m_storage->settingsPath(),
                           {{"A01", storedtext::kStatusKey, storedtext::kInUse},
                            {"A01", storedtext::kStartTimeKey, "2025/07/04 20:00:00"}})
                    .ok());
    const QByteArray before = m_storage->settingsBytes();
    MessageBoxCatcher messages;

    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("已被其他电脑结账")),
             qPrintable(messages.texts().first()));
    QVERIFY(!QFile::exists(QString::fromUtf8(m_storage->historyPath())));
    QCOMPARE(m_storage->settingsBytes(), before);
    QCOMPARE(checkedOut.count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_window->isVisible());
}

// The test class is declared in this source file, so its moc output is included here and
// QTEST_MAIN supplies main().
QTEST_MAIN(TestCheckoutWindow)
#include "tst_checkout_window.moc"
