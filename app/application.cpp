#include "app/application.h"

#include "app/command_line.h"
#include "app/store_choice.h"
#include "app/till_start_up.h"
#include "app/transfer_command.h"
#include "app/translations.h"
#include "app/window_composer.h"
#include "database/database_connection.h"
#include "database/database_uri.h"
#include "foundation/codepage.h"
#include "foundation/data_folder_access.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "instance/single_instance.h"
#include "ledger/ledger.h"
#include "mainwindow/main_window.h"
#include "preferences/preferences.h"
#include "store/files_store.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"
#include "widgets/app_icon.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>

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

void tellTillRecovery(const TillRecovery &recovery, QWidget &window)
{
    const QString message = tillRecoveryMessage(recovery);
    if (message.isEmpty())
        return;
    if (recovery.result)
        informationBox(message, window.windowTitle(), &window);
    else
        warningBox(message, window.windowTitle(), &window);
}

// What the start-up could not do, once the window stands. A folder that
// cannot be written says so first, and that nothing can be recorded; the
// recovery, which must write, then failed for the same reason and is not
// told apart.
void tellStartUpProblems(const RecoveryReport &report, const QByteArray &folder, bool dataInFolder,
                         QWidget &window)
{
    if (dataInFolder && !dataFolderTakesWrites(storagePaths())) {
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

// The desk's window on a store that is open and recovered, until it closes.
// instance: the claim on the data folder, when the data lives there.
// ledger: the venue's ledger beside the store, recovered with it.
int runDesk(Store &store, const RecoveryReport &report, SingleInstance *instance, LedgerAccess &ledger)
{
    const QByteArray folder = directoryOfPath(storagePaths().settingsFilePath);
    const TillRecovery till = recoverLedger(store, ledger);
    MainWindow window(store, mainWindowOpeners(store, {&ledger, printSettlementReceipt()}));
    if (instance) {
        QObject::connect(instance, &SingleInstance::activationRequested, &window,
                         [&window] { bringToFront(window); });
    }
    window.show();
    // The icon's drawings are read once the window is on its way: it comes
    // up sooner, and takes the icon a moment later like any other change.
    QTimer::singleShot(0, &window, [] { QApplication::setWindowIcon(appIcon()); });
    tellStartUpProblems(report, folder, /*dataInFolder=*/instance != nullptr, window);
    tellTillRecovery(till, window);
    return QApplication::exec();
}

int runOnFiles()
{
    const QByteArray folder = directoryOfPath(storagePaths().settingsFilePath);
    SingleInstance instance(folder);
    if (!claimStorageFolder(instance, folder))
        return 0;
    FilesStore store(storagePaths().settingsFilePath, storagePaths().historyFilePath);
    // Before the list is read: it then shows the finished checkouts as idle.
    const RecoveryReport report = store.recover();
    LedgerAccess ledger(ledgerFilePath(storagePaths().settingsFilePath));
    return runDesk(store, report, &instance, ledger);
}

// Where no window may be up yet, and a start from the desktop menu has no
// terminal: said in both.
void tellOnTerminal(const QString &message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void refuseStore(const QString &message)
{
    tellOnTerminal(message);
    QApplication::setWindowIcon(appIcon());
    warningBox(message, kProgramTitle, nullptr);
}

// Whether the database answers now: a connection made and closed at once.
Result reachDatabase(const DatabaseUri &uri)
{
    const QString name = QStringLiteral("start-up-check");
    Result reached = Result::success();
    {
        QSqlDatabase database;
        reached = openDatabase(uri, name, database);
    }
    closeDatabase(name);
    return reached;
}

// False when the operator would rather quit than wait for the server.
bool waitForDatabase(const DatabaseUri &uri)
{
    for (;;) {
        const Result reached = reachDatabase(uri);
        if (reached)
            return true;
        tellOnTerminal(reached.message());
        QApplication::setWindowIcon(appIcon());
        const QString question = reached.message()
                + QStringLiteral("\n\n请确认数据库服务器已启动、网络畅通，然后点击“重试”；点击“退出”关闭程序。");
        if (!retryBox(question, kProgramTitle, nullptr))
            return false;
    }
}

// The month this desk's checkouts are filed under: that of the month file
// the files store would write, fixed at start-up.
int recordMonthOfStartUp()
{
    QByteArray name = storagePaths().historyFilePath;
    name = name.mid(name.lastIndexOf(kPathSeparator) + 1);
    name.chop(int(qstrlen(".txt")));
    return monthOfName(name);
}

// Several desks may share the database, also on one machine: no claim on the
// data folder is made. A server that does not answer is waited for as long
// as the operator wants; a database the program cannot use (one of a newer
// version above all) ends the start with status 1.
int runOnDatabase(const QString &uriText)
{
    DatabaseUri uri;
    if (const Result parsed = parseDatabaseUri(uriText, uri); !parsed) {
        refuseStore(parsed.message());
        return 1;
    }
    for (;;) {
        if (!waitForDatabase(uri))
            return 1;
        SqlStore store(uri, recordMonthOfStartUp(), QSysInfo::machineHostName());
        if (const Result opened = store.open(); !opened) {
            // Gone again in the meantime: wait for it once more.
            if (!reachDatabase(uri))
                continue;
            refuseStore(opened.message());
            return 1;
        }
        const RecoveryReport report = store.recover();
        LedgerAccess ledger(uri);
        return runDesk(store, report, nullptr, ledger);
    }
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
    const QString storeUri = chosenStoreUri(request, loadPreferences());
    if (!storeUri.isEmpty())
        return runOnDatabase(storeUri);
    return runOnFiles();
}
