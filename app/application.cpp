#include "app/application.h"

#include "app/command_line.h"
#include "app/translations.h"
#include "foundation/storage_paths.h"
#include "mainwindow/main_window.h"
#include "mainwindow/ui_fonts.h"
#include "widgets/app_icon.h"

#include <QApplication>

namespace {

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

} // namespace

int runApplication(int argc, char *argv[])
{
    nameApplication();
    if (asksForTextOnly(argc, argv))
        return answerInText(argc, argv);

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(KORAVEL_APP_ID));
    // Before the first dialog, so that every standard button reads Chinese.
    installQtTranslations(app);
    // Qt's own options (-platform and the like) are gone from the arguments
    // by now.
    const CommandLineRequest request = parseCommandLine(QCoreApplication::arguments());
    if (request.action != CommandLineRequest::Run)
        return finishCommandLine(request);
    setStorageFolderOverride(request.dataFolder);

    installFontSubstitutions();
    QApplication::setWindowIcon(appIcon());
    // The storage paths are fixed before any window can read them.
    startUp();
    MainWindow window;
    window.show();
    return app.exec();
}
