/*
 * Covers the way from a bill to output: composeReceipt builds a Receipt, layOutReceipt places its
 * texts in a column on a page for a given paper and metrics device, and renderReceiptImage,
 * writeReceiptPdf and printReceiptOn draw that receipt. The cases check that each text is shown
 * and fits its rectangle at two resolutions, that the total is large, that each paper has its
 * expected widths and length, that no ink falls outside the margins, that the PDF is a single page
 * of the right size, and that failures to write or print are reported.
 */
#include "foundation/codepage.h"
#include "receipts/receipt_layout.h"
#include "receipts/receipt_output.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kThermalDpi = 203;  // the usual till printer

HistoryRecord exampleBill()
{
    HistoryRecord record = exampleHistoryRecord();
    // The fixture record with its item name replaced.
    record.fields[HistoryRecord::ItemName] = gbk("包间-豪华");
    return record;
}

const DateTime kPrinted = *dateTimeFromFields({2025, 7, 4, 19, 26, 3});

Receipt exampleReceipt(const char *venue = "星光台球俱乐部", const char *footer = "谢谢惠顾，欢迎再来")
{
    return composeReceipt(exampleBill(), gbk(venue), gbk(footer), kPrinted);
}

QImage metricsDevice(int dpi)
{
    // Same conversion as elsewhere; 600 dpi gives int(23622.05 + 0.5) = 23622 dots per metre.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    return image;
}

QString withoutBlanks(QString text)
{
    // Spaces are dropped on both sides of the comparison, so where a wrapped line breaks at a
    // space does not matter.
    return text.remove(QLatin1Char(' '));
}

// Every text of the receipt in reading order, wrapped lines joined.
QString readingText(const ReceiptLayout &layout)
{
    QString all;
    for (const PlacedText &text : layout.texts)
        all += text.text;
    return withoutBlanks(all);
}

QStringList expectedTexts(const Receipt &receipt)
{
    // Each row is expected as its caption immediately followed by its value, since the layout
    // places them one after the other in reading order.
    QStringList texts{gbkToUnicode(receipt.venueName), gbkToUnicode(receipt.total.caption),
                      gbkToUnicode(receipt.total.value), gbkToUnicode(receipt.footer),
                      gbkToUnicode(receipt.printedAt)};
    for (const ReceiptRow &row : receipt.rows)
        texts << gbkToUnicode(row.caption) + gbkToUnicode(row.value);
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(ReceiptPaper)

class TestReceiptOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void everyTextIsShownAndNothingIsCut_data();
    void everyTextIsShownAndNothingIsCut();
    void theTotalIsInLargeType();
    void rollsAreOneColumnAsLongAsTheReceipt();
    void theImageHasNoInkBeyondTheColumn();
    void thePdfIsOnePageOfTheReceipt();
    void aPdfThatCannotBeWrittenIsReportedAndLeavesNothing();
    void aPrinterThatCannotStartIsReported();
};

void TestReceiptOutput::initTestCase()
{
    installFontSubstitutions();
}

void TestReceiptOutput::everyTextIsShownAndNothingIsCut_data()
{
    QTest::addColumn<ReceiptPaper>("paper");
    QTest::addColumn<QByteArray>("venue");
    QTest::addColumn<QByteArray>("footer");
    QTest::addColumn<QByteArray>("total");
    const QByteArray longVenue = gbk("星光台球俱乐部（滨江店）·二楼 VIP 包厢区");
    const QByteArray longFooter = gbk("谢谢惠顾！会员充值满500送50，订台电话 0571-88886666，营业时间 10:00-02:00");
    // 2147483647 is the largest 32-bit signed integer.
    const QByteArray hugeTotal = gbk("￥2147483647 元");
    QTest::newRow("58 mm") << ReceiptPaper::Roll58mm << gbk("星光台球") << gbk("谢谢") << gbk("￥100 元");
    QTest::newRow("58 mm long texts") << ReceiptPaper::Roll58mm << longVenue << longFooter << hugeTotal;
    // Empty venue and footer; an empty text is always contained, so these rows check mainly the
    // fit.
    QTest::newRow("58 mm no venue, no footer") << ReceiptPaper::Roll58mm << QByteArray() << QByteArray()
                                               << gbk("￥100 元");
    QTest::newRow("80 mm long texts") << ReceiptPaper::Roll80mm << longVenue << longFooter << hugeTotal;
    QTest::newRow("A4 long texts") << ReceiptPaper::A4 << longVenue << longFooter << hugeTotal;
}

