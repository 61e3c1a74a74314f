/*
 * Reads and writes the main window's geometry and column widths under the mainWindow group of the
 * preferences file, through a QSettings opened on preferencesFilePath() in INI format. Widths are
 * stored as a list of decimal texts and are read back all or nothing.
 */
#include "preferences/window_layout.h"

#include "preferences/preferences.h"

#include <QSettings>
#include <QStringList>

namespace {

const QString kGeometryKey = QStringLiteral("mainWindow/geometry");
const QString kColumnWidthsKey = QStringLiteral("mainWindow/columnWidths");

// The same file as the other preferences.
QSettings openLayoutFile()
{
    return QSettings(preferencesFilePath(), QSettings::IniFormat);
}

// Stored as a list of numbers, which reads well in the file and survives
// being edited by hand.
QList<int> readWidths(const QSettings &file)
{
    QList<int> widths;
    for (const QString &text : file.value(kColumnWidthsKey).toStringList()) {
        bool isNumber = false;
        const int width = text.toInt(&isNumber);
        // One bad entry discards the whole list: ["120","0","80"] reads as empty because 0 is
        // below 1.
        if (!isNumber || width < 1)
            return {};
        widths.append(width);
    }
    return widths;
}

QStringList widthTexts(const QList<int> &widths)
{
    QStringList texts;
    for (const int width : widths)
        texts.append(QString::number(width));
    return texts;
}

} // namespace

MainWindowLayout loadMainWindowLayout()
{
    const QSettings file = openLayoutFile();
    return {file.value(kGeometryKey).toByteArray(), readWidths(file)};
}

bool saveMainWindowLayout(const MainWindowLayout &layout)
{
    QSettings file = openLayoutFile();
    file.setValue(kGeometryKey, layout.geometry);
    file.setValue(kColumnWidthsKey, widthTexts(layout.columnWidths));
    // sync writes at once, so status() then tells whether the write succeeded.
    file.sync();
    return file.status() == QSettings::NoError;
}
