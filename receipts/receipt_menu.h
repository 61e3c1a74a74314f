#pragma once

#include "history/history_file.h"
#include "receipts/receipt.h"

#include <QList>
#include <QModelIndex>
#include <QRect>

#include <functional>

class QAbstractItemView;
class QPushButton;
class QWidget;

// Where the desk's receipt commands appear.

// The receipt commands on a bill, handed in by the composer (they live in the
// module loaded on first use); each tells the operator of its own failures.
struct ReceiptCommands {
    std::function<void(QWidget *window, const HistoryRecord &bill)> printWithPreview;
    std::function<void(QWidget *window, const HistoryRecord &bill)> savePdfWithDialog;
};

// The buttons "打印小票" (also Ctrl+P) and "保存PDF" for the bill a window
// shows, at the given places; disabled when `enabled` is false (a window
// without a bill). The bill is copied: the receipt is the one shown.
QList<QPushButton *> addReceiptButtons(QWidget *window, QRect printPlace, QRect pdfPlace,
                                       const HistoryRecord &bill, bool enabled, const ReceiptCommands &commands);

// The receipt commands on any receipt (a bill with goods, a counter sale),
// handed in by the composer like ReceiptCommands.
struct SourcedReceiptCommands {
    std::function<void(QWidget *window, const ReceiptSource &source)> printWithPreview;
    std::function<void(QWidget *window, const ReceiptSource &source)> savePdfWithDialog;
};

// addReceiptButtons for the receipt of `source`.
QList<QPushButton *> addSourcedReceiptButtons(QWidget *window, QRect printPlace, QRect pdfPlace,
                                              const ReceiptSource &source, bool enabled,
                                              const SourcedReceiptCommands &commands);

// A context menu on the view of history records offering "打印小票" and
// "保存PDF" for the record under the mouse. Reads the record's eleven GBK
// texts through recordTextRole of the row's columns 0..10, so a proxy in
// between is no matter.
void installRecordReceiptMenu(QAbstractItemView *view, int recordTextRole, const ReceiptCommands &commands);

// The record of the row of `index` as installRecordReceiptMenu reads it.
HistoryRecord recordAt(const QModelIndex &index, int recordTextRole);
