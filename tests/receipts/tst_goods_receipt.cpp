// Receipts of bills through the till: a checkout with goods and a counter
// sale. Without goods a checkout's receipt is the bill's alone.

#include "foundation/codepage.h"
#include "receipts/goods_receipt.h"
#include "receipts/receipt_layout.h"
#include "receipts/receipt_output.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

namespace {

// Fixed print time; it shows up as the printed line "2025/07/04 19:26:03" in aSettlementsReceipt.
const DateTime kPrinted = *dateTimeFromFields({2025, 7, 4, 19, 26, 3});
// Settlement time; it becomes the time row and the "192540" part of the PDF names.
const QDateTime kSettled(QDate(2025, 7, 4), QTime(19, 25, 40));

// Only the name, the unit price in fen and the quantity vary between lines; the two leading fields
// are 0 and 1 for every line.
GoodsLine line(const char *name, Fen unitPrice, std::int64_t quantity)
{
    return GoodsLine{0, 1, QString::fromUtf8(name), unitPrice, quantity};
}

ReceiptRow row(const char *caption, const char *value)
{
    // Both texts are GBK-encoded, so they compare equal to the byte arrays a Receipt holds.
    return ReceiptRow{gbk(caption), gbk(value)};
}

Receipt checkoutReceipt(const QList<GoodsLine> &goods)
{
    // Every checkout case uses the same record, venue, footer and time, so differences between
    // receipts come from the goods alone.
    return composeCheckoutReceipt(exampleHistoryRecord(), goods, gbk("星光台球"), gbk("谢谢惠顾"), kPrinted);
}

QImage metricsDevice(int dpi)
{
    // A 1 x 1 image serves only as the metrics device; 203 dpi gives int(203 / 0.0254 + 0.5) =
    // 7992 dots per metre.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    return image;
}

// The placed texts' indexes of the first text equal to `text`, -1 if none.
qsizetype indexOfText(const ReceiptLayout &layout, const QString &text)
{
    // Linear scan in reading order; only the first match counts.
    for (qsizetype i = 0; i < layout.texts.size(); ++i) {
        if (layout.texts[i].text == text)
            return i;
    }
    return -1;
}

} // namespace

// Needed so that QTest::addColumn and QFETCH accept these types.
Q_DECLARE_METATYPE(QList<GoodsLine>)
Q_DECLARE_METATYPE(QList<ReceiptRow>)
Q_DECLARE_METATYPE(ReceiptPaper)

class TestGoodsReceipt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void withoutGoodsTheReceiptIsTheBillsAlone();
    void theGoodsFollowTheBill_data();
    void theGoodsFollowTheBill();
    void theGoodsArePrintedWholeAfterTheTotal_data();
    void theGoodsArePrintedWholeAfterTheTotal();
    void aSettlementsReceipt_data();
    void aSettlementsReceipt();
};

void TestGoodsReceipt::withoutGoodsTheReceiptIsTheBillsAlone()
{
    const Receipt alone = composeReceipt(exampleHistoryRecord(), gbk("星光台球"), gbk("谢谢惠顾"), kPrinted);
    // An empty goods list must give exactly the plain bill receipt.
    QVERIFY(checkoutReceipt({}) == alone);
    const ReceiptSource source = receiptSourceOf(exampleHistoryRecord(), {});
    // The receipt source built from the record with no goods composes the same receipt and
    // proposes the record's own PDF name.
    QVERIFY(source.compose(gbk("星光台球"), gbk("谢谢惠顾"), kPrinted) == alone);
    QCOMPARE(source.pdfFileName, receiptPdfFileName(exampleHistoryRecord()));
}

