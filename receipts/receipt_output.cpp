#include "receipts/receipt_output.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/file_errors.h"
#include "foundation/storage_paths.h"
#include "receipts/receipt_layout.h"
#include "widgets/prompts.h"

#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace {

constexpr int kPdfDpi = 600;
constexpr double kInchesPerMetre = 1 / 0.0254;

QImage imageAt(QSize size, int dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi * kInchesPerMetre)));
    image.setDotsPerMeterY(int(std::lround(dpi * kInchesPerMetre)));
    return image;
}

Receipt receiptOf(const HistoryRecord &bill, const Preferences &preferences)
{
    return composeReceipt(bill, preferences.venueName, preferences.receiptFooter, currentDateTime());
}

} // namespace

QImage renderReceiptImage(const Receipt &receipt, ReceiptPaper paper, int dpi)
{
    // A tiny image lends the resolution to the font metrics of the layout.
    const ReceiptLayout layout = layOutReceipt(receipt, paper, imageAt(QSize(1, 1), dpi));
    QImage image = imageAt(layout.pageSize.sizePixels(dpi), dpi);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintReceipt(painter, layout);
    return image;
}

void setUpPrinterPage(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper)
{
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(layOutReceipt(receipt, paper, printer).pageSize);
}

Result printReceiptOn(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Result::failure(QStringLiteral("无法开始打印：打印机“%1”不可用或未连接。小票没有打印，结账不受影响。")
                                       .arg(printer.printerName()));
    }
    paintReceipt(painter, layOutReceipt(receipt, paper, printer));
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        return Result::failure(QStringLiteral("打印机“%1”报告错误，小票可能没有打印完整。结账不受影响。")
                                       .arg(printer.printerName()));
    }
    return Result::success();
}

Result writeReceiptPdf(const QString &path, const Receipt &receipt, ReceiptPaper paper)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Result::failure(describeLastFileFailure(QStringLiteral("无法创建文件"), path)
                               + QStringLiteral("PDF 没有保存。"));
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Koravel"));
        writer.setTitle(gbkToUnicode(receipt.title));
        const ReceiptLayout layout = layOutReceipt(receipt, paper, writer);
        writer.setPageSize(layout.pageSize);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            return Result::failure(QStringLiteral("无法写入文件“%1”。PDF 没有保存。").arg(path));
        paintReceipt(painter, layout);
        painter.end();
    }
    if (!file.commit()) {
        return Result::failure(describeLastFileFailure(QStringLiteral("无法写入文件"), path)
                               + QStringLiteral("PDF 没有保存。"));
    }
    return Result::success();
}

void printReceiptWithPreview(QWidget *parent, const HistoryRecord &bill)
{
    const Preferences preferences = loadPreferences();
    const Receipt receipt = receiptOf(bill, preferences);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinterPage(printer, receipt, preferences.paper);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印小票"));
    Result printed = Result::success();
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        printed = printReceiptOn(*target, receipt, preferences.paper);
    });
    // The preview accepts only after it has printed.
    if (preview.exec() == QDialog::Accepted && !printed)
        warningBox(printed.message(), QStringLiteral("打印小票"), parent);
}

void saveReceiptPdfWithDialog(QWidget *parent, const HistoryRecord &bill)
{
    const Preferences preferences = loadPreferences();
    const QString proposed = gbkToUnicode(documentsFolderPath() + receiptPdfFileName(bill));
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("保存PDF"), proposed,
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    const Result written = writeReceiptPdf(path, receiptOf(bill, preferences), preferences.paper);
    if (!written)
        warningBox(written.message(), QStringLiteral("保存PDF"), parent);
}
