/*
 * Puts the receipt commands on screen: a pair of buttons on a window, or a context menu on a view
 * of history records. Both button functions go through one helper that makes the two buttons and
 * connects each click to a closure holding copies of the window, the bill or source, and the
 * commands. The context menu reads the record under the mouse when it opens and binds the same two
 * commands to its actions. The commands are handed in, so nothing here prints or writes a file
 * itself.
 */
#include "receipts/receipt_menu.h"

#include "widgets/ui_fonts.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr int kButtonFontPixels = 14;

// Auto-default is off, so in a dialog a focused receipt button does not become the default button,
// and Enter does not print.
QPushButton *addButton(QWidget *window, const QString &text, QRect place, const QString &objectName)
{
    auto *button = new QPushButton(text, window);
    button->setObjectName(objectName);
    button->setGeometry(place);
    button->setFont(uiFont(kButtonFontPixels));
    button->setAutoDefault(false);
    return button;
}

// Both connections use `window` as their context, so they end when the window is destroyed.
QList<QPushButton *> addCommandButtons(QWidget *window, QRect printPlace, QRect pdfPlace, bool enabled,
                                       const std::function<void()> &print, const std::function<void()> &pdf)
{
    QPushButton *printButton = addButton(window, QStringLiteral("打印小票"), printPlace,
                                         QStringLiteral("printReceiptButton"));
    // QKeySequence::Print is the platform's standard print key.
    printButton->setShortcut(QKeySequence::Print);
    QPushButton *pdfButton = addButton(window, QStringLiteral("保存PDF"), pdfPlace,
                                       QStringLiteral("saveReceiptPdfButton"));
    for (QPushButton *button : {printButton, pdfButton})
        button->setEnabled(enabled);
    QObject::connect(printButton, &QPushButton::clicked, window, print);
    QObject::connect(pdfButton, &QPushButton::clicked, window, pdf);
    return {printButton, pdfButton};
}

} // namespace

QList<QPushButton *> addReceiptButtons(QWidget *window, QRect printPlace, QRect pdfPlace,
                                       const HistoryRecord &bill, bool enabled, const ReceiptCommands &commands)
{
    // The closures capture the bill and the commands by value, so a click still works after the
    // caller's bill is gone, and it prints the bill as it was when the buttons were made.
    return addCommandButtons(window, printPlace, pdfPlace, enabled,
                             [window, bill, commands] { commands.printWithPreview(window, bill); },
                             [window, bill, commands] { commands.savePdfWithDialog(window, bill); });
}

QList<QPushButton *> addSourcedReceiptButtons(QWidget *window, QRect printPlace, QRect pdfPlace,
                                              const ReceiptSource &source, bool enabled,
                                              const SourcedReceiptCommands &commands)
{
    return addCommandButtons(window, printPlace, pdfPlace, enabled,
                             [window, source, commands] { commands.printWithPreview(window, source); },
                             [window, source, commands] { commands.savePdfWithDialog(window, source); });
}

// siblingAtColumn reads every field from the same row, whichever column was clicked. A column the
// model lacks gives an invalid index, so that field is left as an empty byte array.
HistoryRecord recordAt(const QModelIndex &index, int recordTextRole)
{
    HistoryRecord record;
    for (int field = 0; field < HistoryRecord::FieldCount; ++field)
        record.fields[field] = index.siblingAtColumn(field).data(recordTextRole).toByteArray();
    return record;
}

void installRecordReceiptMenu(QAbstractItemView *view, int recordTextRole, const ReceiptCommands &commands)
{
    // For an item view, the position in customContextMenuRequested is in viewport coordinates. So
    // indexAt and viewport()->mapToGlobal below both take it as it comes.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, recordTextRole, commands](const QPoint &pos) {
        const QModelIndex index = view->indexAt(pos);
        // A right-click on empty space below the rows shows no menu.
        if (!index.isValid())
            return;
        // The record is read once, when the menu opens; each action keeps its own copy.
        const HistoryRecord record = recordAt(index, recordTextRole);
        QMenu menu(view);
        menu.addAction(QStringLiteral("打印小票"), view,
                       [view, record, commands] { commands.printWithPreview(view->window(), record); });
        menu.addAction(QStringLiteral("保存PDF"), view,
                       [view, record, commands] { commands.savePdfWithDialog(view->window(), record); });
        // exec blocks until an action is chosen or the menu is dismissed; then the menu on the
        // stack is destroyed.
        menu.exec(view->viewport()->mapToGlobal(pos));
    });
}
