// The checkout through the till: goods on the use below the bill, the total
// due, the payment method with shifts on, and the goods settled with the use.

#include "billing/checkout_window.h"

#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "items/switch_window.h"
#include "ledger/ledger.h"
#include "ledger/till.h"
#include "mainwindow/main_window_openers.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// 2025/07/04 14:03:09, the start time of A01 in the fixture; 5 h 22 min 31 s
// later its bill is ￥100 元, the fixture's month file line.
constexpr DateTime kStart = 45842.0 + (14 * 3600 + 3 * 60 + 9) / 86400.0;
// 19351 seconds is 5 h 22 min 31 s, divided by 86400 because DateTime counts in days.
constexpr DateTime kCheckout = kStart + 19351 / 86400.0;
// Fen are hundredths of a yuan, so the 100-yuan bill is 10000.
constexpr Fen kTimeFee = 100 * 100;

// Goods are kept per use, keyed by item name and start-time text; this key matches A01's start in
// the fixture, so goods put on it show at A01's checkout.
const UseKey kUseOfA01{QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09")};

// price is in fen; putOn turns each entry into a new good in the ledger.
struct GoodOnUse {
    QString name;
    Fen price;
    std::int64_t quantity;
};

// What a control shows and where: the window without goods must match the
// window of today in every one.
struct ControlLook {
    QString kind;
    QString name;
    QRect place;
    QString text;
    QString font;
    QColor textColour;
    QColor background;
    bool enabled;
    // The defaulted comparison checks every field, so any difference in place, font, colour, text
    // or enabled state fails the match.
    bool operator==(const ControlLook &) const = default;
};

// Records one entry per descendant widget in findChildren order. Windows are compared entry by
// entry, so they must create the same controls in the same order. A label's tooltip is appended to
// its text so that a tooltip alone also shows up as a difference; controls other than labels and
// buttons carry empty text.
QList<ControlLook> looksOf(const QWidget &window)
{
    QList<ControlLook> looks;
    for (const QWidget *control : window.findChildren<QWidget *>()) {
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(control))
            text = label->text() + label->toolTip();
        else if (const auto *button = qobject_cast<const QPushButton *>(control))
            text = button->text();
        looks.append({QString::fromLatin1(control->metaObject()->className()), control->objectName(),
                      control->geometry(), text, control->font().toString(),
                      control->palette().color(QPalette::WindowText), control->palette().color(QPalette::Window),
                      control->isEnabled()});
    }
    return looks;
}

// With KORAVEL_SCREENSHOT_DIR set, the window is saved there as a picture.
void saveScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    // Without the variable nothing is saved; mkpath also creates missing parent folders.
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Collects the shown text of each column of one table row, left to right.
QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts.append(table->item(row, column)->text());
    return texts;
}

} // namespace

// Registers both types with Qt's meta-type system so QTest::addColumn and QFETCH can carry them in
// data rows.
Q_DECLARE_METATYPE(QList<GoodOnUse>)
Q_DECLARE_METATYPE(PaymentMethod)

class TestCheckoutGoods : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheGoodsAndTheTotalDueBelowTheBill_data();
    void showsTheGoodsAndTheTotalDueBelowTheBill();
    void manyGoodsScrollInAWindowThatFitsALowScreen();
    void confirmingSettlesTheGoodsWithTheUse();
    void goodsPutOnMeanwhileAreSettledAndTold();
    void aUseWithGoodsIsNotEndedWithoutABill();
    void withoutGoodsTheWindowIsTheBillAlone_data();
    void withoutGoodsTheWindowIsTheBillAlone();
    void thePaymentMethodIsRecorded_data();
    void thePaymentMethodIsRecorded();
    void withShiftsOnAShiftIsOpenedFirst_data();
    void withShiftsOnAShiftIsOpenedFirst();
    void aVenueWithoutGoodsGetsNoLedgerFile();
    void theComposedSwitchCarriesTheGoods();

private:
    void putOn(const UseKey &use, const QList<GoodOnUse> &goods);
    void putOnA01(const QList<GoodOnUse> &goods) { putOn(kUseOfA01, goods); }
    CheckoutWindow &openCheckout(const CheckoutTill &till);
    void confirm();
    QList<Settlement> settlements();

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<CheckoutWindow> m_window;
};

