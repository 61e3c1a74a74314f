#pragma once

#include <QString>

class QWidget;

// What a save dialog asks for.
struct SaveFileQuestion {
    QString caption;        // the dialog's title, such as "保存PDF"
    QString suggestedName;  // the file name filled in, without a folder
    QString filter;         // such as "PDF 文件 (*.pdf)"
    QString defaultSuffix;  // added when the name typed has no suffix
    QString objectName;     // the dialog's, for finding it
};

// Asks where to save a file through Qt's own dialog, whose texts follow the
// program's language whatever the desktop's, modal to `owner`. It starts in
// the folder a file was last saved in (kept in the preferences file) while
// that folder exists, else in the user's Documents folder (their home folder
// if it has none); an existing file
// is replaced only after the dialog's confirmation. Remembers the chosen
// file's folder for the next time. Returns the chosen path, empty when the
// operator cancels.
QString askSaveFilePath(QWidget *owner, const SaveFileQuestion &question);

// The folder the next save dialog starts in, as askSaveFilePath chooses it.
QString saveDialogStartFolder();
