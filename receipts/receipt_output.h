#pragma once

#include "foundation/result.h"
#include "preferences/preferences.h"
#include "receipts/receipt.h"

#include <QImage>
#include <QString>

class QPrinter;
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

// Writes the receipt as a one-page PDF to `path`, atomically: a file that
// cannot be written completely leaves any earlier file of that name as it
// was. The message names the file and the reason.
Result writeReceiptPdf(const QString &path, const Receipt &receipt, ReceiptPaper paper);

// The desk's commands on a bill, with the venue, footer and paper of the
// preferences and the time of printing now. Both tell the operator of a
// failure in a message box over `parent`.
// Shows the receipt in a print preview whose print button chooses the
// printer and prints.
void printReceiptWithPreview(QWidget *parent, const HistoryRecord &bill);
// Asks where to save (proposing receiptPdfFileName in the Documents folder)
// and writes the PDF there.
void saveReceiptPdfWithDialog(QWidget *parent, const HistoryRecord &bill);
