// The save dialog: where it starts, what it remembers, and that its file list
// speaks the program's language whatever the system's locale.

#include "foundation/preferences_file.h"
#include "widgets/save_file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Runs `answer` on the first modal window that opens.
void answerTheDialog(std::function<void(QFileDialog *)> answer)
{
    // The timer is on the heap because this function returns before the dialog opens; it deletes
    // itself once a dialog is found.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // With no context object, the connection lasts as long as the timer does.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before answer runs, because QTRY_COMPARE inside answer processes events and
        // could otherwise fire the timer and answer the same dialog twice.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

// The title and the proposed file name are checked below against the dialog's title and its
// preselected file.
const SaveFileQuestion kQuestion{QStringLiteral("保存PDF"), QStringLiteral("A01.pdf"),
                                 QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"),
                                 QStringLiteral("pdfSaveDialog")};

} // namespace

class TestSaveFileDialog : public QObject {
    Q_OBJECT

private slots:
    // Removing the preferences file keeps a folder remembered by one row or test from reaching the
    // next.
    void init() { QFile::remove(preferencesFilePath()); }
    void cleanup() { QFile::remove(preferencesFilePath()); }
    void startsInTheLastFolderWhileItExists_data();
    void startsInTheLastFolderWhileItExists();
    void listsFilesInTheProgramsLanguageAndRemembersTheFolder();
};

void TestSaveFileDialog::startsInTheLastFolderWhileItExists_data()
{
    QTest::addColumn<QString>("last");       // "": never saved; "gone": a removed folder
    QTest::addColumn<bool>("documents");     // the Documents folder exists
    QTest::addColumn<QString>("expected");   // "last", "documents" or "home"
    QTest::newRow("never saved") << QString() << true << QStringLiteral("documents");
    QTest::newRow("saved before") << QStringLiteral("last") << true << QStringLiteral("last");
    QTest::newRow("saved in a folder since removed") << QStringLiteral("gone") << true
                                                     << QStringLiteral("documents");
    QTest::newRow("no Documents folder") << QString() << false << QStringLiteral("home");
}

void TestSaveFileDialog::startsInTheLastFolderWhileItExists()
{
    QFETCH(QString, last);
    QFETCH(bool, documents);
    QFETCH(QString, expected);
    // Each row creates or removes this folder to choose which fallback applies when no usable
    // remembered folder exists.
    const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents)
        QVERIFY(QDir().mkpath(documentsFolder));
    else
        QVERIFY(QDir(documentsFolder).removeRecursively());
    // Stands for the remembered folder; it is removed on leaving the scope.
    QTemporaryDir lastFolder;
    // Rows with an empty last store nothing, as for a program that has never saved.
    if (!last.isEmpty())
        openPreferencesFile().setValue(QStringLiteral("files/lastSaveFolder"), lastFolder.path());
    // Removed after being stored, so the preference names a folder that no longer exists.
    if (last == QStringLiteral("gone"))
        QVERIFY(lastFolder.remove());

    // For example, the row "saved in a folder since removed" expects documentsFolder, because the
    // stored path is gone and Documents exists.
    const QString expectedFolder = expected == QStringLiteral("last")        ? lastFolder.path()
                                   : expected == QStringLiteral("documents") ? documentsFolder
                                                                             : QDir::homePath();
    // The order traced by the rows is: the remembered folder if it exists, else Documents if it
    // exists, else home.
    QCOMPARE(saveDialogStartFolder(), expectedFolder);
}

// Checks that the dialog starts in the remembered folder, formats its list under the program's
// default locale rather than the test's C locale, and remembers the chosen file's folder.
void TestSaveFileDialog::listsFilesInTheProgramsLanguageAndRemembersTheFolder()
{
    // As at the program's start; the test runs under the C locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // One subfolder and one file, so the list shows exactly two rows.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QFile file(folder.filePath(QStringLiteral("old.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A fixed modification time lets the time column be compared with the same time formatted by
    // the Chinese locale.
    const QDateTime modified(QDate(2025, 7, 4), QTime(19, 25, 40));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    // Makes the dialog start here, so the proposed file is this folder's A01.pdf.
    openPreferencesFile().setValue(QStringLiteral("files/lastSaveFolder"), folder.path());

    QString title;
    bool nativeRefused = false;
    QString proposed;
    QStringList types;
    QString fileTime;
    const QString chosen = folder.filePath(QStringLiteral("sub/new.pdf"));
    answerTheDialog([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        // Qt's own dialog is needed: the test reads its treeView and fileNameEdit children, which
        // a native dialog does not have.
        nativeRefused = dialog->testOption(QFileDialog::DontUseNativeDialog);
        proposed = dialog->selectedFiles().value(0);
        // Detail view shows the type column (2) and the date column (3) read below.
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *model = view->model();
        // Waits, because the dialog's file model fills the folder asynchronously.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
        for (int row = 0; row < 2; ++row) {
            types << model->index(row, 2, view->rootIndex()).data().toString();
            if (model->index(row, 0, view->rootIndex()).data().toString() == QStringLiteral("old.pdf"))
                fileTime = model->index(row, 3, view->rootIndex()).data().toString();
        }
        // Enters a path in the subfolder, so that folder becomes the remembered one after accept.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen);
        static_cast<QDialog *>(dialog)->accept();  // public in QDialog, overridden
    });
    // Blocks in the dialog's modal loop until the timer's answer accepts it.
    const QString path = askSaveFilePath(nullptr, kQuestion);

    QCOMPARE(title, QStringLiteral("保存PDF"));
    QVERIFY(nativeRefused);
    QCOMPARE(proposed, folder.filePath(QStringLiteral("A01.pdf")));
    QVERIFY2(types.contains(QStringLiteral("文件夹")), qPrintable(types.join(u',')));
    QCOMPARE(fileTime, QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    QCOMPARE(path, chosen);
    // The remembered folder is now the chosen file's folder, not the one the dialog started in.
    QCOMPARE(saveDialogStartFolder(), folder.filePath(QStringLiteral("sub")));
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_save_file_dialog.moc"
