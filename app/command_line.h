#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the command line asks the program to do. Run starts the program, with
// dataFolder (GBK, ending in the separator) as the storage folder when it is
// not empty; ShowHelp and ShowVersion print `text` to standard output and
// end; Refuse prints `text`, a Chinese reason, to standard error and ends
// with a failure.
struct CommandLineRequest {
    enum Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Run;
    QString text;
    QByteArray dataFolder;
};

// Reads the arguments (the program's name first): --help (-h), --version
// (-v) and --data-dir DIR. DIR may be relative to the working directory; it
// is made when missing. A DIR that cannot be a storage folder (a file, a
// folder that cannot be made, a name GBK cannot hold) is refused, so the
// program never keeps its data where the operator did not ask for it.
// Uses QCoreApplication's name and version.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// True when the arguments ask for the help or the version only, which needs
// no display: the program can answer before the windowing system is up.
bool asksForTextOnly(int argc, const char *const argv[]);

// Prints the text of a request that ends the program (to standard output or
// standard error) and gives the exit code: 0, or 2 for Refuse.
int finishCommandLine(const CommandLineRequest &request);