void TestGoodsReceipt::theGoodsFollowTheBill_data()
{
    QTest::addColumn<QList<GoodsLine>>("goods");
    QTest::addColumn<QList<ReceiptRow>>("rows");
    QTest::addColumn<QByteArray>("sum");
    QTest::addColumn<QByteArray>("due");
    // 300 fen × 1 is 3.00; the due amount adds it to the bill's 100.00, giving 103.00.
    QTest::newRow("one good") << QList<GoodsLine>{line("可乐", 300, 1)}
                              << QList<ReceiptRow>{row("可乐 3.00×1", "3.00")} << gbk("3.00") << gbk("103.00");
    // 300 × 2 = 600 and 1250 × 3 = 3750 fen, together 4350 fen, which is 43.50; with the bill's
    // 100.00 the due amount is 143.50.
    QTest::newRow("two goods, fen") << QList<GoodsLine>{line("可乐", 300, 2), line("花生", 1250, 3)}
                                    << QList<ReceiptRow>{row("可乐 3.00×2", "6.00"), row("花生 12.50×3", "37.50")}
                                    << gbk("43.50") << gbk("143.50");
    // A zero price still prints its row, and the amount due stays at the bill's 100.00.
    QTest::newRow("free good") << QList<GoodsLine>{line("白开水", 0, 2)}
                               << QList<ReceiptRow>{row("白开水 0.00×2", "0.00")} << gbk("0.00")
                               << gbk("100.00");
    // 9999999 fen × 9999 = 99989990001 fen, above 2^32; adding the bill's 10000 fen gives
    // 99990000001 fen, which is 999900000.01.
    QTest::newRow("largest line, beyond 32 bits")
            << QList<GoodsLine>{line("可乐", kMaxPriceFen, kMaxQuantity)}
            << QList<ReceiptRow>{row("可乐 99999.99×9999", "999899900.01")} << gbk("999899900.01")
            << gbk("999900000.01");
}

void TestGoodsReceipt::theGoodsFollowTheBill()
{
    QFETCH(QList<GoodsLine>, goods);
    QFETCH(QList<ReceiptRow>, rows);
    QFETCH(QByteArray, sum);
    QFETCH(QByteArray, due);
    // Reference receipt without goods, used to compare the bill's part.
    const Receipt alone = checkoutReceipt({});

    const Receipt receipt = checkoutReceipt(goods);

    // The bill's part is the bill's receipt as it was.
    QVERIFY(receipt.rows == alone.rows);
    QVERIFY(receipt.total == alone.total);
    QCOMPARE(receipt.title, alone.title);
    QCOMPARE(receipt.printedAt, alone.printedAt);
    QVERIFY(receipt.goods == rows);
    // The goods sum and the total due each get their own row after the goods.
    QVERIFY(receipt.goodsSum == (ReceiptRow{gbk("商品合计"), sum}));
    QVERIFY(receipt.totalDue == (ReceiptRow{gbk("合计应收"), due}));
}

void TestGoodsReceipt::theGoodsArePrintedWholeAfterTheTotal_data()
{
    QTest::addColumn<ReceiptPaper>("paper");
    QTest::newRow("58 mm") << ReceiptPaper::Roll58mm;
    QTest::newRow("80 mm") << ReceiptPaper::Roll80mm;
    QTest::newRow("A4") << ReceiptPaper::A4;
}

void TestGoodsReceipt::theGoodsArePrintedWholeAfterTheTotal()
{
    QFETCH(ReceiptPaper, paper);
    // The long second name puts a long goods line through the fit checks below on every paper.
    const Receipt receipt = checkoutReceipt({line("可乐", 300, 2),
                                             line("进口精酿啤酒（德国原装）五百毫升瓶装特价", 2850, 12)});
    const QImage device = metricsDevice(203);

    const ReceiptLayout layout = layOutReceipt(receipt, paper, device);

    // With KORAVEL_SCREENSHOT_DIR set, the receipt is saved there as a picture.
    if (const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(renderReceiptImage(receipt, paper, 203).save(folder + QStringLiteral("/goods-receipt-")
                                                                 + QString::fromUtf8(QTest::currentDataTag())
                                                                 + QStringLiteral(".png")));
    }
    for (const PlacedText &text : layout.texts) {
        // Half a pixel of slack allows for rounding in the layout's rectangles.
        QVERIFY2(QFontMetricsF(text.font, &device).horizontalAdvance(text.text) <= text.rect.width() + 0.5,
                 qPrintable(text.text));
        QVERIFY2(layout.column.contains(text.rect), qPrintable(text.text));
    }
    // Due is 300 × 2 + 2850 × 12 = 34800 fen, that is 348.00, plus the bill's 100.00, giving
    // 448.00.
    const qsizetype total = indexOfText(layout, QStringLiteral("￥100 元"));
    const qsizetype firstGood = indexOfText(layout, QStringLiteral("可乐 3.00×2"));
    const qsizetype sum = indexOfText(layout, QStringLiteral("商品合计"));
    const qsizetype due = indexOfText(layout, QStringLiteral("448.00"));
    const qsizetype footer = indexOfText(layout, QStringLiteral("谢谢惠顾"));
    // total >= 0 proves the total was found; each later index being greater than a found one
    // proves it was found too, and fixes the order.
    QVERIFY(total >= 0 && firstGood > total && sum > firstGood && due > sum && footer > due);
    // The total due is read at a glance, as the bill's total is.
    QCOMPARE(layout.texts[due].font.pixelSize(), layout.texts[total].font.pixelSize());
    // Two separators more than the bill's: after the goods, after the total due.
    const ReceiptLayout alone = layOutReceipt(checkoutReceipt({}), paper, device);
    // Counted against the layout of the same receipt without goods, on the same paper.
    QCOMPARE(layout.rules.size(), alone.rules.size() + 2);
}

