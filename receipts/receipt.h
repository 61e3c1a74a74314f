#pragma once

#include "foundation/datetime.h"
#include "history/history_file.h"

#include <QByteArray>
#include <QList>

#include <functional>

// What a printed receipt says, without any drawing: every text GBK, in the
// order it is printed. Built from the eleven texts of a bill as shown and
// stored, so the receipt never computes a figure of its own.

struct ReceiptRow {
    QByteArray caption;
    QByteArray value;
    bool operator==(const ReceiptRow &) const = default;
};

struct Receipt {
    QByteArray venueName;   // empty: no venue line
    QByteArray title;       // "结账单"
    QList<ReceiptRow> rows; // item name .. overtime fee, captions as the checkout window's
    ReceiptRow total;       // "总费用", printed in large type
    // The goods on the bill, printed after the total; none: the receipt ends
    // as it does without goods.
    QList<ReceiptRow> goods; // one row a line: "可乐 3.00×2", "6.00"
    ReceiptRow goodsSum;     // "商品合计"
    ReceiptRow totalDue;     // "合计应收", printed in large type
    QByteArray footer;      // empty: no footer line
    QByteArray printedAt;   // "打印时间：yyyy/MM/dd hh:mm:ss"
    bool operator==(const Receipt &) const = default;
};

// The receipt of a bill, printed at `printedAt`.
Receipt composeReceipt(const HistoryRecord &bill, const QByteArray &venueName,
                       const QByteArray &footer, DateTime printedAt);

// A receipt of other rows than a bill's, such as a shift's report: the
// title, every row but the last in order, the last printed large as the
// total; venue and footer as on a bill's receipt. Empty rows give an empty
// total.
Receipt composeRowsReceipt(const QByteArray &title, QList<ReceiptRow> rows, const QByteArray &venueName,
                           const QByteArray &footer, DateTime printedAt);
// A receipt made when it is printed, with the venue's name and footer of the
// preferences and the time of printing: what the receipt commands take, so
// that a bill with goods or a counter sale prints as a bill does.
struct ReceiptSource {
    std::function<Receipt(const QByteArray &venueName, const QByteArray &footer, DateTime printedAt)> compose;
    QByteArray pdfFileName;  // proposed, GBK
};

// The source of composeReceipt's receipt of the bill.
ReceiptSource receiptSourceOf(const HistoryRecord &bill);

// "打印时间：yyyy/MM/dd hh:mm:ss", every receipt's last line.
QByteArray printedAtText(DateTime printedAt);

// A record as the history file gives it (any number of fields): the first
// eleven fields, missing ones empty.
HistoryRecord recordFromFields(const QList<QByteArray> &fields);

// The proposed file name of a receipt's PDF (GBK):
// '<item>-<end time as yyyyMMdd-hhmmss>.pdf'; '<item>.pdf' when the end time
// does not read as a date-time. Characters a file name cannot hold on either
// system (/ \ : * ? " < > | and control characters) become "_", and an empty
// or dot-only item name becomes "小票".
QByteArray receiptPdfFileName(const HistoryRecord &bill);
