/*
 * Turns a Receipt into an image, a printed page or a PDF file. Each path first lays the receipt
 * out with layOutReceipt against its target device, so fonts are measured at that device's
 * resolution. It then takes the page size from that layout and draws with paintReceipt. The desk
 * commands load the preferences on every call and compose the receipt from its source with the
 * current time. They then either preview or print straight away, and show any failure in a message
 * box.
 */
#include "receipts/receipt_output.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/file_errors.h"
#include "receipts/receipt_layout.h"
#include "widgets/prompts.h"
#include "widgets/save_file_dialog.h"
#include "widgets/screen_fit.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>

#include <cmath>

namespace {

constexpr int kPdfDpi = 600;
// Large enough to be found at a glance beside the preview's small tools.
constexpr int kLargePrintButtonFontPixels = 18;
constexpr QSize kLargePrintButtonSize(140, 44);
// The preview's size where the screen has room: the whole toolbar, and a
// roll receipt at a readable scale.
constexpr QSize kPreviewSize(760, 900);
// QImage keeps its resolution in dots per metre: 600 dpi becomes lround(600 × 39.37…) = 23622.
constexpr double kInchesPerMetre = 1 / 0.0254;

QImage imageAt(QSize size, int dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi * kInchesPerMetre)));
    image.setDotsPerMeterY(int(std::lround(dpi * kInchesPerMetre)));
    return image;
}

Receipt receiptOf(const ReceiptSource &source, const Preferences &preferences)
{
    return source.compose(preferences.venueName, preferences.receiptFooter, currentDateTime());
}

} // namespace

QImage renderReceiptImage(const Receipt &receipt, ReceiptPaper paper, int dpi)
{
    // A tiny image lends the resolution to the font metrics of the layout.
    const ReceiptLayout layout = layOutReceipt(receipt, paper, imageAt(QSize(1, 1), dpi));
    // sizePixels converts the layout's page to pixels at `dpi`, so a roll's page is exactly as
    // long as its receipt.
    QImage image = imageAt(layout.pageSize.sizePixels(dpi), dpi);
    // A Format_RGB32 image starts with undefined pixels, so it is filled before anything is
    // painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintReceipt(painter, layout);
    return image;
}

void setUpPrinterPage(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper)
{
    // With a full page, the painter's origin is the paper's corner rather than the printable area.
    // This matches the layout's coordinates, and with zero margins nothing is shifted.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageOrientation(QPageLayout::Portrait);
    // This layout is used only for its page size; printReceiptOn lays the receipt out again on the
    // same printer.
    printer.setPageSize(layOutReceipt(receipt, paper, printer).pageSize);
}

Result printReceiptOn(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper)
{
    QPainter painter;
    // When begin fails, nothing is painted and the printer's name goes into the message.
    if (!painter.begin(&printer)) {
        return Result::failure(QStringLiteral("无法开始打印：打印机“%1”不可用或未连接。小票没有打印，结账不受影响。")
                                       .arg(printer.printerName()));
    }
    paintReceipt(painter, layOutReceipt(receipt, paper, printer));
    const bool ended = painter.end();
    // A painter that cannot end and a printer left in the Error state both count as a failed
    // print.
    if (!ended || printer.printerState() == QPrinter::Error) {
        return Result::failure(QStringLiteral("打印机“%1”报告错误，小票可能没有打印完整。结账不受影响。")
                                       .arg(printer.printerName()));
    }
    return Result::success();
}

Result writeReceiptPdf(const QString &path, const Receipt &receipt, ReceiptPaper paper)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit. Any early return
    // leaves it uncommitted, so the temporary file is discarded and an older file stays as it was.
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
        // The resolution is set before the layout, because the layout measures fonts at the
        // writer's resolution.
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

Result printReceiptOnPrinter(const QPrinterInfo &printer, const Receipt &receipt, ReceiptPaper paper)
{
    // QPrinterInfo::defaultPrinter() gives a null printer when the system has no default set.
    if (printer.isNull()) {
        return Result::failure(QStringLiteral("没有默认打印机：请在系统中设定默认打印机，或在“设置”中改为先预览再打印。"
                                              "小票没有打印，结账不受影响。"));
    }
    // HighResolution uses the printer's own resolution, which layOutReceipt then measures against.
    QPrinter target(printer, QPrinter::HighResolution);
    setUpPrinterPage(target, receipt, paper);
    return printReceiptOn(target, receipt, paper);
}

