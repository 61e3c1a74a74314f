#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QWidget;

// A table model's texts of the role as rows: the horizontal titles, then
// every row in model order.
QList<QStringList> tableRows(const QAbstractItemModel &model, int role);

// Asks for a file through askSaveFilePath (in the folder last saved in or
// the user's Documents folder, the suggested name filled in, ".csv" added
// when no suffix is typed, an existing file replaced only after the dialog's
// confirmation),
// then writes the rows there with writeCsvFile. A failure is shown in a
// message box naming the file and the reason; success in a short note. The
// dialog is a QFileDialog named "csvSaveDialog", modal to the owner. True
// when the file was written.
bool exportCsvThroughDialog(QWidget *owner, const QString &suggestedName,
                            const QList<QStringList> &rows);
