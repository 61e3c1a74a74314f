#pragma once

#include "history/history_file.h"

#include <QList>
#include <QModelIndex>
#include <QRect>

class QAbstractItemView;
class QPushButton;
class QWidget;

// Where the desk's receipt commands appear.

// The buttons "打印小票" (also Ctrl+P) and "保存PDF" for the bill a window
// shows, at the given places; disabled when `enabled` is false (a window
// without a bill). The bill is copied: the receipt is the one shown.
QList<QPushButton *> addReceiptButtons(QWidget *window, QRect printPlace, QRect pdfPlace,
                                       const HistoryRecord &bill, bool enabled);

// A context menu on the view of history records offering "打印小票" and
// "保存PDF" for the record under the mouse. Reads the record's eleven GBK
// texts through recordTextRole of the row's columns 0..10, so a proxy in
// between is no matter.
void installRecordReceiptMenu(QAbstractItemView *view, int recordTextRole);

// The record of the row of `index` as installRecordReceiptMenu reads it.
HistoryRecord recordAt(const QModelIndex &index, int recordTextRole);