void TestGoodsReceipt::aSettlementsReceipt_data()
{
    QTest::addColumn<bool>("checkout");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QList<ReceiptRow>>("rows");
    QTest::addColumn<QByteArray>("pdfFileName");
    // Counter sale: no use and no time fee, so the total is the goods alone, 6.00 + 12.50 = 18.50.
    QTest::newRow("counter sale") << false << gbk("零售")
                                  << QList<ReceiptRow>{row("可乐 3.00×2", "6.00"), row("花生 12.50×1", "12.50"),
                                                       row("付款方式", "微信"),
                                                       row("售出时间", "2025/07/04 19:25:40")}
                                  << gbk("零售-20250704-192540.pdf");
    // Checkout: a time fee of 10000 fen (100.00) plus 18.50 gives 118.50; the PDF name is built
    // from the item and the settlement time.
    QTest::newRow("checkout") << true << gbk("结账单")
                              << QList<ReceiptRow>{row("项目名称", "A01"), row("开始时间", "2025/07/04 14:03:09"),
                                                   row("台费", "100.00"), row("可乐 3.00×2", "6.00"),
                                                   row("花生 12.50×1", "12.50"), row("付款方式", "微信"),
                                                   row("结账时间", "2025/07/04 19:25:40")}
                              << QByteArray("A01-20250704-192540.pdf");
}

void TestGoodsReceipt::aSettlementsReceipt()
{
    QFETCH(bool, checkout);
    QFETCH(QByteArray, title);
    QFETCH(QList<ReceiptRow>, rows);
    QFETCH(QByteArray, pdfFileName);
    Settlement settlement;
    // Only a checkout gets a use and a time fee; without them the settlement composes as a counter
    // sale.
    if (checkout) {
        settlement.use = UseKey{QStringLiteral("A01"), QStringLiteral("2025/07/04 14:03:09")};
        settlement.timeFee = 10000;
    }
    settlement.settledAt = kSettled;
    settlement.lines = {line("可乐", 300, 2), line("花生", 1250, 1)};
    // 1850 fen equals 600 + 1250 from the two lines; it is set separately from the lines.
    settlement.goods = 1850;
    settlement.payment = PaymentMethod::WeChat;

    const ReceiptSource source = receiptSourceOf(settlement);
    const Receipt receipt = source.compose(gbk("星光台球"), gbk("谢谢惠顾"), kPrinted);

    QCOMPARE(receipt.venueName, gbk("星光台球"));
    QCOMPARE(receipt.title, title);
    QVERIFY(receipt.rows == rows);
    QVERIFY(receipt.total == (ReceiptRow{gbk("合计应收"), checkout ? gbk("118.50") : gbk("18.50")}));
    // A settlement's goods appear among the rows, never in the separate goods block.
    QVERIFY(receipt.goods.isEmpty());
    QCOMPARE(receipt.footer, gbk("谢谢惠顾"));
    QCOMPARE(receipt.printedAt, gbk("打印时间：2025/07/04 19:26:03"));
    QCOMPARE(source.pdfFileName, pdfFileName);
}

QTEST_MAIN(TestGoodsReceipt)
#include "tst_goods_receipt.moc"