// If no action carries the translated text, or the dialog's layout is not a box layout, the
// preview keeps only its toolbar. When several actions match, the last one found is used.
void addLargePrintButton(QPrintPreviewDialog &preview)
{
    // The dialog's own print action, found by its text in the language the
    // program runs in; the toolbar hides it behind "»" when the window is
    // narrow.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    QAction *print = nullptr;
    for (QAction *action : preview.findChildren<QAction *>()) {
        if (action->text() == printText)
            print = action;
    }
    auto *layout = qobject_cast<QBoxLayout *>(preview.layout());
    if (!print || !layout)
        return;
    auto *button = new QPushButton(QStringLiteral("打印"), &preview);
    button->setObjectName(QStringLiteral("largePrintButton"));
    QFont font = button->font();
    font.setPixelSize(kLargePrintButtonFontPixels);
    button->setFont(font);
    button->setMinimumSize(kLargePrintButtonSize);
    button->setAutoDefault(false);
    // The button triggers the toolbar's action itself, so printing follows the dialog's own path:
    // its printer choice, then paintRequested, then accept.
    QObject::connect(button, &QPushButton::clicked, print, &QAction::trigger);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    // The row is appended under the pages, and the stretch pushes the button to the right edge.
    layout->addLayout(row);
}

namespace {

// Shows the receipt in the preview; its print buttons choose the printer and
// print. Closing it without printing is no failure.
Result printReceiptThroughPreview(QWidget *parent, const Receipt &receipt, ReceiptPaper paper)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinterPage(printer, receipt, paper);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印小票"));
    addLargePrintButton(preview);
    // expandedTo takes the larger width and the larger height of the dialog's hint and
    // kPreviewSize.
    fitIntoScreenWhenShown(&preview, preview.sizeHint().expandedTo(kPreviewSize));
    Result printed = Result::success();
    // paintRequested also fires for each redraw of the preview, so `printed` holds the result of
    // the last paint. When the dialog is accepted, that is the print run.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        printed = printReceiptOn(*target, receipt, paper);
    });
    // The preview accepts only after it has printed.
    if (preview.exec() != QDialog::Accepted)
        return Result::success();
    return printed;
}

} // namespace

void printReceiptWithPreview(QWidget *parent, const HistoryRecord &bill)
{
    // A bill takes the same path as any source, through receiptSourceOf.
    printSourcedReceiptWithPreview(parent, receiptSourceOf(bill));
}

void saveReceiptPdfWithDialog(QWidget *parent, const HistoryRecord &bill)
{
    saveSourcedReceiptPdfWithDialog(parent, receiptSourceOf(bill));
}

void printSourcedReceiptWithPreview(QWidget *parent, const ReceiptSource &source)
{
    // The preferences are read on each call, so a change in the settings applies to the next
    // receipt.
    const Preferences preferences = loadPreferences();
    const Receipt receipt = receiptOf(source, preferences);
    const Result printed = preferences.printWithoutPreview
            ? printReceiptOnPrinter(QPrinterInfo::defaultPrinter(), receipt, preferences.paper)
            : printReceiptThroughPreview(parent, receipt, preferences.paper);
    if (!printed)
        warningBox(printed.message(), QStringLiteral("打印小票"), parent);
}

void saveSourcedReceiptPdfWithDialog(QWidget *parent, const ReceiptSource &source)
{
    const Preferences preferences = loadPreferences();
    const QString caption = QStringLiteral("保存PDF");
    const QString path = askSaveFilePath(parent, {caption, gbkToUnicode(source.pdfFileName),
                                                  QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"),
                                                  QStringLiteral("pdfSaveDialog")});
    // An empty path means the dialog was cancelled: nothing is written and no message is shown.
    if (path.isEmpty())
        return;
    const Result written = writeReceiptPdf(path, receiptOf(source, preferences), preferences.paper);
    if (!written) {
        warningBox(written.message(), caption, parent);
        return;
    }
    // toNativeSeparators shows the path with the platform's separators, backslashes on Windows.
    informationBox(QStringLiteral("小票已保存为 PDF：%1").arg(QDir::toNativeSeparators(path)), caption, parent);
}