// Each test gets new storage with the fixture settings and a ledger file whose path is derived
// from the settings path. The clock is fixed at kCheckout, and A01 is the item the checkout window
// opens on.
void TestCheckoutGoods::init()
{
    m_storage = std::make_unique<TestStorage>();
    m_storage->copySettingsFixture();
    QVERIFY(Ledger::openFile(ledgerFilePath(m_storage->settingsPath()), m_ledger));
    setFixedCurrentDateTime(kCheckout);
    selectedItemName() = QByteArray("A01");
}

void TestCheckoutGoods::cleanup()
{
    // The window goes first because its till was given the ledger's raw pointer, the ledger goes
    // before the storage it was opened from, and the clock is released last.
    m_window.reset();
    m_ledger.reset();
    m_storage.reset();
    setFixedCurrentDateTime(std::nullopt);
}

// Adds each good to the ledger, collecting the id the ledger assigns, then puts all of them on the
// use in one addToUse call. A failed QVERIFY here returns from this helper only, and the calling
// test carries on.
void TestCheckoutGoods::putOn(const UseKey &use, const QList<GoodOnUse> &goods)
{
    QList<GoodsPick> picks;
    for (const GoodOnUse &good : goods) {
        std::int64_t id = 0;
        QVERIFY(m_ledger->addGood(Good{0, good.name, good.price, {}, {}, false}, id));
        picks.append({id, good.quantity});
    }
    QVERIFY(m_ledger->addToUse(use, picks));
}

CheckoutWindow &TestCheckoutGoods::openCheckout(const CheckoutTill &till)
{
    // Kept in m_window so that cleanup destroys it before the ledger. The till's first two members
    // are the ledger and whether shifts are on; the last, where given, is called to open a shift.
    m_window = std::make_unique<CheckoutWindow>(m_storage->store(), nullptr, checkoutBillButtons(), till);
    m_window->show();
    return *m_window;
}

void TestCheckoutGoods::confirm()
{
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
}

QList<Settlement> TestCheckoutGoods::settlements()
{
    QList<Settlement> all;
    // The range covers every moment these tests can produce, so all settlements come back; a
    // failed read is logged and whatever was filled is returned.
    const Result read = m_ledger->settlementsBetween(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                                     QDateTime(QDate(2100, 1, 1), QTime(0, 0)), all);
    if (!read)
        qWarning("%s", qPrintable(read.message()));
    return all;
}

// A row's texts are name, quantity, unit price and line total in yuan with two decimals, and due
// is the goods sum plus the 100.00 bill. Two goods: 2 × 3.00 = 6.00 and 3 × 12.50 = 37.50 make
// 43.50, due 143.50. The largest line, 99999.99 × 9999, gives 999899900.01.
void TestCheckoutGoods::showsTheGoodsAndTheTotalDueBelowTheBill_data()
{
    QTest::addColumn<QList<GoodOnUse>>("goods");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("due");
    const QString cola = QStringLiteral("可乐");
    const QString nuts = QStringLiteral("花生");
    QTest::newRow("one good") << QList<GoodOnUse>{{cola, 300, 1}}
                              << QList<QStringList>{{cola, QStringLiteral("1"), QStringLiteral("3.00"),
                                                     QStringLiteral("3.00")}}
                              << QStringLiteral("3.00") << QStringLiteral("103.00");
    QTest::newRow("two goods, fen") << QList<GoodOnUse>{{cola, 300, 2}, {nuts, 1250, 3}}
                                    << QList<QStringList>{{cola, QStringLiteral("2"), QStringLiteral("3.00"),
                                                           QStringLiteral("6.00")},
                                                          {nuts, QStringLiteral("3"), QStringLiteral("12.50"),
                                                           QStringLiteral("37.50")}}
                                    << QStringLiteral("43.50") << QStringLiteral("143.50");
    // The largest line is far beyond 32 bits of fen.
    QTest::newRow("largest price and quantity")
            << QList<GoodOnUse>{{cola, kMaxPriceFen, kMaxQuantity}}
            << QList<QStringList>{{cola, QStringLiteral("9999"), QStringLiteral("99999.99"),
                                   QStringLiteral("999899900.01")}}
            << QStringLiteral("999899900.01") << QStringLiteral("999900000.01");
}

