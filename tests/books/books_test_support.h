#pragma once

#include "foundation/storage_paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <initializer_list>

// Helpers of the books' window tests.

// The history folder of the test's storage, ending in the separator.
inline QByteArray historyFolder()
{
    return directoryOfPath(storagePaths().historyFilePath);
}

// UTF-8 literals as a list of texts.
inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// Answers the modal dialogs that an export opens, as an operator would: the
// save dialog gets the given path typed in and is accepted (or cancelled for
// an empty path), a message box is read and closed. Keeps what it saw.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(QString path) : m_path(std::move(path))
    {
        // The dialog must be Qt's own, whatever the platform offers.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::answer);
        m_timer.start();
    }

    QString suggestedFile;     // what the save dialog proposed
    QStringList messages;      // texts of the message boxes, in order
    QList<QMessageBox::Icon> icons;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (dialog->objectName() != QStringLiteral("csvSaveDialog"))
                return;
            if (dialog != m_dialog) {
                m_dialog = dialog;
                suggestedFile = dialog->selectedFiles().value(0);
            }
            if (m_path.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed whole into the name field, as an operator would: the
            // dialog's selectFile() leaves that field alone once it has the
            // focus, so the file proposed would stay.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(m_path);
            if (QFileInfo(dialog->selectedFiles().value(0)).absoluteFilePath()
                != QFileInfo(m_path).absoluteFilePath())
                return;
            static_cast<QDialog *>(dialog)->accept();  // public in QDialog, overridden
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages.append(box->text());
            icons.append(box->icon());
            box->accept();
        }
    }

    QString m_path;
    QTimer m_timer;
    QPointer<QFileDialog> m_dialog;  // the save dialog answered last
};
