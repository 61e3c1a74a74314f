#include "app/application.h"

#include "app/command_line.h"
#include "app/transfer_command.h"
#include "app/translations.h"
#include "app/window_composer.h"
#include "foundation/codepage.h"
#include "foundation/data_folder_access.h"
#include "foundation/storage_paths.h"
#include "instance/single_instance.h"
#include "mainwindow/main_window.h"
#include "store/files_store.h"
#include "widgets/app_icon.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kProgramTitle = QStringLiteral("Koravel");

// False when another copy already runs on the folder; the operator has been
// told, and that copy asked to come to the front.
bool claimStorageFolder(SingleInstance &instance, const QByteArray &folder)
{
    const QString shown = gbkToUnicode(folder);
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        return true;
    case SingleInstance::Claim::HandedOver:
        QApplication::setWindowIcon(appIcon());
        informationBox(QStringLiteral("程序已经在运行（数据文件夹 %1），已切换到正在运行的窗口。").arg(shown),
                       kProgramTitle, nullptr);
        return false;
    case SingleInstance::Claim::OtherRunning:
        break;
    }
    QApplication::setWindowIcon(appIcon());
    warningBox(QStringLiteral("程序已经在运行（数据文件夹 %1），但没有响应。"
                              "请切换到正在运行的窗口，或等它关闭后再启动。")
                       .arg(shown),
               kProgramTitle, nullptr);
    return false;
}

// The program runs for days with a list that is built again after every
// command and a refresh thread that makes its texts anew each second. With
// an arena per thread and a mmap threshold that rises with the first large
// block freed, the allocator kept megabytes of freed blocks spread over two
// arenas at ten thousand items. One arena, and large blocks (a settings file
// read whole, a month of history) always given back when freed, keep the
// process at what it uses; the threads seldom allocate at the same moment.
void tuneAllocator()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void bringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Koravel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORAVEL_VERSION));
}

// The help and the version, printed in a terminal that may have no display.
int answerInText(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    installQtTranslations(app);
    return finishCommandLine(parseCommandLine(QCoreApplication::arguments()));
}

// The command line read before the windowing system is up, so that a wrong
// argument is answered on the terminal also where no window can open.
struct EarlyReading {
    CommandLineRequest request;
    bool displayMayBeThere = true;
};

EarlyReading readCommandLineEarly(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    installQtTranslations(app);
    const QStringList arguments = QCoreApplication::arguments();
    return {parseCommandLine(withoutWindowingOptions(arguments)), displayMayBeThere(arguments)};
}

// A data folder that cannot be used: on the terminal, and in a message box,
// since a start from the desktop menu has no terminal to read.
int refuseDataFolder(const CommandLineRequest &request)
{
    const int status = finishCommandLine(request);
    QApplication::setWindowIcon(appIcon());
    warningBox(request.text, kProgramTitle, nullptr);
    return status;
}

bool agreesToMakeDataFolder(const QString &folder)
{
    QApplication::setWindowIcon(appIcon());
    return confirmBox(missingFolderQuestion(folder), kProgramTitle, nullptr);
}

// What the start-up could not do, once the window stands. A folder that
// cannot be written says so first, and that nothing can be recorded; the
// recovery, which must write, then failed for the same reason and is not
// told apart.
void tellStartUpProblems(const RecoveryReport &report, const QByteArray &folder, QWidget &window)
{
    if (!dataFolderTakesWrites(storagePaths())) {
        warningBox(readOnlyDataFolderMessage(folder), window.windowTitle(), &window);
        return;
    }
    const QString recovered = recoveryMessage(report);
    if (recovered.isEmpty())
        return;
    // A recovery that failed is a warning; one that finished is news.
    if (report.result)
        informationBox(recovered, window.windowTitle(), &window);
    else
        warningBox(recovered, window.windowTitle(), &window);
}

} // namespace

int runApplication(int argc, char *argv[])
{
    tuneAllocator();
    nameApplication();
    if (asksForTextOnly(argc, argv))
        return answerInText(argc, argv);
    const EarlyReading early = readCommandLineEarly(argc, argv);
    const bool answeredInText = early.request.action == CommandLineRequest::Refuse
            || (early.request.action == CommandLineRequest::RefuseFolder && !early.displayMayBeThere);
    if (answeredInText)
        return finishCommandLine(early.request);
    if (early.request.action == CommandLineRequest::ImportFiles
        || early.request.action == CommandLineRequest::ExportFiles) {
        // Needs no window: a terminal on the server's machine will do.
        QCoreApplication app(argc, argv);
        return runFilesTransfer(early.request);
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(KORAVEL_APP_ID));
    // Before the first dialog, so that every standard button, date and
    // number reads Chinese.
    useChineseLocale();
    installQtTranslations(app);
    // Qt's own options (-platform and the like) are gone from the arguments
    // by now.
    CommandLineRequest request = parseCommandLine(QCoreApplication::arguments());
    request = settleDataFolder(request, agreesToMakeDataFolder);
    if (request.action == CommandLineRequest::RefuseFolder)
        return refuseDataFolder(request);
    if (request.action != CommandLineRequest::Run)
        return finishCommandLine(request);
    setStorageFolderOverride(request.dataFolder);

    installFontSubstitutions();
    // The storage paths are fixed before any window can read them.
    startUp();
    const QByteArray folder = directoryOfPath(storagePaths().settingsFilePath);
    SingleInstance instance(folder);
    if (!claimStorageFolder(instance, folder))
        return 0;
    FilesStore store(storagePaths().settingsFilePath, storagePaths().historyFilePath);
    // Before the list is read: it then shows the finished checkouts as idle.
    const RecoveryReport report = store.recover();
    MainWindow window(store, mainWindowOpeners(store));
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { bringToFront(window); });
    window.show();
    // The icon's drawings are read once the window is on its way: it comes
    // up sooner, and takes the icon a moment later like any other change.
    QTimer::singleShot(0, &window, [] { QApplication::setWindowIcon(appIcon()); });
    tellStartUpProblems(report, folder, window);
    return app.exec();
}
