#include "widgets/save_file_dialog.h"

#include "foundation/preferences_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kLastFolderKey = QStringLiteral("files/lastSaveFolder");

void rememberFolderOf(const QString &path)
{
    QSettings file = openPreferencesFile();
    file.setValue(kLastFolderKey, QFileInfo(path).absolutePath());
    // A folder that cannot be remembered only means the next dialog starts
    // in the Documents folder.
    file.sync();
}

} // namespace

QString saveDialogStartFolder()
{
    const QString last = openPreferencesFile().value(kLastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // A dialog given a folder that does not exist would open in the working
    // folder, which means nothing to the operator.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString askSaveFilePath(QWidget *owner, const SaveFileQuestion &question)
{
    QFileDialog dialog(owner, question.caption, QDir(saveDialogStartFolder()).filePath(question.suggestedName),
                       question.filter);
    dialog.setObjectName(question.objectName);
    // The desktop's own dialog speaks the desktop's language; Qt's speaks
    // the program's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(question.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    rememberFolderOf(path);
    return path;
}