void TestReceiptOutput::everyTextIsShownAndNothingIsCut()
{
    QFETCH(ReceiptPaper, paper);
    QFETCH(QByteArray, venue);
    QFETCH(QByteArray, footer);
    QFETCH(QByteArray, total);
    HistoryRecord bill = exampleBill();
    bill.fields[HistoryRecord::TotalFee] = total;
    const Receipt receipt = composeReceipt(bill, venue, footer, kPrinted);

    // Each case runs at the thermal printer's 203 dpi and at 600 dpi, because text widths change
    // with resolution.
    for (const int dpi : {kThermalDpi, 600}) {
        const QImage device = metricsDevice(dpi);
        const ReceiptLayout layout = layOutReceipt(receipt, paper, device);
        const QString shown = readingText(layout);
        for (const QString &text : expectedTexts(receipt))
            QVERIFY2(shown.contains(withoutBlanks(text)), qPrintable(text));

        // The page in device pixels; the column has to lie inside it.
        const QRectF page(QPointF(0, 0), layout.pageSize.sizePixels(dpi));
        QVERIFY(page.contains(layout.column));
        for (const PlacedText &text : layout.texts) {
            const double advance = QFontMetricsF(text.font, &device).horizontalAdvance(text.text);
            QVERIFY2(advance <= text.rect.width() + 0.5,
                     qPrintable(QStringLiteral("%1 dpi: '%2' %3 > %4").arg(dpi).arg(text.text).arg(advance)
                                        .arg(text.rect.width())));
            QVERIFY2(layout.column.contains(text.rect), qPrintable(text.text));
        }
    }
}

void TestReceiptOutput::theTotalIsInLargeType()
{
    const QImage device = metricsDevice(kThermalDpi);
    const ReceiptLayout layout = layOutReceipt(exampleReceipt(), ReceiptPaper::Roll58mm, device);
    int totalSize = 0;
    int rowSize = 0;
    for (const PlacedText &text : layout.texts) {
        if (text.text == QStringLiteral("￥100 元"))
            totalSize = text.font.pixelSize();
        if (text.text == QStringLiteral("30 元"))
            rowSize = text.font.pixelSize();
    }
    QVERIFY(rowSize > 0);
    // The total must be at least twice the size of an ordinary row's value, "30 元".
    QVERIFY2(totalSize >= 2 * rowSize, qPrintable(QStringLiteral("%1 vs %2").arg(totalSize).arg(rowSize)));
}

void TestReceiptOutput::rollsAreOneColumnAsLongAsTheReceipt()
{
    const QImage device = metricsDevice(kThermalDpi);
    // 203 / 25.4 is about 7.99 px per millimetre.
    const double pixelsPerMm = kThermalDpi / 25.4;
    struct Expected {
        ReceiptPaper paper;
        double pageWidthMm;
        double columnWidthMm;
    };
    // Column widths: 48 of 58 mm leaves 5 mm on each side, 72 of 80 mm leaves 4 mm, and A4 gets a
    // 90 mm column.
    for (const Expected &e : {Expected{ReceiptPaper::Roll58mm, 58, 48}, Expected{ReceiptPaper::Roll80mm, 80, 72},
                              Expected{ReceiptPaper::A4, 210, 90}}) {
        const ReceiptLayout layout = layOutReceipt(exampleReceipt(), e.paper, device);
        const QSizeF page = layout.pageSize.size(QPageSize::Millimeter);
        QCOMPARE(page.width(), e.pageWidthMm);
        // Widths are compared in millimetres, within 0.01 mm.
        QVERIFY(qAbs(layout.column.width() / pixelsPerMm - e.columnWidthMm) < 0.01);
        // Centred across the paper.
        QVERIFY(qAbs(layout.column.center().x() / pixelsPerMm - e.pageWidthMm / 2) < 0.01);
        if (e.paper == ReceiptPaper::A4) {
            QCOMPARE(page.height(), 297.0);
        } else {
            // Ends a little below the last line, to tear off.
            const double bottomMm = layout.column.bottom() / pixelsPerMm;
            QVERIFY(page.height() > bottomMm && page.height() < bottomMm + 20);
        }
    }
}

