#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks the program to do. Run starts the program, with
// dataFolder (GBK, ending in the separator) as the storage folder when it is
// not empty; dataFolderMissing tells that this folder does not exist yet.
// ShowHelp and ShowVersion print `text` to standard output and end. Refuse
// (arguments the program does not take) and RefuseFolder (a --data-dir that
// cannot be a storage folder) print `text`, in Chinese, to standard error and
// end with status 2; RefuseFolder is also shown in a message box when a
// display is there. Decline ends without starting, with status 0: the
// operator did not want a missing data folder made. storeUri is the
// database a Run is to keep its data in (--store), empty for the files.
struct CommandLineRequest {
    enum Action { Run, ShowHelp, ShowVersion, Refuse, RefuseFolder, Decline };
    Action action = Run;
    QString text;
    QByteArray dataFolder;
    bool dataFolderMissing = false;
    QString storeUri;
};

// Reads the arguments (the program's name first): --help (-h), --version
// (-v), --data-dir DIR and --store URI. DIR may be relative to the working
// directory. A URI that database_uri.h refuses (a password in it included) is
// refused with its reason, and so is --store together with --data-dir, since
// the data is then in the database and not in any folder. An
// unknown option or a stray argument is refused with "未知选项" or
// "无法识别的参数" followed by the usage. A DIR that cannot be a storage folder
// (a file, a folder below a file, a name GBK cannot hold) is refused, so the
// program never keeps its data where the operator did not ask for it. Nothing
// is made on disk: a missing DIR is left to settleDataFolder. Uses
// QCoreApplication's name and version.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// Makes the missing data folder of a Run request once agreesToMake (given the
// folder as shown to the operator) says yes: Run when the folder is there
// afterwards, RefuseFolder when it cannot be made, Decline when the operator
// said no. Any other request is given back as it is, without asking.
CommandLineRequest settleDataFolder(const CommandLineRequest &request,
                                    const std::function<bool(const QString &)> &agreesToMake);

// The question asked before a missing data folder is made.
QString missingFolderQuestion(const QString &folder);

// The arguments without the options that Qt's windowing takes for itself
// (-platform NAME, -style NAME, -reverse and the like, with one dash or two),
// for reading the command line before the windowing system is up.
QStringList withoutWindowingOptions(const QStringList &arguments);

// False when no display can be there: on X11 and Wayland systems when neither
// DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set and the arguments name
// no -platform; true elsewhere. A window could not open then, so the program
// answers on the terminal only.
bool displayMayBeThere(const QStringList &arguments);

// True when the arguments ask for the help or the version only, which needs
// no display: the program can answer before the windowing system is up.
bool asksForTextOnly(int argc, const char *const argv[]);

// Prints the text of a request that ends the program (to standard output or
// standard error) and gives the exit code: 2 for Refuse and RefuseFolder,
// otherwise 0.
int finishCommandLine(const CommandLineRequest &request);
