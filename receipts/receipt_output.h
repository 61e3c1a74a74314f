#pragma once

#include "foundation/result.h"
#include "preferences/preferences.h"
#include "receipts/receipt.h"

#include <QImage>
#include <QString>

class QPrintPreviewDialog;
class QPrinter;
class QPrinterInfo;
class QWidget;

// Receipts onto paper, into PDF files and images. None of these touches the
// data files or the checkout: a receipt only shows a bill.

// The receipt drawn on a white image of its page at `dpi` dots per inch.
QImage renderReceiptImage(const Receipt &receipt, ReceiptPaper paper, int dpi);

// Gives the printer the receipt's page (full page, no margins of its own).
void setUpPrinterPage(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper);

// Draws the receipt on the printer, set up by setUpPrinterPage. A printer
// that cannot start or reports an error gives a failure for the operator.
Result printReceiptOn(QPrinter &printer, const Receipt &receipt, ReceiptPaper paper);

// Prints the receipt on `printer` without asking anything; a null printer
// (no default printer set up) or a failure of printReceiptOn gives a failure
// for the operator.
Result printReceiptOnPrinter(const QPrinterInfo &printer, const Receipt &receipt, ReceiptPaper paper);

// Adds to the preview, under its pages, a large "打印" button (named
// "largePrintButton") doing what the toolbar's print action does, so that it
// can be found at once and never hides behind the toolbar's "»".
void addLargePrintButton(QPrintPreviewDialog &preview);

// Writes the receipt as a one-page PDF to `path`, atomically: a file that
// cannot be written completely leaves any earlier file of that name as it
// was. The message names the file and the reason.
Result writeReceiptPdf(const QString &path, const Receipt &receipt, ReceiptPaper paper);

// The desk's commands on a bill, with the venue, footer and paper of the
// preferences and the time of printing now. Both tell the operator of a
// failure in a message box over `parent`.
// Prints the receipt: in a print preview that fits its screen, whose print
// buttons choose the printer and print; or, when the preferences say
// printWithoutPreview, straight on the default printer without asking.
void printReceiptWithPreview(QWidget *parent, const HistoryRecord &bill);
// Asks where to save through askSaveFilePath (proposing receiptPdfFileName),
// writes the PDF there and says where it went.
void saveReceiptPdfWithDialog(QWidget *parent, const HistoryRecord &bill);

// The same commands on any receipt (a bill with goods, a counter sale, a
// shift's report); the PDF's proposed name is the source's.
void printSourcedReceiptWithPreview(QWidget *parent, const ReceiptSource &source);
void saveSourcedReceiptPdfWithDialog(QWidget *parent, const ReceiptSource &source);