void TestCheckoutGoods::showsTheGoodsAndTheTotalDueBelowTheBill()
{
    QFETCH(QList<GoodOnUse>, goods);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, sum);
    QFETCH(QString, due);
    // Built before any goods exist and never shown; it is the reference for what the bill alone
    // looks like.
    const CheckoutWindow billAlone(m_storage->store(), nullptr, checkoutBillButtons());
    putOnA01(goods);

    // Shifts are off here, which is why no payment choice is expected at the end.
    CheckoutWindow &window = openCheckout({m_ledger.get(), false, {}, {}});

    saveScreenshot(window, QStringLiteral("checkout-goods-") + QString::fromUtf8(QTest::currentDataTag()));
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("goodsTable"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(rowTexts(table, row), rows[row]);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("goodsSumValue"))->text(), sum);
    const auto *total = window.findChild<QLabel *>(QStringLiteral("totalDueValue"));
    QCOMPARE(total->text(), due);
    QVERIFY2(QFontMetrics(total->font()).horizontalAdvance(total->text()) <= total->width(), qPrintable(due));

    // The bill keeps its texts and places; the goods and then the buttons
    // follow it, and the window grows downward only.
    for (int field = 0; field < HistoryRecord::FieldCount; ++field) {
        const QString name = QStringLiteral("value%1").arg(field);
        const auto *shown = window.findChild<QLabel *>(name);
        const auto *alone = billAlone.findChild<QLabel *>(name);
        QCOMPARE(shown->text(), alone->text());
        QCOMPARE(shown->geometry(), alone->geometry());
    }
    // The table starts no higher than the bottom of field 10's label in the bill-only window, and
    // the confirm button sits below the total due yet inside the window.
    QVERIFY(table->geometry().top() >= billAlone.findChild<QLabel *>(QStringLiteral("value10"))->geometry().bottom());
    const auto *confirmButton = window.findChild<QPushButton *>(QStringLiteral("confirmButton"));
    QVERIFY(confirmButton->geometry().top() > total->geometry().bottom());
    QVERIFY(window.rect().contains(confirmButton->geometry()));
    // Same width and greater height: the goods add rows below the bill and nothing beside it.
    QCOMPARE(window.width(), billAlone.width());
    QVERIFY(window.height() > billAlone.height());
    QVERIFY(window.findChild<QComboBox *>(QStringLiteral("paymentChoice")) == nullptr);
}

void TestCheckoutGoods::manyGoodsScrollInAWindowThatFitsALowScreen()
{
    // A screen 768 pixels high, less a 40-pixel panel and a 30-pixel title.
    constexpr int kRoomForTheWindow = 768 - 40 - 30;
    QList<GoodOnUse> goods;
    // Good i costs i yuan and is taken i times, so line i comes to i² yuan.
    for (int i = 1; i <= 20; ++i)
        goods.append({QStringLiteral("商品%1").arg(i), 100 * i, i});
    putOnA01(goods);
    Shift shift;
    // An open shift makes this a checkout with shifts on, so the payment choice is laid out as
    // well.
    QVERIFY(m_ledger->openShift(QStringLiteral("小王"), 0, shift));

    CheckoutWindow &window = openCheckout({m_ledger.get(), true, {}, {}});

    saveScreenshot(window, QStringLiteral("checkout-20-goods-payment"));
    // Even with twenty lines the window must fit in 698 pixels; the table does this by scrolling,
    // which shows as a scroll bar with a positive maximum.
    QVERIFY2(window.height() <= kRoomForTheWindow, qPrintable(QString::number(window.height())));
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("goodsTable"));
    QCOMPARE(table->rowCount(), 20);
    QVERIFY(table->verticalScrollBar()->maximum() > 0);
    // 20 lines of i × i yuan: the sum of the squares, 2870.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("goodsSumValue"))->text(), QStringLiteral("2870.00"));
    // Due is the 2870.00 goods sum plus the 100.00 bill.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("totalDueValue"))->text(), QStringLiteral("2970.00"));
    // The till's controls lie inside the window, one below the other.
    QList<QRect> places;
    for (const char *name : {"goodsTable", "goodsSumValue", "totalDueValue", "paymentChoice", "confirmButton"})
        places.append(window.findChild<QWidget *>(QString::fromLatin1(name))->geometry());
    for (qsizetype i = 0; i < places.size(); ++i) {
        QVERIFY(window.rect().contains(places[i]));
        if (i > 0)
            QVERIFY(places[i].top() > places[i - 1].bottom());
    }
}

