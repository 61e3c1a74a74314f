// The checkout window on the night Europe/Berlin turns its clock back from
// 03:00 CEST to 02:00 CET (2026-10-25): a use from 02:40 in summer time to
// 02:50 in winter time lasted 70 minutes, and one whose end reads earlier on
// the wall clock than its start is no clock set back.

#include "app/window_composer.h"
#include "billing/checkout_window.h"

#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr std::int32_t kWinterTime = 3600;

DateTime autumnNightAt(int hour, int minute)
{
    return *dateTimeFromFields({2026, 10, 25, hour, minute, 0});
}

} // namespace

class TestCheckoutClockChange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void billsAndRecordsTheRealTime_data();
    void billsAndRecordsTheRealTime();

private:
    QString shownValue(HistoryRecord::Field field) const
    {
        return m_window->findChild<QLabel *>(QStringLiteral("value%1").arg(int(field)))->text();
    }

    std::unique_ptr<LocalTimeZone> m_zone;
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<CheckoutWindow> m_window;
};

void TestCheckoutClockChange::init()
{
    m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin");
    m_storage = std::make_unique<TestStorage>(autumnNightAt(1, 0));
}

void TestCheckoutClockChange::cleanup()
{
    m_window.reset();
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
    m_zone.reset();
}

void TestCheckoutClockChange::billsAndRecordsTheRealTime_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("total");
    QTest::newRow("02:40 summer to 02:50 winter time")
        << QStringLiteral("2026/10/25 02:40:00") << QStringLiteral("1 时 10 分 0 秒") << QStringLiteral("￥20 元");
    QTest::newRow("end earlier on the wall clock only")
        << QStringLiteral("2026/10/25 02:55:00") << QStringLiteral("0 时 55 分 0 秒") << QStringLiteral("￥10 元");
}

void TestCheckoutClockChange::billsAndRecordsTheRealTime()
{
    QFETCH(QString, start);
    QFETCH(QString, used);
    QFETCH(QString, total);
    // 60 minutes for 10 yuan, then 30-minute units at 20 yuan an hour.
    m_storage->writeSettings(gbk("[A01]\r\n初始时段=60\r\n初始费用=10\r\n最小单位=30\r\n超时单价=20\r\n"
                                 "状态=使用中\r\n开始时间=") + start.toLatin1() + "\r\n");
    setFixedCurrentZonedDateTime(ZonedDateTime(autumnNightAt(2, 50), kWinterTime));
    selectedItemName() = "A01";
    m_window = std::make_unique<CheckoutWindow>(m_storage->store(), nullptr, checkoutBillButtons());
    m_window->show();
    QCOMPARE(shownValue(HistoryRecord::EndTime), QStringLiteral("2026/10/25 02:50:00"));
    QCOMPARE(shownValue(HistoryRecord::UsedDuration), used);
    QCOMPARE(shownValue(HistoryRecord::TotalFee), total);

    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages;
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);

    // No question about a clock set back: the use is recorded at once.
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(checkedOut.count(), 1);
    const QByteArray record = readFileBytes(m_storage->historyPath());
    QVERIFY2(record.contains(gbk(used.toUtf8().constData())), record.constData());
    QVERIFY2(record.contains(gbk(total.toUtf8().constData())), record.constData());
    QCOMPARE(IniSnapshot::read(m_storage->settingsPath()).value("A01", storedtext::kStatusKey),
             QByteArray(storedtext::kIdle));
}

QTEST_MAIN(TestCheckoutClockChange)
#include "tst_checkout_clock_change.moc"
