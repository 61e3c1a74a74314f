// The checkout window never cuts a value: long names are elided with a
// tooltip, large figures get a smaller font.

#include "app/window_composer.h"
#include "billing/checkout_window.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/storage_paths.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Converts this file's UTF-8 literals to QString.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Ten minutes after the start: inside the initial period, so the total is
// the initial fee.
const DateTime kNow = *dateTimeFromFields({2025, 7, 4, 14, 0, 0});

// Writes one item section with its name converted by unicodeToGbk. The item started ten minutes
// before kNow with a 240-minute period, so the bill total is exactly initialFee.
QByteArray runningItem(const QString &name, const char *initialFee)
{
    return "[" + unicodeToGbk(name) + "]\r\n" + gbk("初始时段=240\r\n初始费用=") + initialFee
           + gbk("\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/04 13:50:00\r\n");
}

} // namespace

class TestCheckoutFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }
    // Clears the fixed clock after each data row.
    void cleanup() { setFixedCurrentDateTime(std::nullopt); }

    void valuesAreNeverCut_data();
    void valuesAreNeverCut();
};

void TestCheckoutFit::valuesAreNeverCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("initialFee");
    QTest::addColumn<bool>("nameElided");
    QTest::addColumn<bool>("totalShrunk");

    // A seven-digit total no longer fits the full-size font, so its font is expected below 43
    // pixels; only the long name is expected to be elided.
    QTest::newRow("short name, small total") << u("A01") << QByteArray("70") << false << false;
    QTest::newRow("long name") << u("二楼东侧靠窗的豪华大包间第三号房间") << QByteArray("70") << true << false;
    QTest::newRow("seven-digit total") << u("A01") << QByteArray("1234567") << false << true;
    QTest::newRow("both") << u("二楼东侧靠窗的豪华大包间第三号房间") << QByteArray("9999999") << true << true;
}

void TestCheckoutFit::valuesAreNeverCut()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, initialFee);
    QFETCH(bool, nameElided);
    QFETCH(bool, totalShrunk);
    TestStorage storage;
    storage.writeSettings(runningItem(name, initialFee.constData()));
    setFixedCurrentDateTime(kNow);
    selectedItemName() = unicodeToGbk(name);
    CheckoutWindow window(storage.store(), nullptr, checkoutBillButtons());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto value = [&](HistoryRecord::Field field) {
        return window.findChild<QLabel *>(QStringLiteral("value%1").arg(int(field)));
    };
    // Every label in the window, not only the value labels, must draw its whole text within its
    // own width in its own font.
    for (QLabel *label : window.findChildren<QLabel *>()) {
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->text()));
    }

    QLabel *nameLabel = value(HistoryRecord::ItemName);
    // Elision shows as label text that differs from the full name, and only then does the tooltip
    // carry the name. The font stays at 19 pixels either way, and the accessible name still ends
    // with the full name.
    QCOMPARE(nameLabel->text() != name, nameElided);
    QCOMPARE(nameLabel->toolTip(), nameElided ? name : QString());
    QCOMPARE(nameLabel->font().pixelSize(), 19);
    QVERIFY(QAccessible::queryAccessibleInterface(nameLabel)->text(QAccessible::Name).endsWith(name));

    QLabel *total = value(HistoryRecord::TotalFee);
    const QString totalText = u("￥") + QString::fromLatin1(initialFee) + u(" 元");
    QCOMPARE(total->text(), totalText);
    QCOMPARE(total->toolTip(), QString());
    // The total keeps its bold font and the same place in the window whether or not its font was
    // shrunk.
    QCOMPARE(total->font().pixelSize() < 43, totalShrunk);
    QVERIFY(total->font().bold());
    QCOMPARE(total->geometry(), QRect(119, 383, 241, 75));
}

QTEST_MAIN(TestCheckoutFit)
#include "tst_checkout_fit.moc"
