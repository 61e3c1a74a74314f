/*
 * Turns a table model into rows of texts and saves such rows as a CSV file through a save dialog.
 * The first row tableRows gives holds the column titles. Callers hand its result, possibly
 * extended, to exportCsvThroughDialog. That function asks for a path, writes the file with
 * writeCsvFile and reports the outcome in a message box.
 */
#include "books/csv_export_dialog.h"

#include "books/csv.h"

#include "widgets/prompts.h"
#include "widgets/save_file_dialog.h"

#include <QAbstractItemModel>
#include <QDir>

namespace {

const QString kCaption = QStringLiteral("导出CSV");

QString chooseFile(QWidget *owner, const QString &suggestedName)
{
    return askSaveFilePath(owner, {kCaption, suggestedName, QStringLiteral("CSV 文件 (*.csv)"),
                                   QStringLiteral("csv"), QStringLiteral("csvSaveDialog")});
}

} // namespace

QList<QStringList> tableRows(const QAbstractItemModel &model, int role)
{
    QList<QStringList> rows;
    // One row for each model row, plus the title row.
    rows.reserve(model.rowCount() + 1);
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles.append(model.headerData(column, Qt::Horizontal, role).toString());
    rows.append(titles);
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        cells.reserve(model.columnCount());
        for (int column = 0; column < model.columnCount(); ++column)
            cells.append(model.index(row, column).data(role).toString());
        rows.append(cells);
    }
    return rows;
}

bool exportCsvThroughDialog(QWidget *owner, const QString &suggestedName,
                            const QList<QStringList> &rows)
{
    const QString path = chooseFile(owner, suggestedName);
    // An empty path writes nothing and shows no message.
    if (path.isEmpty())
        return false;
    // The path is written with native separators, and the success note shows it the same way.
    const Result written = writeCsvFile(QDir::toNativeSeparators(path), rows);
    if (!written) {
        warningBox(written.message(), kCaption, owner);
        return false;
    }
    informationBox(QStringLiteral("已导出到 %1。").arg(QDir::toNativeSeparators(path)), kCaption, owner);
    return true;
}
