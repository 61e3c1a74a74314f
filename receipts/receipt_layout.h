#pragma once

#include "preferences/preferences.h"
#include "receipts/receipt.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QString>

class QPaintDevice;
class QPainter;

// Where each text of a receipt goes on the page, for one paper. Till rolls
// (58 mm, 80 mm) get one column with narrow margins and a page exactly as
// long as the receipt; A4 gets the same column as a block centred across the
// top of the sheet. Texts too wide for the column wrap onto further lines, so
// none is ever cut at the paper's edge.

// One line of text, in the device's pixels.
struct PlacedText {
    QString text;
    QFont font;
    QRectF rect;
    Qt::Alignment alignment;
};

struct ReceiptLayout {
    QPageSize pageSize;       // the paper to print on
    QRectF column;            // the area texts stay within, device pixels
    QList<PlacedText> texts;  // in reading order
    QList<QLineF> rules;      // dashed separators
};

// The layout for a device of the given resolution; the device only lends its
// font metrics (a printer, a PDF writer or an image with that resolution).
ReceiptLayout layOutReceipt(const Receipt &receipt, ReceiptPaper paper, const QPaintDevice &device);

// Draws a layout made for the painter's device.
void paintReceipt(QPainter &painter, const ReceiptLayout &layout);