void TestReceiptOutput::theImageHasNoInkBeyondTheColumn()
{
    const QImage image = renderReceiptImage(exampleReceipt(), ReceiptPaper::Roll58mm, kThermalDpi);
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(image.save(folder + QStringLiteral("/receipt-58mm.png")));
    // int(4.5 × 203 / 25.4) = int(35.96) = 35 px on each edge.
    const int margin = int(4.5 * kThermalDpi / 25.4);  // a little inside the 5 mm margins
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel with a grey value below 200 counts as ink.
            const bool dark = qGray(image.pixel(x, y)) < 200;
            inked += dark;
            if (dark && (x < margin || x >= image.width() - margin))
                QFAIL(qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
        }
    }
    // More than 1000 inked pixels, so a blank image cannot pass.
    QVERIFY(inked > 1000);
}

void TestReceiptOutput::thePdfIsOnePageOfTheReceipt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("A01-20250704-192540.pdf"));
    QVERIFY(writeReceiptPdf(path, exampleReceipt(), ReceiptPaper::Roll58mm));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The page marker is counted with a newline, CR or space after it, which leaves out "/Type
    // /Pages".
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    // 58 mm is 164.4 points across.
    const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(pdf));
    QVERIFY2(box.hasMatch(), "no MediaBox");
    // 58 / 25.4 × 72 is about 164.41 points, within half a point.
    QVERIFY(qAbs(box.captured(1).toDouble() - 58 / 25.4 * 72) < 0.5);
    // 60 mm is about 170.08 points.
    QVERIFY(box.captured(2).toDouble() > 60 * 72 / 25.4);  // as long as the receipt
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).size() == 1);  // no temporary file left
}

void TestReceiptOutput::aPdfThatCannotBeWrittenIsReportedAndLeavesNothing()
{
    QTemporaryDir dir;
    // The "missing" subfolder does not exist, so the write must fail.
    const QString path = dir.filePath(QStringLiteral("missing/receipt.pdf"));
    const Result result = writeReceiptPdf(path, exampleReceipt(), ReceiptPaper::Roll58mm);
    QVERIFY(!result);
    QVERIFY2(result.message().contains(path), qPrintable(result.message()));
    QVERIFY(!QFile::exists(path));
}

void TestReceiptOutput::aPrinterThatCannotStartIsReported()
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Output into a folder that does not exist, so printing cannot start.
    printer.setOutputFileName(dir.filePath(QStringLiteral("missing/receipt.pdf")));
    setUpPrinterPage(printer, exampleReceipt(), ReceiptPaper::Roll80mm);
    QCOMPARE(printer.pageLayout().pageSize().size(QPageSize::Millimeter).width(), 80.0);
    const Result failed = printReceiptOn(printer, exampleReceipt(), ReceiptPaper::Roll80mm);
    QVERIFY(!failed);
    QVERIFY(failed.message().contains(QStringLiteral("结账不受影响")));

    // The same printer with a path that can be written now succeeds and leaves a file that is not
    // empty.
    printer.setOutputFileName(dir.filePath(QStringLiteral("receipt.pdf")));
    QVERIFY(printReceiptOn(printer, exampleReceipt(), ReceiptPaper::Roll80mm));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("receipt.pdf"))).size() > 0);
}

QTEST_MAIN(TestReceiptOutput)
#include "tst_receipt_output.moc"
