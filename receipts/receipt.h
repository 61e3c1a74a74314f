#pragma once

#include "foundation/datetime.h"
#include "history/history_file.h"

#include <QByteArray>
#include <QList>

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

// A record as the history file gives it (any number of fields): the first
// eleven fields, missing ones empty.
HistoryRecord recordFromFields(const QList<QByteArray> &fields);

// The proposed file name of a receipt's PDF (GBK):
// '<item>-<end time as yyyyMMdd-hhmmss>.pdf'; '<item>.pdf' when the end time
// does not read as a date-time. Characters a file name cannot hold on either
// system (/ \ : * ? " < > | and control characters) become "_", and an empty
// or dot-only item name becomes "小票".
QByteArray receiptPdfFileName(const HistoryRecord &bill);
