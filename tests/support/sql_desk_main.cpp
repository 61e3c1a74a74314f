// One desk of the several-desk tests as a process of its own: opens the
// database store and runs an operator's random commands (desk_traffic.h).
//
//   koravel_sql_desk URI DESK DESK_COUNT FIRST_USE COMMANDS SEED LOG LIST
//
// Prints "ready" once the store is open and starts on a line on its input
// (so that the desks start together). With COMMANDS >= 0 it prints "done"
// after them, waits for a line on its input (every other desk is done then),
// writes the items as it reads them to LIST and exits; with COMMANDS < 0 it
// runs until it is killed. Exit status 2: the store did not open; 3: it could
// not be read or the log not written.

#include "database/database_uri.h"
#include "store/sql_store.h"
#include "tests/support/desk_traffic.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 9) {
        std::cerr << "usage: koravel_sql_desk URI DESK DESK_COUNT FIRST_USE COMMANDS SEED LOG LIST\n";
        return 1;
    }
    DatabaseUri uri;
    if (const Result parsed = parseDatabaseUri(args[1], uri); !parsed) {
        std::cerr << parsed.message().toStdString() << '\n';
        return 1;
    }
    DeskPlan plan;
    plan.desk = args[2].toInt();
    plan.deskCount = args[3].toInt();
    plan.firstUse = args[4].toLongLong();
    plan.commands = args[5].toInt();
    plan.seed = args[6].toUInt();
    plan.logPath = args[7].toLocal8Bit();

    SqlStore store(uri, 202605, QStringLiteral("desk %1").arg(plan.desk));
    if (const Result opened = store.open(); !opened) {
        std::cerr << opened.message().toStdString() << '\n';
        return 2;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    QString why;
    if (!runDeskCommands(store, plan, why)) {
        std::cerr << why.toStdString() << '\n';
        return 3;
    }
    std::cout << "done" << std::endl;
    std::getline(std::cin, line);
    QByteArray content;
    if (const Result read = store.readItems(content); !read) {
        std::cerr << read.message().toStdString() << '\n';
        return 3;
    }
    QFile list(args[8]);
    if (!list.open(QIODevice::WriteOnly) || list.write(content) != content.size())
        return 3;
    return 0;
}