void TestCheckoutGoods::confirmingSettlesTheGoodsWithTheUse()
{
    // Two colas at 3.00 and one peanut at 12.50 make 1850 fen of goods.
    putOnA01({{QStringLiteral("可乐"), 300, 2}, {QStringLiteral("花生"), 1250, 1}});
    openCheckout({m_ledger.get(), false, {}, {}});
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    MessageBoxCatcher messages;

    confirm();

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(checkedOut.count(), 1);
    // The month file holds the time fee only, as without goods.
    QCOMPARE(readFileBytes(m_storage->historyPath()), fixtureBytes("202507.WD.txt"));
    const IniSnapshot settings = IniSnapshot::read(m_storage->settingsPath());
    // The item goes idle and the goods lines leave the use. One settlement ties together the use,
    // its 10000-fen time fee, the 1850-fen goods and both lines, paid in cash, the default with
    // shifts off.
    QCOMPARE(settings.value("A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
    QList<GoodsLine> left;
    QVERIFY(m_ledger->linesOfUse(kUseOfA01, left));
    QVERIFY(left.isEmpty());
    const QList<Settlement> settled = settlements();
    QCOMPARE(settled.size(), 1);
    QCOMPARE(settled[0].use, std::optional<UseKey>(kUseOfA01));
    QCOMPARE(settled[0].timeFee, kTimeFee);
    QCOMPARE(settled[0].goods, Fen(1850));
    QCOMPARE(settled[0].lines.size(), 2);
    QCOMPARE(settled[0].payment, PaymentMethod::Cash);
}

void TestCheckoutGoods::goodsPutOnMeanwhileAreSettledAndTold()
{
    putOnA01({{QStringLiteral("可乐"), 300, 1}});
    openCheckout({m_ledger.get(), false, {}, {}});
    // Another desk puts a good on the use while the window is open.
    putOnA01({{QStringLiteral("花生"), 1250, 2}});
    MessageBoxCatcher messages;

    confirm();

    // Confirming settles what is on the use at that moment: 3.00 plus 2 × 12.50 makes 28.00 of
    // goods, and the one message tells the new due of 128.00.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts()[0].contains(QStringLiteral("合计应收 128.00")), qPrintable(messages.texts()[0]));
    const QList<Settlement> settled = settlements();
    QCOMPARE(settled.size(), 1);
    QCOMPARE(settled[0].goods, Fen(2800));
}

void TestCheckoutGoods::aUseWithGoodsIsNotEndedWithoutABill()
{
    // A start time that does not read: the window offers only to end the use.
    m_storage->writeSettings(gbk("[C1]\r\n状态=使用中\r\n开始时间=昨天下午\r\n"));
    selectedItemName() = QByteArray("C1");
    // The use key carries the start text exactly as stored, even though it does not read as a
    // time.
    putOn({QStringLiteral("C1"), QStringLiteral("昨天下午")}, {{QStringLiteral("可乐"), 300, 1}});
    const QByteArray before = m_storage->settingsBytes();
    openCheckout({m_ledger.get(), false, {}, {}});
    QSignalSpy checkedOut(m_window.get(), &CheckoutWindow::checkedOut);
    // Accepts the first question, about ending the use without a bill, so the window goes on to
    // refuse and explain why.
    MessageBoxCatcher messages(MessageBoxCatcher::Answer::Accept);

    confirm();

    // Asked first, then told why not: the goods would go unpaid.
    QCOMPARE(messages.texts().size(), 2);
    QCOMPARE(checkedOut.count(), 0);
    // Nothing is written: the settings file is byte for byte as before, and the good is still on
    // the use.
    QCOMPARE(m_storage->settingsBytes(), before);
    QList<GoodsLine> lines;
    QVERIFY(m_ledger->linesOfUse({QStringLiteral("C1"), QStringLiteral("昨天下午")}, lines));
    QCOMPARE(lines.size(), 1);
}

void TestCheckoutGoods::withoutGoodsTheWindowIsTheBillAlone_data()
{
    QTest::addColumn<int>("elapsedSeconds");
    QTest::newRow("in the initial period") << 600;
    QTest::newRow("in overtime") << 19351;
    // The clock set back: the bill ends before it starts.
    QTest::newRow("ends before the start") << -60;
}

void TestCheckoutGoods::withoutGoodsTheWindowIsTheBillAlone()
{
    QFETCH(int, elapsedSeconds);
    // This test sets the clock from the data row, and the bill-only window is built before any
    // goods are added.
    setFixedCurrentDateTime(kStart + elapsedSeconds / 86400.0);
    const CheckoutWindow billAlone(m_storage->store(), nullptr, checkoutBillButtons());

    // A ledger with goods on another use only.
    putOn({QStringLiteral("A01"), QStringLiteral("2025/07/03 10:00:00")}, {{QStringLiteral("可乐"), 300, 1}});
    // The goods sit on an A01 use with another start time, so the use being checked out has none
    // and the till must add nothing.
    CheckoutWindow &window = openCheckout({m_ledger.get(), false, {}, {}});

    QCOMPARE(window.windowTitle(), billAlone.windowTitle());
    QCOMPARE(window.size(), billAlone.size());
    QCOMPARE(window.minimumSize(), billAlone.minimumSize());
    QCOMPARE(window.maximumSize(), billAlone.maximumSize());
    // Every control must match the bill-only window in kind, name, place, text, font, colours and
    // enabled state, one by one.
    const QList<ControlLook> shown = looksOf(window);
    const QList<ControlLook> alone = looksOf(billAlone);
    QCOMPARE(shown.size(), alone.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QVERIFY2(shown[i] == alone[i], qPrintable(shown[i].name + QLatin1Char(' ') + shown[i].text));
    }
}

void TestCheckoutGoods::thePaymentMethodIsRecorded_data()
{
    QTest::addColumn<PaymentMethod>("method");
    QTest::addColumn<bool>("withGoods");
    // Each method is picked in the combo box by its shown text; Cash is also the preselected
    // entry.
    QTest::newRow("default, cash") << PaymentMethod::Cash << false;
    QTest::newRow("WeChat") << PaymentMethod::WeChat << false;
    QTest::newRow("Alipay, with goods") << PaymentMethod::Alipay << true;
    QTest::newRow("other") << PaymentMethod::Other << false;
}

void TestCheckoutGoods::thePaymentMethodIsRecorded()
{
    QFETCH(PaymentMethod, method);
    QFETCH(bool, withGoods);
    Shift shift;
    // A shift is open before the window appears, so the settlement can be recorded on it.
    QVERIFY(m_ledger->openShift(QStringLiteral("小王"), 50000, shift));
    if (withGoods)
        putOnA01({{QStringLiteral("可乐"), 300, 1}});
    openCheckout({m_ledger.get(), true, {}, {}});

    auto *choice = m_window->findChild<QComboBox *>(QStringLiteral("paymentChoice"));
    QVERIFY(choice);
    QCOMPARE(choice->currentText(), QStringLiteral("现金"));
    // Four payment methods are offered, and the cash text is preselected.
    QCOMPARE(choice->count(), 4);
    // Below the bill, above the buttons.
    QVERIFY(choice->geometry().top() > m_window->findChild<QLabel *>(QStringLiteral("value10"))->geometry().bottom());
    QVERIFY(choice->geometry().bottom()
            < m_window->findChild<QPushButton *>(QStringLiteral("confirmButton"))->geometry().top());
    choice->setCurrentIndex(choice->findText(paymentMethodText(method)));
    confirm();

    const QList<Settlement> settled = settlements();
    QCOMPARE(settled.size(), 1);
    QCOMPARE(settled[0].payment, method);
    QCOMPARE(settled[0].shiftId, std::optional<std::int64_t>(shift.id));
    // total() adds the goods to the 10000-fen time fee: 300 more when a cola was put on.
    QCOMPARE(settled[0].total(), kTimeFee + (withGoods ? 300 : 0));
}

void TestCheckoutGoods::withShiftsOnAShiftIsOpenedFirst_data()
{
    QTest::addColumn<bool>("operatorOpensOne");
    QTest::newRow("operator opens a shift") << true;
    QTest::newRow("operator does not") << false;
}

void TestCheckoutGoods::withShiftsOnAShiftIsOpenedFirst()
{
    QFETCH(bool, operatorOpensOne);
    // No shift is open, so confirming must first call the till's last member.
    const QByteArray settingsBefore = m_storage->settingsBytes();
    int asked = 0;
    Ledger *ledger = m_ledger.get();
    // The callback counts its calls and, when the data row asks for it, opens a shift on the same
    // ledger. It captures the raw pointer because it runs during confirm.
    openCheckout({ledger, true, {}, [&](QWidget *) {
                      ++asked;
                      Shift shift;
                      return operatorOpensOne && bool(ledger->openShift(QStringLiteral("小王"), 0, shift));
                  }});

    confirm();
    QCOMPARE(asked, 1);
    // When no shift is opened the checkout is called off completely: the window stays open, the
    // settings are untouched, no month file appears and nothing is settled.
    if (!operatorOpensOne) {
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_storage->settingsBytes(), settingsBefore);
        QVERIFY(!QFile::exists(QString::fromUtf8(m_storage->historyPath())));
        QVERIFY(settlements().isEmpty());
        return;
    }
    // Once a shift is opened the checkout goes through as usual, and the settlement records a
    // shift.
    QVERIFY(!m_window->isVisible());
    QCOMPARE(readFileBytes(m_storage->historyPath()), fixtureBytes("202507.WD.txt"));
    QCOMPARE(settlements().size(), 1);
    QVERIFY(settlements()[0].shiftId.has_value());
}

void TestCheckoutGoods::aVenueWithoutGoodsGetsNoLedgerFile()
{
    // Another folder, where no ledger was ever made.
    TestStorage storage;
    storage.copySettingsFixture();
    const QString ledgerPath = ledgerFilePath(storage.settingsPath());
    LedgerAccess access(ledgerPath);

    // Given an access whose file does not exist, checkoutTill yields no ledger and shifts off. The
    // checkout must still bill and record the use without creating that file.
    const CheckoutTill till = checkoutTill(&access);
    QVERIFY(till.ledger == nullptr);
    QVERIFY(!till.shiftsEnabled);
    CheckoutWindow window(storage.store(), nullptr, checkoutBillButtons(), till);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);

    QCOMPARE(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
    QVERIFY(!QFile::exists(ledgerPath));
}

void TestCheckoutGoods::theComposedSwitchCarriesTheGoods()
{
    putOnA01({{QStringLiteral("可乐"), 300, 2}});
    m_ledger.reset();  // the composer's access opens the file itself
    LedgerAccess access(ledgerFilePath(m_storage->settingsPath()));
    const std::unique_ptr<MainWindowOpeners> openers = mainWindowOpeners(m_storage->store(), {&access, {}});
    // A01 is the item the use is switched away from.
    targetItemName() = QByteArray("A01");
    QByteArray switchedTo;
    // Picks the idle item 大厅1号 in the switch window and confirms.
    QTimer::singleShot(0, [] {
        auto *window = qobject_cast<SwitchWindow *>(QApplication::activeModalWidget());
        QVERIFY(window);
        auto *combo = window->findChild<QComboBox *>(QStringLiteral("targetCombo"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("大厅1号")));
        emit combo->activated(combo->currentIndex());
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    });

    // The last callback receives the source and target names; only the target is kept.
    openers->runSwitch(nullptr, [] {}, [&](const QByteArray &, const QByteArray &target) { switchedTo = target; });

    QCOMPARE(switchedTo, gbk("大厅1号"));
    // The goods moved with the use: none remain under A01's key, and the target item holds the
    // same line, quantity 2, under the same start time.
    Ledger *ledger = access.existing();
    QVERIFY(ledger);
    QList<GoodsLine> onSource;
    QList<GoodsLine> onTarget;
    QVERIFY(ledger->linesOfUse(kUseOfA01, onSource));
    QVERIFY(ledger->linesOfUse({QStringLiteral("大厅1号"), kUseOfA01.startTime}, onTarget));
    QVERIFY(onSource.isEmpty());
    QCOMPARE(onTarget.size(), 1);
    QCOMPARE(onTarget[0].quantity, 2);
}

QTEST_MAIN(TestCheckoutGoods)
#include "tst_checkout_goods.moc"
