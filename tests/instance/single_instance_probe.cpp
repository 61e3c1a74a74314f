// A copy of the program reduced to its claim on a storage folder, for the
// two-process tests: prints "first", "handed-over" or "other-running"; a first
// copy then prints "shown" for every request to show itself and runs until its
// standard input closes.
#include "instance/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    SingleInstance instance{QByteArray(argv[1])};
    switch (instance.claim()) {
    case SingleInstance::Claim::HandedOver:
        say("handed-over");
        return 0;
    case SingleInstance::Claim::OtherRunning:
        say("other-running");
        return 0;
    case SingleInstance::Claim::First:
        say("first");
        break;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { say("shown"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    return app.exec();
}
