#include "widgets/save_file_dialog.h"

#include "foundation/preferences_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

namespace {

const QString kLastFolderKey = QStringLiteral("files/lastSaveFolder");

// The dialog's file list writes dates by the system's locale and calls a
// folder "Folder" untranslated; this writes them as the program's locale
// does, whatever the system's.
class ProgramLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kTypeColumn:
            if (files->isDir(source))
                return QStringLiteral("文件夹");
            break;
        case kModifiedColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // QFileSystemModel's columns.
    static constexpr int kTypeColumn = 2;
    static constexpr int kModifiedColumn = 3;
};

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
    dialog.setProxyModel(new ProgramLocaleFileColumns(&dialog));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(question.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    rememberFolderOf(path);
    return path;
}
